// The window keeps the user's work and says what happened: unsaved changes are asked about
// before anything replaces or drops the log, a file that is not a log leaves the log shown, the
// irreversible questions default to Cancel, every load shows its own figures, a question's answer
// applies to the log it was asked about, and hand-overs wait for the window and coalesce.
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "ui/FilterBar.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/MapView.h"
#include "ui/PhotoPanel.h"
#include "ui/SummaryView.h"

using namespace geolark;
using namespace geolark::test;

namespace {

// Mode 1 journeys 3 and 12, a point of interest, mode 4 journey 5, an unnamed mode 0.
const QByteArray kLog =
    "2008/05/17 10:00:00,121.5000,E,25.0000,N,10,0,1,3,,,\r\n"
    "2008/05/17 10:00:01,121.5010,E,25.0010,N,12,36,1,3,,,\r\n"
    "2008/05/17 11:00:00,121.5100,E,25.0100,N,30,60.5,1,12,,,\r\n"
    "2008/05/17 11:30:00,121.5200,E,25.0200,N,5,0,-1,0,,,\r\n"
    "2008/05/17 12:00:00,121.5300,E,25.0300,N,-3,61.5,4,5,,,\r\n"
    "2008/05/17 12:00:05,121.5310,E,25.0310,N,8,59.5,4,5,,,\r\n"
    "2008/05/17 13:00:00,121.5400,E,25.0400,N,9,10,0,9,,,\r\n";

const QByteArray kOther =
    "2024/06/01 08:00:00,8.5,E,47.3,N,400,10,1,1,,,\r\n"
    "2024/06/01 08:00:10,8.6,E,47.4,N,410,12,1,1,,,\r\n";

QStringList GridColumn(TFrmMain& w, int column) {
  QStringList out;
  auto* m = w.dbgrd1->model();
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

int Lines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return static_cast<int>(f.readAll().count("\r\n"));
}

// Opens kLog and deletes its second record through the grid: the log holds a change.
void OpenAndEdit(WindowFixture& f) {
  f.Open(f.WriteLog("two.nav", kLog));
  TFrmMain& w = *f.frmMain;
  QVERIFY(!w.isWindowModified());
  w.dbgrd1->setFocus();
  w.dbgrd1->setCurrentIndex(w.dbgrd1->model()->index(1, 0));
  f.dialogs.confirmations = {true};
  QTest::keyClick(w.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  QVERIFY(w.isWindowModified());
  QVERIFY(w.windowTitle().startsWith('*') || w.windowTitle().contains("[*]"));
  f.dialogs.shown.clear();
}

}  // namespace

class KeepWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void questionBeforeEachCommandThatDropsTheLog_data();
  void questionBeforeEachCommandThatDropsTheLog();
  void failedSaveKeepsTheLog();
  void navSaveOfTheWholeLogClearsTheMark();
  void notALogIsAnErrorAndKeepsTheLog_data();
  void notALogIsAnErrorAndKeepsTheLog();
  void emptyFileOpensAsAnEmptyLog();
  void irreversibleQuestionsDefaultToCancel();
  void everyLoadShowsItsOwnFiguresAndDates();
  void modeNodeWithoutANameShowsItsOwnMode();
  void handOverWaitsForAnOpenQuestion_data();
  void handOverWaitsForAnOpenQuestion();
  void burstOfHandOversOpensOnlyTheLast();
  void gridKeepsItsRowsWhileALongCommandHoldsTheLog();
  void eachCommandStartsWithAClearStatusBar();
  void webEngineThatCannotStartIsSaid_data();
  void webEngineThatCannotStartIsSaid();
  void mapViewThatCannotStartLeavesTheWindowRunning();
};

void KeepWorkTest::questionBeforeEachCommandThatDropsTheLog_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<int>("answer");
  for (const char* command : {"open", "hand-over", "close"}) {
    QTest::addRow("%s, Save", command) << command << int(SaveAnswer::Save);
    QTest::addRow("%s, Discard", command) << command << int(SaveAnswer::Discard);
    QTest::addRow("%s, Cancel", command) << command << int(SaveAnswer::Cancel);
  }
}

