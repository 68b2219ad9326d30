// The program as a user starts it: one running copy, a log given at start, no display.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void noDisplayEndsWithAClearMessage();
  void secondStartHandsTheLogToTheRunningOne();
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

void StartupTest::secondStartHandsTheLogToTheRunningOne() {
  QTemporaryDir scratch;
  const QString run = scratch.filePath("run");
  QVERIFY(QDir().mkpath(run));
  QFile::setPermissions(run,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", run);
  env.insert("HOME", scratch.path());
  env.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
  env.insert("GEOLARK_QUIT_AFTER_LOAD", "1");

  QProcess first;
  first.setProcessEnvironment(env);
  first.setWorkingDirectory(scratch.path());
  first.start(GEOLARK_PROGRAM, {});
  QVERIFY(first.waitForStarted());
  // The first copy listens once it holds the lock.
  const QString socket = run + "/PREVINST:geolark.socket";
  for (int i = 0; i < 200 && !QFileInfo::exists(socket); ++i) QTest::qWait(50);
  QVERIFY2(QFileInfo::exists(socket), qPrintable(first.readAllStandardError()));

  // The second start, from another folder with a relative name, hands the log over and ends.
  QProcess second;
  second.setProcessEnvironment(env);
  second.setWorkingDirectory(GEOLARK_TEST_DATA);
  second.start(GEOLARK_PROGRAM, {"sample.nav"});
  QVERIFY(second.waitForFinished(20000));
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 0);
  QCOMPARE(second.readAllStandardOutput(), QByteArray());

  QVERIFY(first.waitForFinished(30000));
  QCOMPARE(first.exitCode(), 0);
  const QByteArray out = first.readAllStandardOutput();
  QVERIFY2(QRegularExpression("^sample\\.nav: [1-9][0-9]* records in the view")
               .match(QString::fromLocal8Bit(out))
               .hasMatch(),
           out.constData());
}

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
