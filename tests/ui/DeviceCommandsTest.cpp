// The window's logger commands against libgps_dl.so and an emulated logger on a pseudo-terminal:
// the port list, download and purge, and the busy dialog they run behind.
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "LoggerEmulator.h"
#include "PortVariables.h"
#include "WindowFixture.h"
#include "store/DateTime.h"
#include "store/NavFile.h"
#include "ui/DeviceCommands.h"
#include "ui/Dialogs.h"
#include "ui/FilterBar.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/SummaryView.h"

extern char** environ;

namespace geolark::test {
namespace {

constexpr std::size_t kMemory = 2 * 1024 * 1024;

// Builds a logger memory of kMemory bytes holding a generated track of `points` fixes that starts
// at 2021/06/01 08:00:00 UTC. Each test that downloads passes it to its own LoggerEmulator.
LoggerImage Image(int points) {
  return BuildLoggerImage(GenerateTrack(Utc(2021, 6, 1, 8, 0, 0), points), kMemory);
}

// Returns the entries in display order, so a comparison with a QStringList checks both the
// contents and the sort.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Two mode-1 records opened before a download. Tests check that this log is replaced, kept, or
// saved without its deleted first record.
const QByteArray kPreviousLog =
    "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,0,1,3,,,\r\n"
    "2009/05/12 14:03:12,121.5638,E,25.0342,N,13,12.5,1,3,,,\r\n";

// Settings that read as absent and cannot be written.
class UnwritableSettings final : public ISettingsStorage {
 public:
  // Every read returns an empty optional, so the data module falls back to its defaults and can
  // still start.
  std::optional<int> ReadInteger(std::string_view) override { return {}; }
  std::optional<double> ReadDouble(std::string_view) override { return {}; }
  std::optional<std::string> ReadString(std::string_view) override { return {}; }
  // Every write goes through Fail, so the first attempt to store a setting throws.
  void WriteInteger(std::string_view, int) override { Fail(); }
  void WriteDouble(std::string_view, double) override { Fail(); }
  void WriteString(std::string_view, std::string_view) override { Fail(); }

 private:
  // The message is compared word for word with the single error box expected later in the tests.
  static void Fail() { throw GeolarkError("Cannot write the settings file /ro/settings.ini."); }
};

}  // namespace

class DeviceCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Clears the mapped ports before and after each test, so a test sees only the ports it maps
  // itself.
  void init() { ClearPortVariables(); }
  void cleanup() { ClearPortVariables(); }

  void portListIsSortedUniqueAndSelectsTheLowest_data();
  void portListIsSortedUniqueAndSelectsTheLowest();
  void manualChoiceDecidesThePortNumber();
  void portListIsReadAgainWhenItOpens();
  void downloadLoadsTheLogAndStoresTheParameters_data();
  void downloadLoadsTheLogAndStoresTheParameters();
  void failedDownloadKeepsTheLogAndTheSettings();
  void successfulDownloadAfterSavingTheChanges();
  void unwritableSettingsAreReportedAndTheLogStillOpens();
  void silentLoggerEndsTheDownloadWhileTheWindowPaints();
  void cancelEndsADownloadThatDrips();
  void folderTooLongForTheLibraryIsRefused();
  void purgeAsksFirstAndChangesNothingInTheWindow();
  void missingLibraryIsReportedBeforeAnythingChanges_data();
  void missingLibraryIsReportedBeforeAnythingChanges();
  void busyDialogWithoutCancelIgnoresEscapeAndClose();
  void realDialogsDriveDownloadAndPurge();
};

// The rows check numeric order (3 before 12, not text order) and that duplicates are dropped. They
// also show that 0 and 300 are left out while 1 and 256 stay, and that an empty list is allowed.
void DeviceCommandsTest::portListIsSortedUniqueAndSelectsTheLowest_data() {
  QTest::addColumn<std::vector<int>>("numbers");
  QTest::addColumn<QStringList>("items");
  QTest::newRow("unsorted with a duplicate")
      << std::vector<int>{12, 3, 3} << QStringList{"3", "12"};
  QTest::newRow("out of range left out")
      << std::vector<int>{0, 300, 256, 1} << QStringList{"1", "256"};
  QTest::newRow("no port") << std::vector<int>{} << QStringList{};
}