void KeepWorkTest::questionBeforeEachCommandThatDropsTheLog() {
  QFETCH(QString, command);
  QFETCH(int, answer);
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  OpenAndEdit(f);
  const QString other = f.WriteLog("other.nav", kOther);
  const QString saved = f.work.filePath("kept.nav");
  const QStringList before = GridColumn(w, 0);
  f.dialogs.saveAnswers = {SaveAnswer(answer)};
  if (command == "open") f.dialogs.files.push_back(other);
  if (SaveAnswer(answer) == SaveAnswer::Save) f.dialogs.files.push_back(f.work.filePath("kept"));

  if (command == "open") {
    w.ButtonOpenFileClick();
  } else if (command == "hand-over") {
    QVERIFY(w.OpenHandedOver(other));
  } else {
    w.close();
  }

  const auto question =
      std::find_if(f.dialogs.shown.begin(), f.dialogs.shown.end(),
                   [](const ScriptedDialogs::Shown& s) { return s.kind == "savechanges"; });
  QVERIFY(question != f.dialogs.shown.end());
  QCOMPARE(question->text, QString("Save changes to two.nav?"));
  const bool goesOn = SaveAnswer(answer) != SaveAnswer::Cancel;
  if (command == "close") {
    QCOMPARE(w.isVisible(), !goesOn);
  } else {
    QCOMPARE(GridColumn(w, 0).size(), goesOn ? 2 : before.size());
    QCOMPARE(w.LogFileName(), goesOn ? other : f.work.filePath("two.nav"));
    // The new log has nothing unsaved; a cancelled command leaves the change as it was.
    QCOMPARE(w.isWindowModified(), !goesOn);
  }
  // Save writes the whole log with the change (six records: every mode, one deleted), with
  // ".nav" added to a name without extension; nothing else writes a file.
  QCOMPARE(QFile::exists(saved), SaveAnswer(answer) == SaveAnswer::Save);
  if (QFile::exists(saved)) QCOMPARE(Lines(saved), 6);
  QCOMPARE(QFile(f.work.filePath("two.nav")).size(), kLog.size());
}

void KeepWorkTest::failedSaveKeepsTheLog() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  OpenAndEdit(f);
  const QString other = f.WriteLog("other.nav", kOther);
  // Save, then the save dialog cancelled; then Save into a folder that does not exist.
  f.dialogs.saveAnswers = {SaveAnswer::Save, SaveAnswer::Save};
  f.dialogs.files = {"", f.work.filePath("missing/kept.nav")};
  QVERIFY(!w.OpenLog(other, true));
  QVERIFY(!w.OpenLog(other, true));
  QCOMPARE(f.dialogs.Errors().size(), 1);
  QVERIFY(f.dialogs.Errors()[0].contains("kept.nav"));
  QCOMPARE(w.LogFileName(), f.work.filePath("two.nav"));
  QVERIFY(w.isWindowModified());
}

void KeepWorkTest::navSaveOfTheWholeLogClearsTheMark() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  OpenAndEdit(f);
  // "Save file" as nav of the mode 1 view leaves out the other modes: the mark stays.
  f.dialogs.files = {f.work.filePath("part")};
  f.dialogs.filterIndexes = {1};
  w.ButtonSaveFile->click();
  QCOMPARE(Lines(f.work.filePath("part.nav")), 2);
  QVERIFY(w.isWindowModified());
  // A log whose view is all of it: its nav save holds everything.
  f.dialogs.saveAnswers = {SaveAnswer::Discard};
  f.Open(f.WriteLog("mode1.nav", kOther));
  w.dbgrd1->setCurrentIndex(w.dbgrd1->model()->index(0, 0));
  f.dialogs.confirmations = {true};
  QTest::keyClick(w.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  QVERIFY(w.isWindowModified());
  f.dialogs.files = {f.work.filePath("all")};
  f.dialogs.filterIndexes = {1};
  w.ButtonSaveFile->click();
  QCOMPARE(Lines(f.work.filePath("all.nav")), 1);
  QVERIFY(!w.isWindowModified());
  // Other formats never count as saved.
  f.dialogs.confirmations = {true};
  QTest::keyClick(w.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  f.dialogs.files = {f.work.filePath("all")};
  f.dialogs.filterIndexes = {2};
  w.ButtonSaveFile->click();
  QVERIFY(w.isWindowModified());
}

void KeepWorkTest::notALogIsAnErrorAndKeepsTheLog_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");  // empty: nothing is written at that name
  QTest::addColumn<bool>("handOver");
  QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  jpeg += QByteArray(3000, '\x7f') + "\r\n,,\n" + QByteArray("\xFF\xD9", 2);
  QByteArray noise;
  for (int i = 0; i < 4096; ++i) noise += char((i * 7919 + 13) % 256);
  for (const bool handOver : {false, true}) {
    const char* how = handOver ? "hand-over" : "open";
    QTest::addRow("JPEG, %s", how) << "photo.jpg" << jpeg << handOver;
    QTest::addRow("random bytes, %s", how) << "noise.nav" << noise << handOver;
    QTest::addRow("blank lines, %s", how) << "blank.nav" << QByteArray(" \r\n\t\r\n") << handOver;
    QTest::addRow("missing path, %s", how) << "gone.nav" << QByteArray() << handOver;
  }
}

