// "Convert to KMZ": the Google Earth check, the archive's name, the conversion on a worker
// thread behind its progress dialog, and the archive opened at the end.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

#include "ui/Dialogs.h"
#include "ui/WorkerThread.h"

class QTimer;

namespace geolark {

class TFrmMain;

// Whether a desktop program is registered for KMZ archives (application/vnd.google-earth.kmz): a
// default or added association in a mimeapps.list, an entry of a mimeinfo.cache, or a desktop
// entry that names the type, in the XDG configuration and data folders.
bool DesktopOpensKmz();

class TKmzCommand final : public QObject {
 public:
  explicit TKmzCommand(TFrmMain& main);
  ~TKmzCommand() override;

  void ButtonKMZClick();

  // Where Google Earth Pro is looked for besides GoogleEarthPath: its install path and the
  // command on PATH. True when one of them (or the stored path) is a file.
  bool GoogleEarthInstalled() const;
  static constexpr const char* kGoogleEarthInstallPath = "/opt/google/earth/pro/googleearth";
  static constexpr const char* kGoogleEarthCommand = "google-earth-pro";

  // Opens the finished archive with the desktop's association for .kmz files (replaced in tests).
  std::function<bool(const QUrl&)> OpenUrl;
  // Whether the desktop has a program for .kmz archives (DesktopOpensKmz unless changed): then
  // nobody is asked where Google Earth is.
  std::function<bool()> KmzHandlerFound;

  // A conversion is under way (its dialog may already be closed by Cancel).
  bool Running() const { return JvThread2.Exists(); }
  // Waits for a running conversion to end and finishes it (the window is closing).
  void WaitForEnd();

  void JvProgressDialog2Show();
  // Each 200 ms tick: the records handled; the dialog closes when the conversion has ended or
  // the user closed it.
  ProgressState JvProgressDialog2Progress() const;
  void JvThread2Execute();
  void JvThread2Finish();

 private:
  TFrmMain& main_;
  TWorkerThread JvThread2;
  QTimer* endWatch_;
  int dialogMaximum_ = 0;
  bool dialogClosed_ = false;
};

}  // namespace geolark
