#include "ui/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>

namespace geolark {

QString DefaultApplicationTitle() {
  const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return file.section('.', 0, 0);
}

namespace {

// Empty when `dir` is a folder itself (not a link), owned by this user, closed to everyone else;
// else why not.
QString WhyNotPrivate(const QString& dir) {
  struct stat st {};
  const QByteArray path = QFile::encodeName(dir);
  if (::lstat(path.constData(), &st) != 0)
    return dir + ": " + QString::fromLocal8Bit(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return dir + " is no folder";
  if (st.st_uid != ::geteuid()) return dir + " belongs to another user";
  if ((st.st_mode & 077) != 0) return dir + " is open to other users";
  return {};
}

}  // namespace

QString PrivateInstanceFolder(const QString& runtimeDir, const QString& cacheDir,
                              QString* problem) {
  QString why;
  if (runtimeDir.isEmpty() || !QDir::isAbsolutePath(runtimeDir)) {
    why = QStringLiteral("no runtime folder (XDG_RUNTIME_DIR)");
  } else {
    why = WhyNotPrivate(runtimeDir);
    if (why.isEmpty()) return runtimeDir;
  }
  if (cacheDir.isEmpty() || !QDir::isAbsolutePath(cacheDir)) {
    if (problem) *problem = why + "; no cache folder";
    return {};
  }
  const QString ours = cacheDir + QStringLiteral("/Geolark");
  const QString folder = ours + QStringLiteral("/instance");
  QDir().mkpath(ours);
  const QByteArray path = QFile::encodeName(folder);
  ::mkdir(path.constData(), 0700);
  // A folder of ours (not a link) with wider rights than it should have is narrowed; one of
  // another user, or a link, is left alone and refused.
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 077) != 0) {
    ::chmod(path.constData(), 0700);
  }
  const QString whyNot = WhyNotPrivate(folder);
  if (whyNot.isEmpty()) return folder;
  if (problem) *problem = why + "; " + whyNot;
  return {};
}

QString PrivateInstanceFolder(QString* problem) {
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
    const QString home = qEnvironmentVariable("HOME");
    cache = home.isEmpty() ? QString() : home + QStringLiteral("/.cache");
  }
  return PrivateInstanceFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), cache, problem);
}

TSingleInstance::TSingleInstance(const QString& defaultTitle, const QString& folder)
    : name_(("PREVINST:" + defaultTitle).left(512)) {
  const QString dir = folder.isEmpty() ? PrivateInstanceFolder(&problem_) : folder;
  if (dir.isEmpty()) {
    // No place where another user cannot take the names first: run on without a lock.
    first_ = true;
    return;
  }
  lockPath_ = dir + '/' + name_ + ".lock";
  socketPath_ = dir + '/' + name_ + ".socket";
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // The lock of a copy that died is taken over (QLockFile checks whether its owner still runs).
  first_ = lock_->tryLock(0);
  if (first_) Listen();
}

bool TSingleInstance::TakeOver(int ms) {
  if (first_) return true;
  if (!lock_) return false;
  first_ = lock_->tryLock(ms);
  if (first_) Listen();
  return first_;
}

void TSingleInstance::Listen() {
  QLocalServer::removeServer(socketPath_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
  server_->listen(socketPath_);
}

TSingleInstance::~TSingleInstance() {
  Release();
}

void TSingleInstance::Release() {
  if (server_) {
    server_->close();
    server_.reset();
  }
  if (lock_ && first_) lock_->unlock();
  lock_.reset();
}

bool TSingleInstance::ActivateRunningInstance(const QString& file) const {
  if (socketPath_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(2000)) return false;
  QByteArray message = "activate\n";
  if (!file.isEmpty()) {
    // Percent-encoded, so that a name holding a line break stays one request.
    message += "open " + QFileInfo(file).absoluteFilePath().toUtf8().toPercentEncoding() + '\n';
  }
  socket.write(message);
  socket.flush();
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return true;
}

void TSingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // The second start writes its lines and hangs up at once: read what is there on every
    // arrival and once more when the line closes.
    auto readLines = [this, socket] {
      while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(65536).trimmed();
        // Handled from the event loop, not inside this reader: a handler that shows a modal box
        // runs events, among them the deletion of this socket once the second start hangs up.
        if (line == "activate") {
          QMetaObject::invokeMethod(
              this, [this] { emit ActivateRequested(); }, Qt::QueuedConnection);
        } else if (line.startsWith("open ")) {
          const QString file = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5)));
          QMetaObject::invokeMethod(
              this, [this, file] { emit OpenRequested(file); }, Qt::QueuedConnection);
        }
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, readLines);
    connect(socket, &QLocalSocket::disconnected, this, [socket, readLines] {
      readLines();
      socket->deleteLater();
    });
    readLines();
  }
}

}  // namespace geolark