void KeepWorkTest::notALogIsAnErrorAndKeepsTheLog() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(bool, handOver);
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  OpenAndEdit(f);  // changes that a failed open must neither ask about nor drop
  const QStringList grid = GridColumn(w, 0);
  const int nodes = w.Tree->TreeView1->topLevelItem(0)->childCount();
  const QString path = bytes.isEmpty() ? f.work.filePath(name) : f.WriteLog(name, bytes);
  if (handOver) {
    w.OpenHandedOver(path);
  } else {
    f.Open(path);
  }
  QCOMPARE(f.dialogs.Errors().size(), 1);
  QVERIFY2(f.dialogs.Errors()[0].contains(path), qPrintable(f.dialogs.Errors()[0]));
  QVERIFY(!f.dialogs.Kinds().contains("savechanges"));
  QVERIFY(!f.dialogs.Kinds().contains("message"));  // no "Completed!"
  QCOMPARE(GridColumn(w, 0), grid);
  QCOMPARE(w.Tree->TreeView1->topLevelItem(0)->childCount(), nodes);
  QCOMPARE(w.LogFileName(), f.work.filePath("two.nav"));
  QVERIFY(w.isWindowModified());
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

void KeepWorkTest::emptyFileOpensAsAnEmptyLog() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kLog));
  f.dialogs.shown.clear();
  f.Open(f.WriteLog("empty.nav", ""));
  QCOMPARE(f.dialogs.Kinds(), (QStringList{"open", "message"}));
  QCOMPARE(w.dbgrd1->model()->rowCount(), 0);
  QVERIFY(f.dm->CDSGeolark.Active());
  QCOMPARE(w.Summary->slblTotalDistance->text(), QString("0 KMs"));
}

void KeepWorkTest::irreversibleQuestionsDefaultToCancel() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kLog));
  f.dialogs.shown.clear();
  f.dialogs.confirmations = {false, false, false};
  w.dbgrd1->setFocus();
  QTest::keyClick(w.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  w.Photos->ButtonDeleteAllMappingClick();
  w.ButtonDeleteLog->click();
  QCOMPARE(f.dialogs.Kinds(), (QStringList{"confirm", "confirm", "confirm"}));
  QCOMPARE(f.dialogs.shown[0].text, QString("Delete record?"));
  QCOMPARE(f.dialogs.shown[1].text, QString("Are you sure to delete all mapping?"));
  QCOMPARE(f.dialogs.shown[2].text, QString("Are you sure to delete the log data?"));
  for (const auto& s : f.dialogs.shown) QVERIFY2(s.cancelDefault, qPrintable(s.text));
  QCOMPARE(w.dbgrd1->model()->rowCount(), 3);
}

void KeepWorkTest::everyLoadShowsItsOwnFiguresAndDates() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kLog));
  QVERIFY(w.Summary->slblTotalDistance->text() != "0 KMs");
  w.ButtonPOI->click();  // a selection of its own that the next load must not keep
  // One record: no node is selected, yet summary and dates are its own.
  f.Open(f.WriteLog("one.nav", "2020/01/02 03:04:05,8.5,E,47.3,N,400,10,2,1,,,\r\n"));
  QCOMPARE(w.Tree->TreeView1->currentItem(), nullptr);
  QCOMPARE(GridColumn(w, 0), QStringList{"2020/01/02 03:04:05"});
  QCOMPARE(w.Summary->slblTotalDistance->text(), QString("0 KMs"));
  QCOMPARE(w.Summary->slblMaxSpeed->text(), QString("10 KMs/h"));
  QCOMPARE(w.FilterBar->DatePickerStart->date(), QDate(2020, 1, 2));
  QCOMPARE(w.FilterBar->TimePickerStart->time(), QTime(3, 4, 5));
  QCOMPARE(w.FilterBar->DatePickerEnd->date(), QDate(2020, 1, 2));
  // A log whose view is empty shows no other log's dates.
  f.Open(f.WriteLog("poi.nav", "2019/03/04 05:06:07,8.5,E,47.3,N,400,10,-1,1,,,\r\n"));
  QCOMPARE(w.dbgrd1->model()->rowCount(), 0);
  QCOMPARE(w.Summary->slblMaxSpeed->text(), QString("0 KMs/h"));
  QVERIFY(w.FilterBar->DatePickerStart->date() != QDate(2020, 1, 2));
  QCOMPARE(w.FilterBar->DatePickerStart->date(), QDate::currentDate());
}

