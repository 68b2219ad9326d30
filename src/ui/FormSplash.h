// The splash window: no border, white, centred, the size of its one picture.
#pragma once

#include <QWidget>

namespace geolark {

class TSplashForm final : public QWidget {
 public:
  explicit TSplashForm(const QString& version);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace geolark