void DeviceCommandsTest::portListIsSortedUniqueAndSelectsTheLowest() {
  QFETCH(std::vector<int>, numbers);
  QFETCH(QStringList, items);
  WindowFixture w;
  // The lambda captures `numbers` by reference and is called inside GetDownloadComport, while the
  // fetched vector is still alive. Every port points at /dev/null because only the numbers matter
  // here.
  w.frmMain->Device->PortSource = [&] {
    std::vector<SerialPortInfo> ports;
    for (int n : numbers) ports.push_back({n, "/dev/null"});
    return ports;
  };
  w.frmMain->Device->GetDownloadComport();
  QCOMPARE(Items(w.frmMain->ComboBoxComport), items);
  // An empty list leaves no current entry (-1). Otherwise the first entry, the lowest number, is
  // selected.
  QCOMPARE(w.frmMain->ComboBoxComport->currentIndex(), items.isEmpty() ? -1 : 0);
  // With no port, the library gets port 0 whether the manual choice is on or off.
  if (items.isEmpty()) {
    // The manual choice starts off (see the next test), so this click turns it on with nothing to
    // choose.
    w.frmMain->CheckBoxEnableManualDownload->click();
    QCOMPARE(w.frmMain->Device->DownloadPortNumber(), 0);
  }
}

void DeviceCommandsTest::manualChoiceDecidesThePortNumber() {
  // The ports are mapped out of order before the window exists, so the list filled when the window
  // is shown must sort them.
  MapPort(12, "/dev/null");
  MapPort(3, "/dev/null");
  WindowFixture w;  // the show handler fills the list from the mapped ports
  TFrmMain& m = *w.frmMain;
  QCOMPARE(Items(m.ComboBoxComport), (QStringList{"3", "12"}));
  QVERIFY(!m.CheckBoxEnableManualDownload->isChecked());
  QVERIFY(!m.ComboBoxComport->isEnabled());
  QCOMPARE(m.Device->DownloadPortNumber(), 0);

  m.CheckBoxEnableManualDownload->click();
  QVERIFY(m.ComboBoxComport->isEnabled());
  // Turning the manual choice on yields the current entry, the lowest port. Turning it off again
  // yields 0, whatever the combo shows.
  QCOMPARE(m.Device->DownloadPortNumber(), 3);
  m.ComboBoxComport->setCurrentIndex(1);
  QCOMPARE(m.Device->DownloadPortNumber(), 12);

  m.CheckBoxEnableManualDownload->click();
  QVERIFY(!m.ComboBoxComport->isEnabled());
  QCOMPARE(m.Device->DownloadPortNumber(), 0);
}

void DeviceCommandsTest::portListIsReadAgainWhenItOpens() {
  MapPort(12, "/dev/null");
  MapPort(3, "/dev/null");
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  m.CheckBoxEnableManualDownload->click();
  m.ComboBoxComport->setCurrentIndex(1);  // 12

  MapPort(7, "/dev/null");  // plugged in while the window is open
  // Opening the popup is what makes the list be read again. It is hidden at once so the test does
  // not wait on it.
  m.ComboBoxComport->showPopup();
  m.ComboBoxComport->hidePopup();
  QCOMPARE(Items(m.ComboBoxComport), (QStringList{"3", "7", "12"}));
  // The choice follows the port number, not the index: 12 moves from index 1 to index 2 and stays
  // selected.
  QCOMPARE(m.ComboBoxComport->currentText(), QString("12"));

  ::unsetenv("GEOLARK_PORT_12");  // the chosen one is gone: the lowest is chosen
  m.ComboBoxComport->showPopup();
  m.ComboBoxComport->hidePopup();
  QCOMPARE(Items(m.ComboBoxComport), (QStringList{"3", "7"}));
  QCOMPARE(m.ComboBoxComport->currentText(), QString("3"));
}