void KeepWorkTest::modeNodeWithoutANameShowsItsOwnMode() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("modes.nav",
                    "2008/05/17 10:00:00,121.5,E,25.0,N,10,0,1,1,,,\r\n"
                    "2008/05/17 10:00:01,121.5,E,25.0,N,10,0,7,2,,,\r\n"
                    "2008/05/17 10:00:02,121.5,E,25.0,N,10,0,9,3,,,\r\n"
                    "2008/05/17 10:00:03,121.5,E,25.0,N,10,0,9,3,,,\r\n"));
  for (const auto& [node, mode, rows] : {std::tuple{"Mode 7", "7", 1}, std::tuple{"Mode 9", "9", 2},
                                         std::tuple{"General", "1", 1}}) {
    const auto items = w.Tree->TreeView1->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(items.size(), 1);
    w.Tree->TreeView1->setCurrentItem(items[0]);
    QCOMPARE(GridColumn(w, 10), QStringList(rows, QString(mode)));
    // Its journey node as well.
    w.Tree->TreeView1->setCurrentItem(items[0]->child(0));
    QCOMPARE(GridColumn(w, 10), QStringList(rows, QString(mode)));
  }
}

void KeepWorkTest::handOverWaitsForAnOpenQuestion_data() {
  QTest::addColumn<QString>("question");
  QTest::newRow("delete record") << "Delete record?";
  QTest::newRow("delete all mapping") << "Are you sure to delete all mapping?";
}

// With the question on screen, a second start hands over another log. The answer OK deletes in
// the log asked about; the handed-over log opens afterwards, after its own question.
void KeepWorkTest::handOverWaitsForAnOpenQuestion() {
  QFETCH(QString, question);
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav",
                    "2008/05/17 10:00:00,121.5,E,25.0,N,10,0,1,3,/p,a.jpg,\r\n"
                    "2008/05/17 10:00:01,121.5,E,25.0,N,10,0,1,3,/p,b.jpg,\r\n"
                    "2008/05/17 10:00:02,121.5,E,25.0,N,10,0,1,3,,,\r\n"));
  const QString other = f.WriteLog("other.nav", kOther);
  f.dialogs.shown.clear();
  bool openedUnder = true;
  f.dialogs.whileOpen = [&](const ScriptedDialogs::Shown& s) {
    if (s.text != question) return;
    openedUnder = w.OpenHandedOver(other);
    QCOMPARE(w.PendingHandOver(), other);
    QVERIFY(w.StatusBar1->currentMessage().contains("other.nav"));
  };
  f.dialogs.confirmations = {true};
  w.dbgrd1->setCurrentIndex(w.dbgrd1->model()->index(0, 0));
  if (question == "Delete record?") {
    w.dbgrd1->setFocus();
    QTest::keyClick(w.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  } else {
    w.Photos->ButtonDeleteAllMappingClick();
  }
  QVERIFY(!openedUnder);
  // The answer applied to two.nav.
  QCOMPARE(w.LogFileName(), f.work.filePath("two.nav"));
  QCOMPARE(f.dm->CDSGeolark.TotalCount(), question == "Delete record?" ? 2u : 3u);
  QVERIFY(!f.dm->CDSGeolark.AnyTexts([](const RecordTexts& t) { return t.filename == "a.jpg"; }));
  // Then the waiting log opens, after the question about the change just made.
  f.dialogs.whileOpen = {};
  f.dialogs.saveAnswers = {SaveAnswer::Discard};
  QTRY_COMPARE(w.LogFileName(), other);
  QVERIFY(w.PendingHandOver().isEmpty());
  QCOMPARE(f.dialogs.Kinds().count("savechanges"), 1);
  QCOMPARE(GridColumn(w, 0).size(), 2);
}

// A file manager hands over many logs at once: one box at a time, and of those that came while
// the first was being opened only the last opens.
void KeepWorkTest::burstOfHandOversOpensOnlyTheLast() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  QStringList logs;
  for (int i = 0; i < 30; ++i) {
    logs << f.WriteLog(QString("log%1.nav").arg(i),
                       QString("2024/06/01 08:00:%1,8.5,E,47.3,N,400,10,1,1,,,\r\n")
                           .arg(i, 2, 10, QChar('0'))
                           .toUtf8());
  }
  bool inBox = false;
  bool nested = false;
  qsizetype delivered = 1;
  f.dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) {
    nested |= inBox;
    inBox = true;
    // The rest of the burst arrives while the first "Completed!" is on screen.
    while (delivered < logs.size()) w.OpenHandedOver(logs[delivered++]);
    inBox = false;
  };
  QVERIFY(w.OpenHandedOver(logs[0]));
  QTRY_COMPARE(w.LogFileName(), logs.last());
  QTest::qWait(300);
  QCOMPARE(f.dialogs.Kinds(), (QStringList{"message", "message"}));
  QVERIFY(!nested);
  QVERIFY(w.PendingHandOver().isEmpty());
}

