// "Convert to KMZ" through its real handler: the Google Earth check, the save dialog, the settings
// taken from the filter bar, the conversion behind its progress dialog and the archive opened
// by a fake opener; a failing conversion shows its error and opens nothing.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "photo/PhotoFixtures.h"
#include "ui/FilterBar.h"
#include "ui/KmzCommand.h"
#include "ui/LogGrid.h"
#include "ui/PhotoPanel.h"

using namespace geolark;
using namespace geolark::test;

namespace {

QStringList ArchiveEntries(const QString& archive) {
  QProcess unzip;
  unzip.start("unzip", {"-Z1", archive});
  unzip.waitForFinished();
  return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

struct KmzFixture : WindowFixture {
  QList<QUrl> opened;
  bool kmzProgram = false;  // the desktop has a program for .kmz archives
  KmzFixture() {
    frmMain->Kmz->OpenUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    frmMain->Kmz->KmzHandlerFound = [this] { return kmzProgram; };
    const QByteArray photoFolder = work.path().toUtf8();
    WriteBytes(work.filePath("p.jpg").toStdString(), MakePhoto(PhotoSpec{}));
    Open(WriteLog("log.nav",
                  "2009/05/12 03:00:00,121.5,E,25.0,N,10,35.5,1,1,,,\r\n"
                  "2009/05/12 03:00:05,121.6,E,25.1,N,11,34.5,1,1," +
                      photoFolder +
                      ",p.jpg,\r\n"
                      "2009/05/12 03:00:10,121.7,E,25.2,N,12,0,1,1,,,\r\n"
                      "2009/05/12 03:00:15,121.8,E,25.3,N,13,0,1,1,,,\r\n"));
    dialogs.shown.clear();
  }
  void SetBar(const QString& interval, const QString& zone) {
    frmMain->FilterBar->ComboBoxRecordInterval->setCurrentText(interval);
    frmMain->FilterBar->ComboBoxTimeZone->setCurrentText(zone);
  }
};

}  // namespace

class KmzCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void convertsStoresAndOpens();
  void googleEarthLocateDialog();
  void noGoogleEarthQuestionWhenTheDesktopOpensKmz();
  void desktopProgramForKmzIsFound_data();
  void desktopProgramForKmzIsFound();
  void cancelLeavesTheConversionRunningToItsEnd();
  void failureIsShownAndNothingOpened();
};

void KmzCommandTest::convertsStoresAndOpens() {
  KmzFixture f;
  f.SetBar("2", "8");
  // No Google Earth here: its dialog is cancelled and the conversion goes on.
  f.dialogs.files = {"", f.work.filePath("trip")};
  f.frmMain->ButtonKMZ->click();
  QCOMPARE(f.dialogs.Kinds(), (QStringList{"open", "save", "progress"}));
  QCOMPARE(f.dialogs.shown[0].caption,
           QString("First Time Initialization. Please Select Path of Google Earth!"));
  QCOMPARE(f.dialogs.shown[1].text, f.work.path() + "/Geolark GPS Application Software");
  QCOMPARE(f.dialogs.shown[2].text, QString("Converting to KMZ..."));

  // The default extension is added; the archive holds the document and the photo at its root.
  const QString archive = f.work.filePath("trip.kmz");
  QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(archive)});
  QCOMPARE(ArchiveEntries(archive), (QStringList{"Geolark GPS Application Software.kml", "p.jpg"}));
  QProcess unzip;
  unzip.start("unzip", {"-p", archive, "Geolark GPS Application Software.kml"});
  unzip.waitForFinished();
  const QString kml = QString::fromUtf8(unzip.readAllStandardOutput());
  // Record interval 2 and time zone 8 from the filter bar: records 1, 2 (photo), 4 (stop).
  QVERIFY2(kml.contains("2009-05-11T19:00:00Z"), qPrintable(kml));
  QVERIFY(kml.contains("2009/05/12 03:00:05 Altitude: 11 Speed: 34"));
  QVERIFY(!kml.contains("2009/05/12 03:00:10 Altitude"));
  // The temporary files are gone; the settings are stored.
  QVERIFY(!QFile::exists(f.work.filePath("Geolark GPS Application Software.kml")));
  QVERIFY(!QFile::exists(f.work.filePath("~Geolark GPS Application Software")));
  QCOMPARE(f.dm->SettingsStorage()->ReadInteger("RecordInterval"), std::optional<int>(2));
  QCOMPARE(f.dm->SettingsStorage()->ReadInteger("TimeZoneDifferent"), std::optional<int>(8));
  // The window is released.
  QVERIFY(!f.frmMain->dbgrd1->Model()->Detached());
  QVERIFY(f.frmMain->sPanel3->isEnabled());
  QVERIFY(!f.frmMain->Kmz->Running());
}

void KmzCommandTest::googleEarthLocateDialog() {
  KmzFixture f;
  if (f.frmMain->Kmz->GoogleEarthInstalled()) QSKIP("Google Earth is installed on this machine");
  // A name that is no file ends the command without a message.
  f.dialogs.files = {f.work.filePath("nowhere/googleearth")};
  f.frmMain->Kmz->ButtonKMZClick();
  QCOMPARE(f.dialogs.Kinds(), QStringList{"open"});
  QVERIFY(f.opened.isEmpty());

  // A file is kept as GoogleEarthPath and stored; then the save dialog (cancelled) follows.
  const QString program = f.work.filePath("googleearth");
  WriteBytes(program.toStdString(), "#!/bin/sh\n");
  f.dialogs.files = {program, ""};
  f.frmMain->Kmz->ButtonKMZClick();
  QCOMPARE(f.dialogs.Kinds(), (QStringList{"open", "open", "save"}));
  QCOMPARE(QString::fromStdString(f.dm->Settings.GoogleEarthPath), program);
  QCOMPARE(f.dm->SettingsStorage()->ReadString("GoogleEarthPath"),
           std::optional<std::string>(program.toStdString()));
  QVERIFY(f.frmMain->Kmz->GoogleEarthInstalled());

  // Located once: the next conversion asks only for the archive's name.
  f.dialogs.shown.clear();
  f.dialogs.files = {""};
  f.frmMain->Kmz->ButtonKMZClick();
  QCOMPARE(f.dialogs.Kinds(), QStringList{"save"});
  QVERIFY(f.opened.isEmpty());
}

