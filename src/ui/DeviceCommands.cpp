#include "ui/DeviceCommands.h"

#include <QCheckBox>
#include <QComboBox>

#include "ui/mainForm.h"

namespace geolark {

TDeviceCommands::TDeviceCommands(TFrmMain& main) : QObject(&main), main_(main) {}

void TDeviceCommands::GetDownloadComport() {}

void TDeviceCommands::CheckBoxEnableManualDownloadClick() {
  main_.ComboBoxComport->setEnabled(main_.CheckBoxEnableManualDownload->isChecked());
}

void TDeviceCommands::ButtonDownloadClick() {}

void TDeviceCommands::ButtonDeleteLogClick() {}

}  // namespace geolark
