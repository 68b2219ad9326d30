#include "ui/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace geolark {

QString DefaultApplicationTitle() {
  const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return file.section('.', 0, 0);
}

TSingleInstance::TSingleInstance(const QString& defaultTitle, const QString& folder)
    : name_(("PREVINST:" + defaultTitle).left(512)) {
  QString dir = folder;
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  QDir().mkpath(dir);
  lockPath_ = dir + '/' + name_ + ".lock";
  socketPath_ = dir + '/' + name_ + ".socket";
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // The lock of a copy that died is taken over (QLockFile checks whether its owner still runs).
  first_ = lock_->tryLock(0);
  if (first_) Listen();
}

bool TSingleInstance::TakeOver(int ms) {
  if (first_) return true;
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
