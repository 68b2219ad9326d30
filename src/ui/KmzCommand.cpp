#include "ui/KmzCommand.h"

#include "ui/mainForm.h"

namespace geolark {

TKmzCommand::TKmzCommand(TFrmMain& main) : QObject(&main), main_(main) {}

void TKmzCommand::ButtonKMZClick() {
  (void)main_;
}

}  // namespace geolark