void KeepWorkTest::gridKeepsItsRowsWhileALongCommandHoldsTheLog() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kLog));
  const QStringList grid = GridColumn(w, 0);
  auto* model = w.dbgrd1->Model();
  f.dm->CDSGeolark.DisableControls();  // as a worker's walk starts
  QVERIFY(model->Detached());
  // The worker changes the log meanwhile: the grid shows the rows as they were.
  f.dm->CDSGeolark.First();
  f.dm->CDSGeolark.Delete();
  QCOMPARE(GridColumn(w, 0), grid);
  f.dm->CDSGeolark.EnableControls();
  QCOMPARE(GridColumn(w, 0), grid.mid(1));
}

void KeepWorkTest::eachCommandStartsWithAClearStatusBar() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kLog));
  w.StatusBar1->showMessage("The logger did not answer.");
  w.ButtonSummary->click();
  QVERIFY(w.StatusBar1->currentMessage().isEmpty());
  w.StatusBar1->showMessage("The logger did not answer.");
  w.Photos->ButtonDeleteSingleMapping->click();
  QVERIFY(w.StatusBar1->currentMessage().isEmpty());
}

void KeepWorkTest::webEngineThatCannotStartIsSaid_data() {
  QTest::addColumn<bool>("root");
  QTest::addColumn<bool>("sandboxDisabled");
  QTest::addColumn<bool>("namespaces");
  QTest::addColumn<bool>("helper");
  QTest::addColumn<QString>("says");  // empty: it starts
  QTest::newRow("normal user") << false << false << true << true << "";
  QTest::newRow("root") << true << false << true << true << "QTWEBENGINE_DISABLE_SANDBOX=1";
  QTest::newRow("root without the sandbox") << true << true << true << true << "";
  QTest::newRow("no user namespaces") << false << false << false << true << "user namespaces";
  QTest::newRow("no namespaces, sandbox off") << false << true << false << true << "";
  QTest::newRow("helper missing") << false << true << true << false << "QtWebEngineProcess";
}

void KeepWorkTest::webEngineThatCannotStartIsSaid() {
  QFETCH(bool, root);
  QFETCH(bool, sandboxDisabled);
  QFETCH(bool, namespaces);
  QFETCH(bool, helper);
  QFETCH(QString, says);
  WebEngineFacts facts;
  facts.root = root;
  facts.sandboxDisabled = sandboxDisabled;
  facts.userNamespaces = namespaces;
  facts.helper = helper ? QStringLiteral("/usr/lib/qt6/libexec/QtWebEngineProcess") : QString();
  facts.helperLookedFor = QStringLiteral("/nowhere/QtWebEngineProcess");
  const QString problem = WebEngineProblem(facts);
  QCOMPARE(problem.isEmpty(), says.isEmpty());
  QVERIFY2(problem.contains(says), qPrintable(problem));
}

void KeepWorkTest::mapViewThatCannotStartLeavesTheWindowRunning() {
  // This machine's own facts: the tests run with the helper in place.
  QVERIFY2(!CurrentWebEngineFacts().helper.isEmpty(),
           qPrintable(CurrentWebEngineFacts().helperLookedFor));
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kLog));
  f.dialogs.shown.clear();
  w.Map->Facts = [] {
    WebEngineFacts root;
    root.root = true;
    root.helper = QStringLiteral("/usr/lib/qt6/libexec/QtWebEngineProcess");
    return root;
  };
  w.ButtonGMap->click();
  QCOMPARE(f.dialogs.Kinds(), QStringList{"error"});
  QVERIFY(f.dialogs.Errors()[0].contains("root"));
  QVERIFY(w.Map->EmbeddedWB1 == nullptr);
  QCOMPARE(w.Map->MapPasses(), 0);
  // The window goes on: the log is there and the other views work.
  QVERIFY(w.sPanel3->isEnabled());
  w.ButtonGPSData->click();
  QCOMPARE(GridColumn(w, 0).size(), 3);
}

QTEST_MAIN(KeepWorkTest)
#include "KeepWorkTest.moc"
