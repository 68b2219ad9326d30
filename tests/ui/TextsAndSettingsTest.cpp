// The settings file and the language file as the window uses them.
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "photo/PhotoFixtures.h"
#include "store/NavFile.h"
#include "ui/FilterBar.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/PhotoPanel.h"
#include "ui/SummaryView.h"
#include "ui/Translations.h"

using namespace geolark;
using namespace geolark::test;

// A Qt Test class: QTEST_MAIN runs each private slot below as one test function, in the order they
// are declared.
class TextsAndSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void settingsFileRoundTrip();
  void unreadableOrUnwritableSettingsFile();
  void oneTranslationKeyChangesOnlyItself();
  void shippedGermanFileNamesRealControls();
  void parametersDialogReadsItsHintsAtEveryShowing();
  void storedSettingsSelectTheLists();
  void germanWindowThroughout();
  void everyTextOfOursHasAGermanEntry();
};

void TextsAndSettingsTest::settingsFileRoundTrip() {
  QTemporaryDir dir;
  const QString path = dir.filePath("g.ini");
  {
    auto s = TQtSettingsStorage::AtPath(path);
    QVERIFY(!s->Exists());
    s->WriteDouble("DayLightSavingTime", -3.5);
    s->WriteInteger("MesureUnit", 2);
    // Names are one value whatever their case: the download writes this spelling.
    s->WriteDouble("DaylightSavingtime", 3.5);
    s->WriteString("GoogleEarthPath", "/opt/x, y/earth");
  }
  auto s = TQtSettingsStorage::AtPath(path);
  QVERIFY(s->Exists());
  QCOMPARE(*s->ReadDouble("daylightsavingtime"), 3.5);
  QCOMPARE(*s->ReadInteger("MESUREUNIT"), 2);
  QCOMPARE(QString::fromStdString(*s->ReadString("GoogleEarthPath")), QString("/opt/x, y/earth"));
  // A name never written reads as an empty result, not as an error.
  QVERIFY(!s->ReadInteger("RecordInterval"));
  // The double is the 8 raw bytes of the IEEE value, low byte first.
  QSettings raw(path, QSettings::IniFormat);
  QCOMPARE(raw.allKeys().filter("saving", Qt::CaseInsensitive).size(), 1);
  // 3.5 as an IEEE double is 0x400C000000000000. Written low byte first, that is six zero bytes
  // followed by 0x0C and 0x40.
  QCOMPARE(raw.value("DayLightSavingTime").toByteArray(), QByteArray("\0\0\0\0\0\0\x0c\x40", 8));
  // A text where a number belongs is a wrong type.
  raw.setValue("RecordInterval", "ten");
  raw.sync();
  auto again = TQtSettingsStorage::AtPath(path);
  // A stored value is not converted between types. Text under an integer name throws, and so does
  // an integer read as a double.
  QVERIFY_THROWS_EXCEPTION(SettingsTypeError, again->ReadInteger("RecordInterval"));
  QVERIFY_THROWS_EXCEPTION(SettingsTypeError, again->ReadDouble("MesureUnit"));
}

void TextsAndSettingsTest::unreadableOrUnwritableSettingsFile() {
  // Root reads and writes whatever the permission bits say: a folder in the file's place is
  // unusable for everyone.
  QTemporaryDir dir;
  const QString path = dir.filePath("folder.ini");
  // A folder now stands where the settings file should be, so the storage can neither read nor
  // write it.
  QVERIFY(QDir().mkpath(path));
  auto s = TQtSettingsStorage::AtPath(path);
  QVERIFY(s->Unreadable());
  QVERIFY(!s->Exists());
  TdmGeolark dm;
  // With nothing readable, the data module keeps its defaults; RecordInterval, for example, stays
  // 1.
  dm.DataModuleCreate(s.get());  // defaults, no crash
  QCOMPARE(dm.Settings.RecordInterval, 1);
  QVERIFY_THROWS_EXCEPTION(GeolarkError, s->WriteInteger("MesureUnit", 1));
}

