// A log handed over by a second start reaches the running window while that window may be busy:
// inside a modal box (the handler's own "Completed!" or an error), or while a worker thread walks
// the log (KMZ conversion, photo pass).
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "ui/KmzCommand.h"
#include "ui/SingleInstance.h"

using namespace geolark;
using namespace geolark::test;

class HandOverTest : public QObject {
  Q_OBJECT

 private slots:
  void handlerThatShowsAModalBoxSurvivesTheHangUp();
  void logWaitsForARunningConversion();
};

// OpenLog(path, true) ends with a modal "Completed!" box; while it is up the second start hangs
// up. The socket must outlive the handler that is still reading from it.
void HandOverTest::handlerThatShowsAModalBoxSurvivesTheHangUp() {
  QTemporaryDir dir;
  TSingleInstance first(QStringLiteral("HandOverTest"), dir.path());
  QVERIFY(first.InstanceIsFirst());
  QStringList opened;
  connect(&first, &TSingleInstance::OpenRequested, this, [&](const QString& file) {
    opened << file;
    QEventLoop modal;  // what QMessageBox::exec runs
    QTimer::singleShot(300, &modal, &QEventLoop::quit);
    modal.exec();
  });
  TSingleInstance second(QStringLiteral("HandOverTest"), dir.path());
  QVERIFY(!second.InstanceIsFirst());
  QVERIFY(second.ActivateRunningInstance(dir.filePath("a.nav")));
  QTRY_COMPARE(opened.size(), 1);
  QTest::qWait(500);  // the handler returns into the reading loop
  QCOMPARE(opened, QStringList{dir.filePath("a.nav")});
}

// A conversion left running after Cancel walks the log on its worker; a log handed over then
// must not be loaded into the data set under it, but waits until the conversion has ended.
void HandOverTest::logWaitsForARunningConversion() {
  WindowFixture f;
  QByteArray big;
  for (int i = 0; i < 400000; ++i) {
    big += QStringLiteral("2009/05/%1 %2:%3:%4,121.5,E,25.0,N,10,35.5,1,1,,,\r\n")
               .arg(10 + i / 86400)
               .arg(i / 3600 % 24, 2, 10, QChar('0'))
               .arg(i / 60 % 60, 2, 10, QChar('0'))
               .arg(i % 60, 2, 10, QChar('0'))
               .toUtf8();
  }
  f.Open(f.WriteLog("big.nav", big));
  const QString small =
      f.WriteLog("small.nav", "2024/06/01 08:00:00,8.5,E,47.3,N,400,10,1,1,,,\r\n");
  const std::size_t before = f.dm->CDSGeolark.RecordCount();
  QVERIFY(before > 1000);
  f.frmMain->Kmz->OpenUrl = [](const QUrl&) { return true; };
  f.dm->Settings.GoogleEarthPath = f.work.filePath("big.nav").toStdString();  // "installed"
  f.dialogs.files = {f.work.filePath("trip.kmz")};
  f.dialogs.cancelAtTick = 0;
  f.dialogs.shown.clear();
  f.frmMain->Kmz->ButtonKMZClick();
  if (!f.frmMain->Kmz->Running()) QSKIP("the conversion ended before the hand-over");
  // What the program does with a log a second start hands over: it waits for the conversion.
  const bool opened = f.frmMain->OpenHandedOver(small);
  const bool replacedWhileRunning =
      f.frmMain->Kmz->Running() && f.dm->CDSGeolark.RecordCount() != before;
  QVERIFY(!opened);
  QCOMPARE(f.frmMain->PendingHandOver(), small);
  QVERIFY(f.dialogs.Errors().isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(!f.frmMain->Kmz->Running(), 60000);
  QVERIFY2(!replacedWhileRunning, "the log was replaced under the running conversion");
  // Then it opens.
  QTRY_COMPARE_WITH_TIMEOUT(f.dm->CDSGeolark.RecordCount(), std::size_t(1), 10000);
  QCOMPARE(f.frmMain->LogFileName(), small);
}

QTEST_MAIN(HandOverTest)
#include "HandOverTest.moc"
