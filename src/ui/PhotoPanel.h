// The photo column: the preview, the photo's EXIF labels, the six photo buttons and the
// thumbnails; it also ties the log grid's photo rows to their photos, and runs the automatic
// mapping pass on its worker thread JvThread1 behind the progress dialog JvProgressDialog1.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "photo/PhotoPlacement.h"
#include "store/DateTime.h"
#include "ui/Dialogs.h"
#include "ui/WorkerThread.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace geolark {

class TFrmMain;
class TThumbnailView;

class TPhotoPanel final : public QObject {
 public:
  TPhotoPanel(TFrmMain& main, QWidget* parent);
  ~TPhotoPanel() override;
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
  TThumbnailView* ImageEnMView1;
  // The photo time options (the [Photos] settings): the camera clock offset in force, typed as
  // [-][D.]HH:MM:SS, the command that takes it from the selected photo and the grid's current
  // record, and the three switches.
  QLineEdit* EditClockOffset;
  QToolButton* ButtonOffsetFromPhoto;
  QCheckBox* CheckCameraZone;
  QCheckBox* CheckInterpolate;
  QCheckBox* CheckAltitudeTime;

  // The filter of the open-picture dialog dlgOpenPic1.
  static QStringList PictureFilters();

  // FormShow: "DateTime:", "Longitude:", "Latitude:".
  void SetLabelCaptions();
  void SetButtonsEnabled(bool enabled);

  // ---- Handlers ----
  void ButtonOpenPhotoClick();
  void ImageEnMView1ImageSelect(int index);
  void ButtonPhotoMappingClick();
  void ButtonSinglePhotoMappingClick();
  void ButtonManualPhotoMappingClick();
  void ButtonDeleteSingleMappingClick();
  void ButtonDeleteAllMappingClick();
  // A click on a grid cell: the photo of a photo row is found among the thumbnails.
  void dbgrd1CellClick();
  // The typed offset: taken and stored when it reads, else an error box and the offset in force
  // shown again.
  void EditClockOffsetDone();
  // "The selected photo was taken at the grid's current point": offset = that record's time -
  // the photo's capture time; says so in a message.
  void ButtonOffsetFromPhotoClick();
  // A switch changed: the option is taken and stored.
  void PhotoOptionToggled();
  // Shows the data module's photo options in the controls.
  void ShowPhotoOptions();

  // The automatic pass (JvThread1): started when the progress dialog shows, on the main thread
  // before and after the worker.
  void JvProgressDialog1Show();
  // Each 200 ms tick: the photos the pass has dealt with; the dialog closes when it has ended.
  ProgressState JvProgressDialog1Progress() const;
  void JvProgressDialog1Cancel();
  void JvThread1Begin();
  void JvThread1Execute();
  void JvThread1FinishAll();
  bool PassRunning() const { return JvThread1.Exists(); }

  // The preview's picture file (empty when none is shown).
  const QString& PreviewFile() const { return previewFile_; }

 private:
  bool LogUsable() const;
  void ShowPreview(const QString& file);
  void ClearLabels();
  // Fills the three labels from the photo's EXIF; answers its capture time (null when none).
  DateTime ShowExifLabels(const QString& file);
  // The labels read again from the photo they show (its tags may have changed).
  void RefreshLabels();
  void RefreshGrid();
  // What the automatic pass did to each photo, in the report box.
  void ShowPassReport();
  // What a single or manual mapping did: in the status bar, and in the report box when the photo
  // was not placed or not tagged.
  void ReportOne(const QString& file, const TPhotoPlacement& placement, bool byHand);
  void StorePhotoOptions();

  TFrmMain& main_;
  QWidget* column_;
  QString previewFile_;
  QString labelsFile_;  // the photo whose EXIF the labels show
  TWorkerThread JvThread1;
  std::vector<std::string> passPhotos_;
  // The outcome of each photo of the pass (written by the worker, read after it ended), and the
  // error that stopped it.
  std::vector<std::optional<TPhotoPlacement>> passResults_;
  QString passError_;
};

}  // namespace geolark
