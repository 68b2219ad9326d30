// The speed and altitude views spnlSpeed and spnlAltitude with their charts.
#pragma once

#include <QObject>

class QWidget;

namespace geolark {

class TFrmMain;

class TChartsView final : public QObject {
 public:
  TChartsView(TFrmMain& main, QWidget* parent);
  QWidget* SpeedPanel() const { return spnlSpeed; }
  QWidget* AltitudePanel() const { return spnlAltitude; }

  QWidget* spnlSpeed;
  QWidget* spnlAltitude;

 private:
  TFrmMain& main_;
};

}  // namespace geolark
