/*
 * Shows the splash picture for the given version in a frameless splash window exactly the
 * picture's size, centred on the primary screen's available area, and paints by drawing that
 * picture at the origin.
 */
#include "ui/FormSplash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/Icons.h"

namespace geolark {

TSplashForm::TSplashForm(const QString& version) : picture_(SplashPicture(version)) {
  setObjectName(QStringLiteral("SplashForm"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(picture_.size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TSplashForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

}  // namespace geolark
