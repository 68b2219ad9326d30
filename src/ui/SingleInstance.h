// One running copy per user and program name: a lock file named "PREVINST:" + the program's
// default title in the user's private runtime folder, and a local socket beside it through which
// a second start asks the first to come forward (and to open the log it was given). Without a
// private runtime folder they go into a private folder of ours in the user's cache folder; never
// into a folder that others can write (another user could take the names first).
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
  // `folder`: where the lock and socket go (PrivateInstanceFolder() when empty). Without a
  // usable folder no lock is taken: this process counts as the first and Problem() says why.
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
  // Why no lock could be taken (no private folder); empty when there is one.
  QString Problem() const { return problem_; }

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
  QString problem_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  bool first_ = false;
};

// The default title of this program: its file name without folder, cut before the first ".".
QString DefaultApplicationTitle();

// The folder for the lock and socket: `runtimeDir` when it is a folder (not a link) of this user
// that no one else may enter, else `cacheDir` + "/Geolark/instance", created 0700 and checked the
// same way (a folder of ours with wider rights is narrowed to 0700). Empty, with `problem` set,
// when neither is usable.
QString PrivateInstanceFolder(const QString& runtimeDir, const QString& cacheDir,
                              QString* problem = nullptr);
// The same for this process: XDG_RUNTIME_DIR, and the user's cache folder ($XDG_CACHE_HOME or
// ~/.cache).
QString PrivateInstanceFolder(QString* problem = nullptr);

}  // namespace geolark
