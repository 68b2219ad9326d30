#include "ui/Charts.h"

#include <QWidget>

#include "ui/mainForm.h"

namespace geolark {

TChartsView::TChartsView(TFrmMain& main, QWidget* parent) : QObject(parent), main_(main) {
  spnlSpeed = new QWidget(parent);
  spnlSpeed->setObjectName(QStringLiteral("spnlSpeed"));
  spnlSpeed->setAccessibleName(QStringLiteral("Speed chart"));
  spnlAltitude = new QWidget(parent);
  spnlAltitude->setObjectName(QStringLiteral("spnlAltitude"));
  spnlAltitude->setAccessibleName(QStringLiteral("Altitude chart"));
  (void)main_;
}

}  // namespace geolark
