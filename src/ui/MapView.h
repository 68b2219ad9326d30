// The map view spnlGoogleMap with its browser EmbeddedWB1, and the "Google Map" command.
#pragma once

#include <QObject>

class QWidget;

namespace geolark {

class TFrmMain;

class TMapView final : public QObject {
 public:
  TMapView(TFrmMain& main, QWidget* parent);
  QWidget* Panel() const { return spnlGoogleMap; }

  QWidget* spnlGoogleMap;
  QWidget* EmbeddedWB1;

  void ButtonGMapClick();

 private:
  TFrmMain& main_;
};

}  // namespace geolark
