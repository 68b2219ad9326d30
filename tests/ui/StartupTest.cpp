// The program as a user starts it: one running copy, a log given at start, no display.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void noDisplayEndsWithAClearMessage();
  void secondStartHandsItsLogToTheFirstAndEnds();
  void startAfterACopyDiedTakesItsLockOver();
};

namespace {

// A scratch home and runtime folder, so that the lock and settings are the test's own.
QProcessEnvironment ScratchEnvironment(const QTemporaryDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", dir.path());
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
  QDir(dir.path()).mkpath("run");
  QFile::setPermissions(dir.filePath("run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return env;
}

}  // namespace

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

void StartupTest::secondStartHandsItsLogToTheFirstAndEnds() {
  QTemporaryDir dir;
  const QProcessEnvironment env = ScratchEnvironment(dir);
  const QString log = dir.filePath("two words.nav");
  QVERIFY(QFile::copy(QStringLiteral(GEOLARK_TEST_DATA "/sample.nav"), log));

  // The first copy runs without a log and, in this scripted mode, ends after the first log
  // that reaches it.
  QProcess first;
  QProcessEnvironment firstEnv = env;
  firstEnv.insert("GEOLARK_QUIT_AFTER_LOAD", "1");
  first.setProcessEnvironment(firstEnv);
  first.start(GEOLARK_PROGRAM, {});
  QVERIFY(first.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(
      QDir(dir.filePath("run")).entryList({"PREVINST:*.socket"}, QDir::System).size() == 1, 20000);

  // The second start, from the log's folder with a relative name, hands the log over and ends.
  QProcess second;
  second.setProcessEnvironment(env);
  second.setWorkingDirectory(dir.path());
  second.start(GEOLARK_PROGRAM, {"two words.nav"});
  QVERIFY(second.waitForFinished(20000));
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 0);
  QVERIFY(second.readAllStandardOutput().isEmpty());

  QVERIFY(first.waitForFinished(30000));
  QCOMPARE(first.exitCode(), 0);
  const QByteArray out = first.readAllStandardOutput();
  QVERIFY2(out.startsWith("two words.nav: ") && out.contains(" records in the view"),
           out.constData());
  QVERIFY(!out.startsWith("two words.nav: 0 "));
}

void StartupTest::startAfterACopyDiedTakesItsLockOver() {
  QTemporaryDir dir;
  const QProcessEnvironment env = ScratchEnvironment(dir);
  QProcess dying;
  dying.setProcessEnvironment(env);
  dying.start(GEOLARK_PROGRAM, {});
  QVERIFY(dying.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(
      QDir(dir.filePath("run")).entryList({"PREVINST:*.socket"}, QDir::System).size() == 1, 20000);
  dying.kill();
  QVERIFY(dying.waitForFinished(10000));
  QVERIFY(!QDir(dir.filePath("run")).entryList({"PREVINST:*.lock"}, QDir::Files).isEmpty());

  QProcess next;
  QProcessEnvironment nextEnv = env;
  nextEnv.insert("GEOLARK_QUIT_AFTER_LOAD", "1");
  next.setProcessEnvironment(nextEnv);
  next.start(GEOLARK_PROGRAM, {QStringLiteral(GEOLARK_TEST_DATA "/sample.nav")});
  QVERIFY(next.waitForFinished(30000));
  QCOMPARE(next.exitCode(), 0);
  QVERIFY(next.readAllStandardOutput().startsWith("sample.nav: 12 records in the view"));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
