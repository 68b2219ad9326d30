// One running copy per user and program name: a lock file named "PREVINST:" + the program's
// default title in the user's runtime folder, and a local socket beside it through which a second
// start asks the first to come forward (and to open the log it was given).
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace geolark {

class TSingleInstance final : public QObject {
  Q_OBJECT

 public:
  // `defaultTitle`: the program file's name without its folder, cut before its first ".".
  explicit TSingleInstance(const QString& defaultTitle, const QString& folder = {});
  ~TSingleInstance() override;

  // True when this process holds the lock: it is the first instance and now listens.
  bool InstanceIsFirst() const { return first_; }
  QString InstanceMutexName() const { return name_; }

  // Second instance: asks the first to come forward and to open `file` (when not empty).
  // False when no running instance answered.
  bool ActivateRunningInstance(const QString& file) const;

  // Second instance whose running copy did not answer: waits up to `ms` for the lock (the copy
  // may be ending, or may have died) and becomes the first when it gets it.
  bool TakeOver(int ms);
  // Where the lock lives (for messages).
  QString LockPath() const { return lockPath_; }

  // Gives the lock up (at the end, before the data module goes).
  void Release();

 signals:
  void ActivateRequested();
  void OpenRequested(const QString& file);

 private:
  void OnConnection();
  void Listen();

  QString name_;
  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  bool first_ = false;
};

// The default title of this program: its file name without folder, cut before the first ".".
QString DefaultApplicationTitle();

}  // namespace geolark
