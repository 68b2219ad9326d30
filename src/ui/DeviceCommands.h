// The logger commands of the toolbar: the serial port list, download and purge.
#pragma once

#include <QObject>

namespace geolark {

class TFrmMain;

class TDeviceCommands final : public QObject {
 public:
  explicit TDeviceCommands(TFrmMain& main);

  // Fills ComboBoxComport with this machine's serial port numbers.
  void GetDownloadComport();
  // ComboBoxComport is enabled exactly while the manual choice is checked.
  void CheckBoxEnableManualDownloadClick();
  void ButtonDownloadClick();
  void ButtonDeleteLogClick();

 private:
  TFrmMain& main_;
};

}  // namespace geolark