void DeviceCommandsTest::downloadLoadsTheLogAndStoresTheParameters_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<QString>("usage");
  QTest::newRow("small log") << 10 << "0%";
  QTest::newRow("some memory used") << 2000 << "3%";
}

void DeviceCommandsTest::downloadLoadsTheLogAndStoresTheParameters() {
  QFETCH(int, points);
  QFETCH(QString, usage);
  LoggerEmulator logger(Image(points));
  MapPort(9, logger.Path());
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  w.Open(w.WriteLog("old.nav", kPreviousLog));
  w.dialogs.shown.clear();
  // The parameters are changed before the click. They reach the data module and settings.ini only
  // because the download succeeds; the failing test checks the opposite.
  m.Parameters()->ComboBoxDaylightSaving->setCurrentText("-3.5");
  m.Parameters()->ComboBoxUnit->setCurrentIndex(2);
  QString mapState;
  // Replaces the map's blanking with a recorder, so the test can see that the download blanks the
  // map.
  m.BrowserToBlank = [&] { mapState = "about:blank"; };

  m.ButtonDownload->click();

  // The parameters dialog first, then the call behind the busy dialog; no message at the end.
  QCOMPARE(w.dialogs.Kinds(), (QStringList{"exec", "progress"}));
  QCOMPARE(mapState, QString("about:blank"));
  QVERIFY(logger.ReadRequests() > 0);
  // The downloaded log is written as gps_log.nav in the work folder, and the grid then shows one
  // row per generated fix.
  QVERIFY(QFile::exists(w.work.filePath("gps_log.nav")));
  QCOMPARE(m.dbgrd1->model()->rowCount(), points);
  QCOMPARE(w.dm->CDSGeolark.RecordCount(), std::size_t(points));
  QVERIFY(m.Tree->TreeView1->topLevelItemCount() > 0);
  QCOMPARE(m.Tree->TreeView1->topLevelItem(0)->text(0), QString("All"));
  QCOMPARE(m.Summary->slblUsage->text(), usage);
  QCOMPARE(usage, QString::number(logger.Used() * 100 / kMemory) + "%");
  // The summary is that of the new log, in the unit just chosen (nautical).
  QVERIFY(m.Summary->slblTotalDistance->text().endsWith(" nM"));
  QVERIFY(m.Summary->slblTotalDistance->text() != "0 nM");

  QCOMPARE(w.dm->Settings.DayLightSavingTime, -3.5);
  QCOMPARE(w.dm->Settings.MesureUnit, 2);
  // Reads settings.ini back through a fresh storage object, so the values must have been written
  // to the file, not only kept in memory.
  auto stored = TQtSettingsStorage::AtPath(w.work.filePath("settings.ini"));
  QCOMPARE(stored->ReadDouble("DayLightSavingTime"), std::optional<double>(-3.5));
  QCOMPARE(stored->ReadInteger("MesureUnit"), std::optional<int>(2));
  QVERIFY(m.sPanel3->isEnabled());
}

