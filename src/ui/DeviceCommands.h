// The logger commands of the toolbar: the serial port list, download and purge.
//
// The device library is loaded when a command first needs it; a missing library, or one without
// its two functions, is reported in the standard error box and the command ends there. The calls
// themselves run on a worker thread behind a modal busy dialog, so the window keeps painting
// while a long download runs; the steps around them keep their order.
#pragma once

#include <QComboBox>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/SerialPorts.h"

namespace geolark {

class TFrmMain;
class TDeviceLibrary;

// The status bar's text for a failed logger command's result, in the user's language.
QString DeviceStatusText(int result);

// ComboBoxComport: tells before its list opens, so that ports plugged in meanwhile are found.
class TPortComboBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> AboutToShowPopup;
  void showPopup() override;
};

class TDeviceCommands final : public QObject {
 public:
  explicit TDeviceCommands(TFrmMain& main);
  ~TDeviceCommands() override;

  // Fills ComboBoxComport with this machine's serial port numbers, ascending, each once; the
  // number selected before stays selected when it is still there, else the lowest is.
  void GetDownloadComport();
  // ComboBoxComport is enabled exactly while the manual choice is checked.
  void CheckBoxEnableManualDownloadClick();
  void ButtonDownloadClick();
  void ButtonDeleteLogClick();

  // The port number handed to the library: 0 while the manual choice is off, else the selected
  // number (0 when nothing is selected).
  int DownloadPortNumber() const;

  // The serial ports of this machine (ListSerialPorts unless changed).
  std::function<std::vector<SerialPortInfo>()> PortSource;
  // Where the device library is looked for (the defaults of TDeviceLibrary unless changed).
  std::vector<std::string> LibraryDirs;
  bool UseLoaderPath = true;

 private:
  // The loaded library, loading it on first use; throws when it cannot be loaded.
  const TDeviceLibrary& Library();
  // Runs `call` on a worker thread behind the busy dialog showing `text`; answers its result.
  // With `cancellable` (a library that offers Cancel) the dialog has Cancel, which asks the
  // library to end the call; the dialog stays until it has ended.
  int RunBusy(const QString& text, const std::function<int()>& call,
              const TDeviceLibrary* cancellable = nullptr);

  TFrmMain& main_;
  std::unique_ptr<TDeviceLibrary> library_;
};

}  // namespace geolark
