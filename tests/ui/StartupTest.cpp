// The program as a user starts it: one running copy, a log given at start, no display.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void noDisplayEndsWithAClearMessage();
};

void StartupTest::noDisplayEndsWithAClearMessage() {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  p.setProcessEnvironment(env);
  p.start(GEOLARK_PROGRAM, {});
  QVERIFY(p.waitForFinished(20000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 1);
  QVERIFY(p.readAllStandardError().contains("no display"));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