void DeviceCommandsTest::failedDownloadKeepsTheLogAndTheSettings() {
  MapPort(5, "/dev/null");  // a port that is no logger
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  w.Open(w.WriteLog("old.nav", kPreviousLog));
  // A change the user has not saved: deleting the first record.
  w.dialogs.confirmations = {true};
  m.dbgrd1->setFocus();
  QTest::keyClick(m.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  QVERIFY(m.isWindowModified());
  const QString distance = m.Summary->slblTotalDistance->text();
  const QDate start = m.FilterBar->DatePickerStart->date();
  // A visible usage value, so the test can see that a failed download resets it to "0".
  m.Summary->slblUsage->setText("37%");
  const auto before = w.dm->Settings;
  m.Parameters()->ComboBoxDaylightSaving->setCurrentText("2");
  m.Parameters()->ComboBoxUnit->setCurrentIndex(1);
  // Turns the manual choice on, which selects the lowest mapped port, 5.
  m.CheckBoxEnableManualDownload->click();
  w.dialogs.shown.clear();
  // Discard lets the download go ahead without saving, and the unsaved deletion must survive the
  // failure.
  w.dialogs.saveAnswers = {SaveAnswer::Discard};
  int disabledGridRows = -1;
  // Called while each scripted dialog is open. It records the grid's row count only if the grid is
  // disabled while the busy dialog shows.
  w.dialogs.whileOpen = [&](const ScriptedDialogs::Shown& s) {
    // The log stays on screen, greyed, while the logger is busy.
    if (s.kind == "progress" && !m.dbgrd1->isEnabled()) {
      disabledGridRows = m.dbgrd1->model()->rowCount();
    }
  };

  m.ButtonDownload->click();

  QCOMPARE(w.dialogs.Kinds(), (QStringList{"savechanges", "exec", "progress"}));  // no error box
  // One row means the edited log stayed in the grid, greyed, for the whole failed call.
  QCOMPARE(disabledGridRows, 1);
  QCOMPARE(m.Summary->slblUsage->text(), QString("0"));
  // The log, its change, the tree, the summary and the dates are as they were.
  QCOMPARE(m.dbgrd1->model()->rowCount(), 1);
  QVERIFY(m.dbgrd1->isEnabled());
  QVERIFY(m.Tree->TreeView1->topLevelItemCount() > 0);
  QVERIFY(w.dm->CDSGeolark.Active());
  QVERIFY(m.isWindowModified());
  QCOMPARE(m.Summary->slblTotalDistance->text(), distance);
  QCOMPARE(m.FilterBar->DatePickerStart->date(), start);
  QCOMPARE(w.dm->Settings.DayLightSavingTime, before.DayLightSavingTime);
  QCOMPARE(w.dm->Settings.MesureUnit, before.MesureUnit);
  auto stored = TQtSettingsStorage::AtPath(w.work.filePath("settings.ini"));
  QCOMPARE(stored->ReadDouble("DayLightSavingTime"),
           std::optional<double>(before.DayLightSavingTime));
  QCOMPARE(stored->ReadInteger("MesureUnit"), std::optional<int>(before.MesureUnit));
  // The dialog keeps what was chosen; the status bar says why nothing came.
  QCOMPARE(m.Parameters()->ComboBoxDaylightSaving->currentText(), QString("2"));
  QVERIFY(!m.StatusBar1->currentMessage().isEmpty());

  // Cancel to the question: nothing happens at all, the logger is not asked.
  w.dialogs.whileOpen = {};
  w.dialogs.shown.clear();
  // Cancel on the save question stops before the parameters dialog, so only one dialog kind is
  // recorded.
  w.dialogs.saveAnswers = {SaveAnswer::Cancel};
  m.ButtonDownload->click();
  QCOMPARE(w.dialogs.Kinds(), QStringList{"savechanges"});
  QVERIFY(m.isWindowModified());
}

void DeviceCommandsTest::successfulDownloadAfterSavingTheChanges() {
  LoggerEmulator logger(Image(20));
  MapPort(9, logger.Path());
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  w.Open(w.WriteLog("old.nav", kPreviousLog));
  w.dialogs.confirmations = {true};
  m.dbgrd1->setFocus();
  QTest::keyClick(m.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  w.dialogs.shown.clear();
  // Save is followed by a save-file dialog, answered with mine.nav. The saved file must equal
  // kPreviousLog without its first line, the deleted record.
  w.dialogs.saveAnswers = {SaveAnswer::Save};
  w.dialogs.files = {w.work.filePath("mine.nav")};

  m.ButtonDownload->click();

  QCOMPARE(w.dialogs.Kinds(), (QStringList{"savechanges", "save", "exec", "progress"}));
  QFile saved(w.work.filePath("mine.nav"));
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), kPreviousLog.mid(kPreviousLog.indexOf('\n') + 1));
  QCOMPARE(m.dbgrd1->model()->rowCount(), 20);
  QVERIFY(!m.isWindowModified());
  // After the download the window works on gps_log.nav, not on the file just saved, and is no
  // longer modified.
  QCOMPARE(m.LogFileName(), w.work.filePath("gps_log.nav"));
  // The erase that follows leaves no earlier message in the status bar.
  m.StatusBar1->showMessage("The logger did not answer.");
  w.dialogs.confirmations = {true};
  m.ButtonDeleteLog->click();
  QCOMPARE(logger.Erases(), 1);
  QVERIFY(m.StatusBar1->currentMessage().isEmpty());
}

