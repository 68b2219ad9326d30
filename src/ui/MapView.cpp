#include "ui/MapView.h"

#include <QVBoxLayout>
#include <QWidget>

#include "ui/mainForm.h"

namespace geolark {

TMapView::TMapView(TFrmMain& main, QWidget* parent) : QObject(parent), main_(main) {
  spnlGoogleMap = new QWidget(parent);
  spnlGoogleMap->setObjectName(QStringLiteral("spnlGoogleMap"));
  spnlGoogleMap->setAccessibleName(QStringLiteral("Map view"));
  EmbeddedWB1 = new QWidget(spnlGoogleMap);
  EmbeddedWB1->setObjectName(QStringLiteral("EmbeddedWB1"));
  EmbeddedWB1->setAccessibleName(QStringLiteral("Map"));
  auto* layout = new QVBoxLayout(spnlGoogleMap);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(EmbeddedWB1);
}

void TMapView::ButtonGMapClick() {
  main_.BringToFront(spnlGoogleMap);
}

}  // namespace geolark