void TextsAndSettingsTest::oneTranslationKeyChangesOnlyItself() {
  WindowFixture f(false);
  QFile lng(f.work.filePath(LanguageFileBaseName()));
  QVERIFY(lng.open(QIODevice::WriteOnly));
  // The file exercises the parser's edge cases. A control name in other case still matches. An
  // empty caption keeps the design text ">=". An unknown control and a line without "=" are passed
  // over. An empty message gives an empty text. A [Messages] entry renames the tree's mode node.
  lng.write(
      "[Translations]\r\nbuttondownload.caption=Fetch\r\nLabelFrom.Caption=\r\n"
      "NoSuchControl.Hint=x\r\nbroken line\r\n[Messages]\r\nMessageForCompleted=\r\n"
      "ModeGeneral=Allgemein\r\n");
  lng.close();
  TFrmMain& w = *f.frmMain;
  w.show();
  QCOMPARE(w.ButtonDownload->text(), QString("Fetch"));
  // Replacing the caption keeps the button's text-under-icon style.
  QCOMPARE(w.ButtonDownload->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  // Only the caption is translated here, so the hint keeps its English text.
  QCOMPARE(Hint(w.ButtonDownload), QString("Download"));
  QCOMPARE(w.FilterBar->LabelFrom->text(), QString(">="));
  QCOMPARE(w.Photos->LabelLongitude->text(), QString("Longitude:"));
  // A message absent from the file keeps its English text.
  QCOMPARE(w.Messages().MessageForLogDeletion, "Are you sure to delete the log data?");
  f.Open(f.WriteLog("a.nav",
                    "2008/05/17 10:00:00,1,E,2,N,3,0,1,1,,,\r\n"
                    "2008/05/17 10:00:01,1,E,2,N,3,0,1,1,,,\r\n"));
  QCOMPARE(f.dialogs.shown.back().text, QString(""));  // the completion box shows no text
  QCOMPARE(w.Tree->TreeView1->topLevelItem(0)->child(0)->text(0), QString("Allgemein"));
}

void TextsAndSettingsTest::shippedGermanFileNamesRealControls() {
  WindowFixture f;
  TLanguageFile file;
  QVERIFY(file.Load(GEOLARK_SOURCE_DIR "/src/ui/lng/1031.lng"));
  QFile raw(GEOLARK_SOURCE_DIR "/src/ui/lng/1031.lng");
  QVERIFY(raw.open(QIODevice::ReadOnly));
  QString section;
  int keys = 0;
  // Every key in the [Translations] section must name a widget in the main window or in the
  // parameters dialog.
  for (const QByteArray& line : raw.readAll().split('\n')) {
    const QString l = QString::fromUtf8(line).trimmed();
    if (l.startsWith('[')) section = l;
    // Lines before the first header, lines in other sections, and lines without "=" (the header
    // itself included) are skipped.
    if (section != "[Translations]" || !l.contains('=')) continue;
    // The widget name is the part of the key before the first dot.
    const QString name = l.section('.', 0, 0);
    QWidget* target = f.frmMain->findChild<QWidget*>(name);
    if (!target) target = f.parameters->findChild<QWidget*>(name);
    QVERIFY2(target, qPrintable("no control named " + name));
    ++keys;
  }
  // This guards against a file that parses but yields few keys, which would let the loop pass on
  // next to nothing.
  QVERIFY(keys > 40);
  // The shipped German file is applied to an already built window.
  ApplyTranslations(f.frmMain.get(), file);
  QCOMPARE(Hint(f.frmMain->ButtonOpenFile), QString("Datei öffnen"));
  QCOMPARE(f.frmMain->Summary->LabelTotalDistance->text(), QString("Gesamtstrecke:"));
}

void TextsAndSettingsTest::parametersDialogReadsItsHintsAtEveryShowing() {
  WindowFixture f;
  // Opening with WriteOnly truncates the file. The QFile closes when the lambda returns, so the
  // text is on disk before the next show.
  auto write = [&](const char* hint) {
    QFile lng(f.work.filePath(LanguageFileBaseName()));
    QVERIFY(lng.open(QIODevice::WriteOnly));
    lng.write(QByteArray("[Translations]\nComboBoxUnit.Hint=") + hint + "\n");
  };
  write("Einheit");
  f.parameters->show();
  QCOMPARE(Hint(f.parameters->ComboBoxUnit), QString("Einheit"));
  f.parameters->hide();
  // The dialog shows the new hint without being rebuilt, so it reads the language file at each
  // show.
  write("Masseinheit");
  f.parameters->show();
  QCOMPARE(Hint(f.parameters->ComboBoxUnit), QString("Masseinheit"));
  f.parameters->hide();
}

void TextsAndSettingsTest::storedSettingsSelectTheLists() {
  WindowFixture f(false);
  f.storage->WriteInteger("TimeZoneDifferent", -5);
  f.storage->WriteDouble("DayLightSavingTime", -3.5);
  f.storage->WriteInteger("MesureUnit", 2);
  f.dm->DataModuleCreate(f.storage.get());
  f.frmMain->show();
  QCOMPARE(f.frmMain->FilterBar->ComboBoxTimeZone->currentText(), QString("-5"));
  QCOMPARE(f.parameters->ComboBoxDaylightSaving->currentText(), QString("-3.5"));
  QCOMPARE(f.parameters->ComboBoxUnit->currentText(), QString("Nautical"));
  // A stored value outside the lists selects nothing.
  WindowFixture g(false);
  // -5 and -3.5 select entries of their lists; 13 and 0.25 select none, leaving the index at -1.
  g.storage->WriteInteger("TimeZoneDifferent", 13);
  g.storage->WriteDouble("DayLightSavingTime", 0.25);
  g.dm->DataModuleCreate(g.storage.get());
  g.frmMain->show();
  QCOMPARE(g.frmMain->FilterBar->ComboBoxTimeZone->currentIndex(), -1);
  QCOMPARE(g.parameters->ComboBoxDaylightSaving->currentIndex(), -1);
}

namespace {

QByteArray ShippedGermanFile() {
  QFile f(GEOLARK_SOURCE_DIR "/src/ui/lng/1031.lng");
  // Without the shipped file, qFatal stops the whole test run rather than a single test.
  if (!f.open(QIODevice::ReadOnly)) qFatal("no 1031.lng");
  return f.readAll();
}

// The window built again, now with a language file in its working folder.
void RebuildWindow(WindowFixture& f) {
  // The window is taken apart in the fixture destructor's order: each window is detached before
  // the dialog or window it points to is destroyed. The data module and storage are kept, so the
  // settings remain loaded.
  f.frmMain->SetParameters(nullptr);
  f.parameters.reset();
  f.frmMain->SetDataModule(nullptr);
  f.frmMain.reset();
  // The new window is built while the language file lies in the current folder, which the fixture
  // set to its working folder.
  f.frmMain = std::make_unique<TFrmMain>(f.dialogs);
  f.frmMain->SetDataModule(f.dm.get());
  f.parameters = std::make_unique<TFrmParameters>(f.frmMain.get());
  f.frmMain->SetParameters(f.parameters.get());
}

}  // namespace

void TextsAndSettingsTest::germanWindowThroughout() {
  WindowFixture f(false);
  // WriteLog places the German file in the working folder under the language file's name.
  f.WriteLog(LanguageFileBaseName(), ShippedGermanFile());
  RebuildWindow(f);
  TFrmMain& w = *f.frmMain;
  w.show();
  // Captions and hints of the design, our own texts and names, the parameters dialog.
  QCOMPARE(Hint(w.ButtonOpenFile), QString("Datei öffnen"));
  QCOMPARE(w.ButtonOpenFile->accessibleName(), QString("Datei öffnen"));
  QCOMPARE(w.Tree->TreeView1->headerItem()->text(0), QString("Fahrten"));
  QCOMPARE(w.dbgrd1->accessibleName(), QString("GPS-Daten"));
  QCOMPARE(w.Photos->LabelLongitude->text(), QString("Länge:"));
  QCOMPARE(f.parameters->windowTitle(), QString("Parameter"));
  QCOMPARE(f.parameters->ComboBoxUnit->itemText(0), QString("Metrisch"));
  f.Open(f.WriteLog("a.nav", "2008/05/17 10:00:00,1,E,2,N,3,0,1,1,,,\r\n"));
  QCOMPARE(f.dialogs.shown.back().text, QString("Fertig!"));
  // The delete confirmation is answered "no", so only the text of the prompt is checked.
  f.dialogs.confirmations.push_back(false);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
  QApplication::sendEvent(w.dbgrd1, &del);
  QCOMPARE(f.dialogs.shown.back().text, QString("Datensatz löschen?"));
  // A load error of the log store.
  f.Open(f.WriteLog("wide.nav", QByteArray(130, ',') + "\r\n"));
  QCOMPARE(f.dialogs.Errors().back(),
           "\"" + f.work.filePath("wide.nav") +
               "\" kann nicht geladen werden: Zeile 1 hat mehr als 120 Spalten.");
  // A track reader's error with its cause, a system's cause, and the points a load left out.
  f.Open(f.WriteLog("cut.gpx", "<gpx><trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\""));
  QCOMPARE(f.dialogs.Errors().back(),
           "\"" + f.work.filePath("cut.gpx") +
               "\" kann nicht geladen werden: Zeile 2 beginnt ein Tag ohne Ende: Das Dokument "
               "ist abgeschnitten.");
  const QString locked = f.WriteLog("locked.gpx", "<gpx/>");
  // With no permission bits the file should be unreadable. A process that can still read it skips
  // the check.
  QFile::setPermissions(locked, QFileDevice::Permissions());
  if (!QFileInfo(locked).isReadable()) {  // the administrator reads it all the same
    f.Open(locked);
    QCOMPARE(f.dialogs.Errors().back(),
             "\"" + locked + "\" kann nicht geladen werden: Zugriff verweigert.");
  }
  f.Open(f.WriteLog("points.gpx", "<gpx>\n<wpt lat=\"1\" lon=\"2\"><time>2009-07-14T10:00:00Z"
                                  "</time></wpt>\n<wpt lat=\"1\" lon=\"2\"/>\n</gpx>"));
  QCOMPARE(f.dialogs.shown.back().text,
           QString("Fertig!\n\n1 Punkt wurde ausgelassen (Zeile 3: ein Wegpunkt ohne Zeit)."));
  // The photo pass's report: one line per photo.
  f.Open(f.WriteLog("photos.nav", "2009/07/14 10:00:30,121.6,E,25.1,N,1,0,1,1,,,\r\n"));
  QTemporaryDir photos;
  PhotoSpec shape;
  shape.dateTimeOriginal = "2009:07:14 10:00:10";
  WriteBytes(photos.filePath("p1.jpg").toStdString(), MakePhoto(shape));
  WriteBytes(photos.filePath("p2.jpg").toStdString(), MakePhoto(PhotoSpec{}, false));
  // Only p1.jpg is picked in the file dialog, yet the report also lists p2.jpg from the same
  // folder.
  f.dialogs.files.push_back(photos.filePath("p1.jpg"));
  w.Photos->ButtonOpenPhoto->click();
  QStringList report;
  // The report rows are collected while the report dialog is open.
  f.dialogs.whileOpen = [&](const ScriptedDialogs::Shown& s) {
    auto* list = s.dialog ? s.dialog->findChild<QTreeWidget*>("PhotoReportList") : nullptr;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
      report << list->topLevelItem(i)->text(0) + ": " + list->topLevelItem(i)->text(1);
    }
  };
  w.Photos->ButtonPhotoMapping->click();
  // The callback is cleared so later dialogs do not run it.
  f.dialogs.whileOpen = nullptr;
  // p1's 10:00:10 is matched to the one log record, at 10:00:30.
  QCOMPARE(report, (QStringList{"p1.jpg: 2009/07/14 10:00:10 -> Datensatz 2009/07/14 10:00:30, "
                                "GPS-Tags geschrieben",
                                "p2.jpg: ausgelassen: keine EXIF-Daten"}));

  // Qt's own dialogs and buttons come from its German catalogue.
  QVERIFY(LoadQtCatalogue(QLocale(QLocale::German, QLocale::Germany)));
  QCOMPARE(QProgressDialog::tr("Cancel"), QString("Abbrechen"));
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
  // Going back to the C locale's catalogue keeps Qt's texts English for the tests that follow.
  LoadQtCatalogue(QLocale::c());
  QCOMPARE(QProgressDialog::tr("Cancel"), QString("Cancel"));
}