void DeviceCommandsTest::unwritableSettingsAreReportedAndTheLogStillOpens() {
  LoggerEmulator logger(Image(50));
  MapPort(9, logger.Path());
  UnwritableSettings unwritable;  // outlives the window's data module
  WindowFixture w;
  // Restarts the data module on the unwritable storage. The failed settings write gives one error
  // box, but the 50 downloaded rows and the usage still appear.
  w.dm->DataModuleCreate(&unwritable);
  w.frmMain->ButtonDownload->click();
  QCOMPARE(w.dialogs.Errors(), QStringList{"Cannot write the settings file /ro/settings.ini."});
  QCOMPARE(w.frmMain->dbgrd1->model()->rowCount(), 50);
  QVERIFY(w.frmMain->Summary->slblUsage->text().endsWith('%'));
}

void DeviceCommandsTest::silentLoggerEndsTheDownloadWhileTheWindowPaints() {
  EmulatorFaults silent;
  silent.silent = true;
  LoggerEmulator logger(Image(10), silent);
  MapPort(4, logger.Path());
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  // A timer of the user-interface thread keeps firing while the library waits for an answer.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  // With a 20 ms period, more than two ticks during the click shows the event loop ran while the
  // silent logger was awaited.
  timer.start(20);

  m.ButtonDownload->click();

  QVERIFY(ticks > 2);
  // A silent logger ends as a failure: usage "0", an empty grid, no error box, and the panel
  // enabled again.
  QCOMPARE(m.Summary->slblUsage->text(), QString("0"));
  QCOMPARE(m.dbgrd1->model()->rowCount(), 0);
  QVERIFY(w.dialogs.Errors().isEmpty());
  QVERIFY(m.sPanel3->isEnabled());
}

// A logger that sends its memory a little at a time would keep the busy dialog up for hours:
// Cancel ends the download as a failure, and the earlier gps_log.nav is not replaced.
void DeviceCommandsTest::cancelEndsADownloadThatDrips() {
  EmulatorFaults drip;
  // Each piece of the memory comes 300 ms apart. With 60000 points, only the cancel at the
  // scripted dialog's 20th tick keeps the run under 20 s.
  drip.dripMs = 300;
  LoggerEmulator logger(Image(60000), drip);
  MapPort(4, logger.Path());
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  const QString nav = w.work.filePath("gps_log.nav");
  {
    // An earlier gps_log.nav whose bytes must be unchanged after the cancelled download.
    QFile earlier(nav);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write(kPreviousLog);
  }
  w.dialogs.cancelAtTick = 20;
  QElapsedTimer timer;
  timer.start();
  m.ButtonDownload->click();
  QVERIFY(timer.elapsed() < 20000);
  QVERIFY(logger.ReadRequests() > 0);
  QCOMPARE(m.Summary->slblUsage->text(), QString("0"));
  QVERIFY2(m.StatusBar1->currentMessage().contains("cancelled"),
           qPrintable(m.StatusBar1->currentMessage()));
  QVERIFY(w.dialogs.Errors().isEmpty());
  QFile kept(nav);
  QVERIFY(kept.open(QIODevice::ReadOnly));
  QCOMPARE(kept.readAll(), kPreviousLog);
  QVERIFY(m.sPanel3->isEnabled());
}

