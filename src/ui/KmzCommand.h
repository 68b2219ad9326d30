// "Convert to KMZ": the Google Earth check, the archive's name, the conversion on a worker
// thread behind its progress dialog, and the archive opened at the end.
#pragma once

#include <QObject>

namespace geolark {

class TFrmMain;

class TKmzCommand final : public QObject {
 public:
  explicit TKmzCommand(TFrmMain& main);
  void ButtonKMZClick();

 private:
  TFrmMain& main_;
};

}  // namespace geolark