void TextsAndSettingsTest::everyTextOfOursHasAGermanEntry() {
  TLanguageFile german;
  german.Parse(ShippedGermanFile().toStdString());
  // Every key of UiText and of a keyed error in the sources, with its English text there.
  const QRegularExpression call(
      R"re((?:UiText|GeolarkError|UserText)\(\s*"(\w+)"\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)?)re");
  QMap<QString, QString> english;
  QStringList missing, differing;
  QDirIterator it(GEOLARK_SOURCE_DIR "/src", {"*.cpp", "*.h"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = call.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      const QString key = match.captured(1);
      // simplified() turns the whitespace between concatenated literals into one space, so the
      // same text split at another place still compares equal.
      const QString value = match.captured(2).simplified();
      // A call with only a key, and no literal, neither sets nor contradicts the English text.
      if (!value.isEmpty() && english.contains(key) && english[key] != value) differing << key;
      if (!value.isEmpty()) english[key] = value;
      const auto v = german.Value("Messages", key.toStdString());
      // A key whose German entry is absent or empty is missing. Each key is listed once.
      if ((!v || v->empty()) && !missing.contains(key)) missing << key;
    }
  }
  // This proves the pattern matched at least one real call, so an empty scan cannot pass.
  QVERIFY(english.contains("MessageDeleteRecord"));  // the scan reads the calls
  QVERIFY2(missing.isEmpty(), qPrintable("no German text for " + missing.join(", ")));
  QVERIFY2(differing.isEmpty(), qPrintable("one key, two English texts: " + differing.join(", ")));
}

// QTEST_MAIN supplies main() with an application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TextsAndSettingsTest)
#include "TextsAndSettingsTest.moc"