void DeviceCommandsTest::folderTooLongForTheLibraryIsRefused() {
  LoggerEmulator logger(Image(10));
  MapPort(9, logger.Path());
  QTemporaryDir base;
  // A folder of 270 bytes and, 255 bytes into its name, one that would take the log instead.
  QString deep = base.path() + '/';
  // Pads base path plus '/' to exactly 255 characters, then adds '/' and 14 'b's for 270. This
  // assumes the temporary path is shorter than 255.
  deep += QString(255 - deep.size(), 'a');
  QVERIFY(QDir().mkpath(deep));
  const QString cut = deep;
  deep += QString("/") + QString(14, 'b');
  QVERIFY(QDir().mkpath(deep));
  const QString oldCurrent = QDir::currentPath();
  // The download writes into the current folder, so it is pointed at the 270-byte folder before a
  // window is built directly.
  QDir::setCurrent(deep);
  ScriptedDialogs dialogs;
  {
    TFrmMain main(dialogs);
    TdmGeolark dm;
    main.SetDataModule(&dm);
    main.ButtonDownload->click();
    QCOMPARE(dialogs.Kinds(), QStringList{"error"});
    QVERIFY(dialogs.Errors()[0].contains("too long"));
    // `dm` is declared after `main`, so it is destroyed first. Detaching it here keeps the window
    // from holding a pointer to a destroyed data module.
    main.SetDataModule(nullptr);
  }
  QDir::setCurrent(oldCurrent);
  QCOMPARE(logger.ReadRequests(), 0);
  // Besides the error, the logger is never read and nothing lands in the 255-byte folder.
  QVERIFY(!QFile::exists(cut + "/gps_log.nav"));
}

void DeviceCommandsTest::purgeAsksFirstAndChangesNothingInTheWindow() {
  LoggerEmulator logger(Image(10));
  MapPort(3, logger.Path());
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  w.Open(w.WriteLog("old.nav", kPreviousLog));
  m.Summary->slblUsage->setText("37%");
  w.dialogs.shown.clear();

  // A refusal erases nothing. After a yes, the logger is erased once, while the grid, tree and the
  // 37% usage stay as they were.
  w.dialogs.confirmations = {false};
  m.ButtonDeleteLog->click();
  QCOMPARE(w.dialogs.Kinds(), QStringList{"confirm"});
  QCOMPARE(w.dialogs.shown[0].caption, QString("Deletion confirmation"));
  QCOMPARE(w.dialogs.shown[0].text, QString("Are you sure to delete the log data?"));
  QCOMPARE(logger.Erases(), 0);

  w.dialogs.confirmations = {true};
  m.ButtonDeleteLog->click();
  QCOMPARE(logger.Erases(), 1);
  QCOMPARE(m.dbgrd1->model()->rowCount(), 2);
  QVERIFY(m.Tree->TreeView1->topLevelItemCount() > 0);
  QCOMPARE(m.Summary->slblUsage->text(), QString("37%"));
  QVERIFY(w.dialogs.Errors().isEmpty());
}

void DeviceCommandsTest::missingLibraryIsReportedBeforeAnythingChanges_data() {
  QTest::addColumn<QString>("dir");
  QTest::addColumn<QString>("named");
  QTest::newRow("no library") << QString() << "libgps_dl.so";
  // The stub folder holds a library without Purge. Even a download reports the missing Purge, so
  // every needed function is checked before any call.
  QTest::newRow("library without Purge") << GEOLARK_GPS_DL_STUB_DIR << "Purge";
}

void DeviceCommandsTest::missingLibraryIsReportedBeforeAnythingChanges() {
  QFETCH(QString, dir);
  QFETCH(QString, named);
  QTemporaryDir empty;
  WindowFixture w;
  TFrmMain& m = *w.frmMain;
  // Limits the search to one folder. UseLoaderPath false stops the system loader's own search from
  // finding a library elsewhere.
  m.Device->LibraryDirs = {(dir.isEmpty() ? empty.path() : dir).toStdString()};
  m.Device->UseLoaderPath = false;
  w.Open(w.WriteLog("old.nav", kPreviousLog));
  w.dialogs.shown.clear();

  m.ButtonDownload->click();
  QCOMPARE(w.dialogs.Kinds(), QStringList{"error"});
  QVERIFY2(w.dialogs.Errors()[0].contains(named), qPrintable(w.dialogs.Errors()[0]));
  QCOMPARE(m.dbgrd1->model()->rowCount(), 2);

  w.dialogs.shown.clear();
  w.dialogs.confirmations = {true};
  m.ButtonDeleteLog->click();
  // The purge asks first and only then reports the missing library.
  QCOMPARE(w.dialogs.Kinds(), (QStringList{"confirm", "error"}));
}

