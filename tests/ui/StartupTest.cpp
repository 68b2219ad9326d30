// The program as a user starts it: one running copy, a log given at start, no display.
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "ui/SingleInstance.h"

// Each test runs the built program as child processes with its own scratch environment and judges
// it only from outside: exit status and code, standard output and error, and the lock and socket
// entries left in the lock folder.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void noDisplayEndsWithAClearMessage();
  void secondStartHandsItsLogToTheFirstAndEnds();
  void startAfterACopyDiedTakesItsLockOver();
  void lockFolderIsPrivateOrNone_data();
  void lockFolderIsPrivateOrNone();
  void startWithoutRuntimeFolderLocksInTheCacheFolder();
};

namespace {

// A scratch home and runtime folder, so that the lock and settings are the test's own.
QProcessEnvironment ScratchEnvironment(const QTemporaryDir& dir) {
  // Starts from the whole system environment, so the program still finds its libraries and search
  // path; the offscreen platform lets it start with no display at all.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", dir.path());
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
  // The run folder must be owner-only (0700): a runtime folder open to others is passed over for
  // the cache folder (see lockFolderIsPrivateOrNone), and then the socket checks on run would time
  // out.
  QDir(dir.path()).mkpath("run");
  QFile::setPermissions(dir.filePath("run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return env;
}

}  // namespace

void StartupTest::noDisplayEndsWithAClearMessage() {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // All three are removed, because any one of them would give the program a platform to start on;
  // it must then end with code 1 and say "no display" on standard error.
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  p.setProcessEnvironment(env);
  p.start(GEOLARK_PROGRAM, {});
  // A start that hangs fails here after 20 seconds instead of blocking the test run.
  QVERIFY(p.waitForFinished(20000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 1);
  QVERIFY(p.readAllStandardError().contains("no display"));
}

void StartupTest::secondStartHandsItsLogToTheFirstAndEnds() {
  QTemporaryDir dir;
  const QProcessEnvironment env = ScratchEnvironment(dir);
  // The space in the name checks that a relative name with a space reaches the first copy as one
  // whole argument.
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
  // The second start must wait for the first copy's socket, or it would find no copy running and
  // become the first itself. QDir::System is needed because a socket is neither a file nor a
  // folder to entryList.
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
  // The second copy prints nothing; the report of the load comes from the first copy's output.
  QVERIFY(second.readAllStandardOutput().isEmpty());

  QVERIFY(first.waitForFinished(30000));
  QCOMPARE(first.exitCode(), 0);
  const QByteArray out = first.readAllStandardOutput();
  // The report reads like "two words.nav: N records in the view"; a count of 0 would mean the
  // hand-over arrived but the log was not read.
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
  // kill() gives the copy no chance to clean up, so its lock file stays behind, which the next
  // check confirms before the new start.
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
  // sample.nav gives 12 records, so the new start took the lock over and loaded the log itself
  // instead of handing it to the dead copy and ending.
  QVERIFY(next.readAllStandardOutput().startsWith("sample.nav: 12 records in the view"));
}

namespace {

// lstat does not follow a link, so a link is judged as itself. The mask keeps permission bits
// only: a folder of mode 040700 gives 0700. 0 is returned when the path cannot be read.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// Names of the scratch folder: "run" (private), "open" (0777), "link" (a link to "run"),
// "other" (another user's, 0700), "cache".
void StartupTest::lockFolderIsPrivateOrNone_data() {
  QTest::addColumn<QString>("runtime");
  QTest::addColumn<QString>("prepare");  // what is in the cache folder beforehand
  QTest::addColumn<QString>("expected");
  QTest::newRow("private runtime folder") << "run"
                                          << ""
                                          << "run";
  QTest::newRow("no runtime folder") << ""
                                     << ""
                                     << "cache/Geolark/instance";
  QTest::newRow("runtime folder open to others") << "open"
                                                 << ""
                                                 << "cache/Geolark/instance";
  QTest::newRow("runtime folder is a link") << "link"
                                            << ""
                                            << "cache/Geolark/instance";
  QTest::newRow("relative runtime folder") << "rel"
                                           << ""
                                           << "cache/Geolark/instance";
  // Rows with a folder of another owner need chown, so they exist only when the test runs as root.
  if (::geteuid() == 0) {
    QTest::newRow("another user's runtime folder") << "other"
                                                   << ""
                                                   << "cache/Geolark/instance";
    // An empty expected folder means the call refuses every place and must report a problem.
    QTest::newRow("another user's folder in our place") << ""
                                                        << "other"
                                                        << "";
  }
  // A folder of ours that is open to others is kept, but its mode is narrowed to 0700.
  QTest::newRow("our folder open to others is narrowed") << ""
                                                         << "open"
                                                         << "cache/Geolark/instance";
  QTest::newRow("a link in our place") << ""
                                       << "link"
                                       << "";
}

void StartupTest::lockFolderIsPrivateOrNone() {
  QFETCH(QString, runtime);
  QFETCH(QString, prepare);
  QFETCH(QString, expected);
  QTemporaryDir dir;
  QDir d(dir.path());
  QVERIFY(d.mkpath("run") && d.mkpath("open") && d.mkpath("other") && d.mkpath("cache/Geolark"));
  ::chmod(QFile::encodeName(d.filePath("run")).constData(), 0700);
  ::chmod(QFile::encodeName(d.filePath("open")).constData(), 0777);
  ::chmod(QFile::encodeName(d.filePath("other")).constData(), 0700);
  if (::geteuid() == 0)
    QCOMPARE(::chown(QFile::encodeName(d.filePath("other")).constData(), 65534, 65534), 0);
  QVERIFY(QFile::link(d.filePath("run"), d.filePath("link")));
  const QString ours = d.filePath("cache/Geolark/instance");
  if (prepare == "open") {
    QVERIFY(d.mkpath(ours));
    ::chmod(QFile::encodeName(ours).constData(), 0755);
  } else if (prepare == "link") {
    QVERIFY(QFile::link(d.filePath("open"), ours));
  } else if (prepare == "other") {
    // Moving "other" into our place leaves the cache folder's instance folder owned by someone
    // else.
    QVERIFY(QDir().rename(d.filePath("other"), ours));
  }

  QString problem;
  // "rel" passes the bare relative name "run", which must be refused even though a folder of that
  // name exists in the scratch folder.
  const QString runtimePath = runtime == "rel"    ? "run"
                              : runtime.isEmpty() ? ""
                                                  : d.filePath(runtime);
  const QString got = geolark::PrivateInstanceFolder(runtimePath, d.filePath("cache"), &problem);
  QCOMPARE(got, expected.isEmpty() ? QString() : d.filePath(expected));
  // A problem is reported exactly when no folder is returned.
  QCOMPARE(problem.isEmpty(), !expected.isEmpty());
  // Whatever stood there before, the folder returned is owner-only.
  if (!got.isEmpty()) QCOMPARE(ModeOf(got), mode_t(0700));
  // Nothing of ours in the folder that was refused.
  QCOMPARE(QDir(d.filePath("open")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

// Without a runtime folder a start puts its lock and socket into its own folder in the cache
// folder; a second start finds them there.
void StartupTest::startWithoutRuntimeFolderLocksInTheCacheFolder() {
  QTemporaryDir dir;
  QProcessEnvironment env = ScratchEnvironment(dir);
  env.remove("XDG_RUNTIME_DIR");
  env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
  // A scratch temporary folder makes the final check see only what this test's copies left there.
  env.insert("TMPDIR", dir.filePath("tmp"));
  QDir(dir.path()).mkpath("tmp");
  QProcess first;
  QProcessEnvironment firstEnv = env;
  firstEnv.insert("GEOLARK_QUIT_AFTER_LOAD", "1");
  first.setProcessEnvironment(firstEnv);
  first.start(GEOLARK_PROGRAM, {});
  QVERIFY(first.waitForStarted());
  const QString ours = dir.filePath("cache/Geolark/instance");
  QTRY_VERIFY_WITH_TIMEOUT(QDir(ours).entryList({"PREVINST:*.socket"}, QDir::System).size() == 1,
                           20000);
  // The program created the instance folder itself, owner-only.
  QCOMPARE(ModeOf(ours), mode_t(0700));
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(GEOLARK_PROGRAM, {QStringLiteral(GEOLARK_TEST_DATA "/sample.nav")});
  QVERIFY(second.waitForFinished(20000));
  QCOMPARE(second.exitCode(), 0);
  QVERIFY(first.waitForFinished(30000));
  QVERIFY(first.readAllStandardOutput().startsWith("sample.nav: 12 records in the view"));
  // Nothing of ours in the temporary folder (Qt may keep a runtime folder of its own there).
  QDirIterator shared(dir.filePath("tmp"), {"PREVINST*"}, QDir::AllEntries | QDir::System,
                      QDirIterator::Subdirectories);
  QVERIFY(!shared.hasNext());
}

// The test itself needs no GUI; the program under test runs in the child processes.
QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