void KmzCommandTest::noGoogleEarthQuestionWhenTheDesktopOpensKmz() {
  KmzFixture f;
  if (f.frmMain->Kmz->GoogleEarthInstalled()) QSKIP("Google Earth is installed on this machine");
  f.kmzProgram = true;
  f.dialogs.files = {""};
  f.frmMain->Kmz->ButtonKMZClick();
  QCOMPARE(f.dialogs.Kinds(), QStringList{"save"});
}

void KmzCommandTest::desktopProgramForKmzIsFound_data() {
  QTest::addColumn<QString>("file");  // under the scratch XDG folders
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("found");
  const QByteArray type = "application/vnd.google-earth.kmz";
  QTest::newRow("nothing") << "config/mimeapps.list" << QByteArray("[Default Applications]\n")
                           << false;
  QTest::newRow("default in the user's list")
      << "config/mimeapps.list"
      << "[Default Applications]\n" + type + "=marble.desktop\n"
      << true;
  QTest::newRow("added association") << "data/applications/mimeapps.list"
                                     << "[Added Associations]\n" + type + "=earth.desktop;\n"
                                     << true;
  QTest::newRow("removed association only")
      << "config/mimeapps.list"
      << "[Removed Associations]\n" + type + "=earth.desktop;\n"
      << false;
  QTest::newRow("empty default") << "config/mimeapps.list"
                                 << "[Default Applications]\n" + type + "=\n"
                                 << false;
  QTest::newRow("system cache") << "sysdata/applications/mimeinfo.cache"
                                << "[MIME Cache]\n" + type + "=gpsprune.desktop;\n"
                                << true;
  QTest::newRow("desktop entry")
      << "data/applications/vendor/earth.desktop"
      << "[Desktop Entry]\nName=Earth\nMimeType=application/vnd.google-earth.kml+xml;" + type +
             ";\n"
      << true;
  QTest::newRow("desktop entry of the KML type only")
      << "data/applications/kml.desktop"
      << QByteArray("[Desktop Entry]\nMimeType=application/vnd.google-earth.kml+xml;\n") << false;
}

void KmzCommandTest::desktopProgramForKmzIsFound() {
  QFETCH(QString, file);
  QFETCH(QByteArray, text);
  QFETCH(bool, found);
  QTemporaryDir xdg;
  const QString path = xdg.filePath(file);
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteBytes(path.toStdString(), text.toStdString());
  const QByteArray names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                              "XDG_DATA_DIRS"};
  const QString dirs[] = {xdg.filePath("config"), xdg.filePath("sysconfig"), xdg.filePath("data"),
                          xdg.filePath("sysdata")};
  QByteArray saved[4];
  for (int i = 0; i < 4; ++i) {
    saved[i] = qgetenv(names[i]);
    qputenv(names[i], dirs[i].toUtf8());
  }
  const bool answer = DesktopOpensKmz();
  for (int i = 0; i < 4; ++i) {
    if (saved[i].isEmpty()) {
      qunsetenv(names[i]);
    } else {
      qputenv(names[i], saved[i]);
    }
  }
  QCOMPARE(answer, found);
}

void KmzCommandTest::cancelLeavesTheConversionRunningToItsEnd() {
  KmzFixture f;
  f.dm->Settings.GoogleEarthPath = f.work.filePath("log.nav").toStdString();  // "installed"
  f.dialogs.files = {f.work.filePath("trip.kmz")};
  f.dialogs.cancelAtTick = 0;
  f.frmMain->Kmz->ButtonKMZClick();
  // Whether or not the worker was already done, the archive is made and opened in the end, and
  // the commands wait until then.
  QTRY_VERIFY_WITH_TIMEOUT(!f.frmMain->Kmz->Running(), 10000);
  QVERIFY(f.frmMain->dbgrd1->isEnabled());
  QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(f.work.filePath("trip.kmz"))});
  QVERIFY(f.frmMain->sPanel3->isEnabled());
  QVERIFY(!f.frmMain->dbgrd1->Model()->Detached());
}

void KmzCommandTest::failureIsShownAndNothingOpened() {
  KmzFixture f;
  f.dm->Settings.GoogleEarthPath = f.work.filePath("log.nav").toStdString();
  f.frmMain->dbgrd1->ShowCurrentRecord();
  f.dm->CDSGeolark.MoveTo(3);
  // The chosen folder does not exist: the document cannot be written.
  f.dialogs.files = {f.work.filePath("missing/trip.kmz")};
  f.frmMain->Kmz->ButtonKMZClick();
  QCOMPARE(f.dialogs.Kinds(), (QStringList{"save", "progress", "error"}));
  QVERIFY2(f.dialogs.Errors().first().contains("missing"), qPrintable(f.dialogs.Errors().first()));
  QVERIFY(f.opened.isEmpty());
  // The remembered record and the grid come back.
  QCOMPARE(f.dm->CDSGeolark.RecNo(), std::size_t{3});
  QVERIFY(!f.frmMain->dbgrd1->Model()->Detached());
  QVERIFY(f.frmMain->sPanel3->isEnabled());
}

QTEST_MAIN(KmzCommandTest)
#include "KmzCommandTest.moc"