void DeviceCommandsTest::busyDialogWithoutCancelIgnoresEscapeAndClose() {
  QWidget parent;
  parent.show();
  TQtDialogs dialogs;
  int tick = 0;
  bool stayedUp = false;
  // Total 0 and an empty cancel handler give a busy dialog without Cancel. The tick callback runs
  // inside the dialog's loop and ends it at tick 3.
  dialogs.ModalProgress(&parent, "Working", 0,
                        [&] {
                          ++tick;
                          auto* dialog =
                              qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                          if (tick == 2 && dialog) {
                            // Escape and close are tried at tick 2. At tick 3 the dialog must
                            // still be visible, and once ModalProgress returns no modal widget is
                            // left.
                            QTest::keyClick(dialog, Qt::Key_Escape);
                            dialog->close();
                          }
                          if (tick == 3) stayedUp = dialog && dialog->isVisible();
                          return ProgressState{0, tick >= 3};
                        },
                        {});
  QVERIFY(stayedUp);
  QVERIFY(!QApplication::activeModalWidget());
}

void DeviceCommandsTest::realDialogsDriveDownloadAndPurge() {
  EmulatorFaults slowErase;
  // The 1.5 s erase keeps the real busy dialog up long enough for the 20 ms timer to see it.
  slowErase.eraseDelayMs = 1500;
  LoggerEmulator logger(Image(200), slowErase);
  MapPort(9, logger.Path());
  QTemporaryDir work;
  const QString oldCurrent = QDir::currentPath();
  QDir::setCurrent(work.path());
  TQtDialogs dialogs;
  auto main = std::make_unique<TFrmMain>(dialogs);
  TdmGeolark dm;
  auto storage = TQtSettingsStorage::AtPath(work.filePath("settings.ini"));
  dm.DataModuleCreate(storage.get());
  main->SetDataModule(&dm);
  auto parameters = std::make_unique<TFrmParameters>(main.get());
  main->SetParameters(parameters.get());
  main->show();

  // A user: closes the parameters dialog with OK, answers OK to the question, and watches the
  // busy dialog.
  bool sawBusy = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    // Plays the user on every tick: OK on the parameters dialog, OK on any message box, and a note
    // when the busy dialog is the modal widget.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == parameters.get()) {
      parameters->sBitBtn1->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->button(QMessageBox::Ok)->click();
    } else if (qobject_cast<QProgressDialog*>(modal)) {
      sawBusy = true;
    }
  });
  user.start(20);

  main->ButtonDownload->click();
  QCOMPARE(main->dbgrd1->model()->rowCount(), 200);
  QVERIFY(main->Summary->slblUsage->text().endsWith('%'));

  main->ButtonDeleteLog->click();
  QCOMPARE(logger.Erases(), 1);
  QVERIFY(sawBusy);
  QVERIFY(!QApplication::activeModalWidget());
  QCOMPARE(main->dbgrd1->model()->rowCount(), 200);

  // Tears down in order: stop the timer that touches `parameters`, detach and free the parameters
  // dialog, detach the data module, free the window, then restore the folder.
  user.stop();
  main->SetParameters(nullptr);
  parameters.reset();
  main->SetDataModule(nullptr);
  main.reset();
  QDir::setCurrent(oldCurrent);
}

}  // namespace geolark::test

QTEST_MAIN(geolark::test::DeviceCommandsTest)
#include "DeviceCommandsTest.moc"
