// The photo column: the preview, the photo's EXIF labels, the six photo buttons and the
// thumbnails; it also ties the log grid's photo rows to their photos.
#pragma once

#include <QObject>

class QLabel;
class QListWidget;
class QToolButton;
class QWidget;

namespace geolark {

class TFrmMain;

class TPhotoPanel final : public QObject {
 public:
  TPhotoPanel(TFrmMain& main, QWidget* parent);
  QWidget* Column() const { return column_; }

  QLabel* ImageEnView1;
  QWidget* sPanel5;
  QLabel* LabelPhotoDatetime;
  QLabel* LabelLongitude;
  QLabel* LabelLatitude;
  QToolButton* ButtonManualPhotoMapping;
  QToolButton* ButtonSinglePhotoMapping;
  QToolButton* ButtonPhotoMapping;
  QToolButton* ButtonDeleteSingleMapping;
  QToolButton* ButtonDeleteAllMapping;
  QToolButton* ButtonOpenPhoto;
  QListWidget* ImageEnMView1;

  // FormShow: "DateTime:", "Longitude:", "Latitude:".
  void SetLabelCaptions();
  void SetButtonsEnabled(bool enabled);
  // A click on a grid cell: the photo of a photo row is found among the thumbnails.
  void dbgrd1CellClick();

 private:
  TFrmMain& main_;
  QWidget* column_;
};

}  // namespace geolark
