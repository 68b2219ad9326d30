/*
 * The photo column of the main window: a preview, a panel of labels, mapping buttons, a
 * clock-offset field and three option switches, and a thumbnail view, all built in the constructor
 * and wired to the handlers below. Selecting a thumbnail shows its preview and EXIF labels and
 * moves the log grid to the record matching the photo's time. The mapping buttons write positions
 * through the data module, then reload the grid and relabel the photo shown. The pass over all
 * photos runs on the worker JvThread1 under a modal progress box: JvThread1Begin locks the log and
 * controls, JvThread1Execute fills passResults_ slot by slot, and JvThread1FinishAll joins,
 * unlocks and keeps the error for ShowPassReport. Options edited here go into dm.PhotoOptions, are
 * saved when a settings storage exists, and are shown again.
 */
#include "ui/PhotoPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "export/ExportTexts.h"
#include "photo/PhotoExif.h"
#include "photo/PhotoFile.h"
#include "photo/PhotoOptions.h"
#include "photo/RawPhoto.h"
#include "photo/XmpSidecar.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"
#include "ui/Dialogs.h"
#include "ui/Icons.h"
#include "ui/LogGrid.h"
#include "ui/PhotoPicture.h"
#include "ui/PhotoReport.h"
#include "ui/ThumbnailView.h"
#include "ui/Translations.h"
#include "ui/mainForm.h"

namespace geolark {

// Builds column_ from top to bottom: the preview at a fixed 200 pixels high, sPanel5 with labels,
// buttons, the offset row and switches, then the thumbnails, which take all the height left. The
// raw preview source is set before any widget is made.
TPhotoPanel::TPhotoPanel(TFrmMain& main, QWidget* parent) : QObject(parent), main_(main) {
  // Raw files are listed and shown by their embedded JPEG preview: the smallest that still fills
  // the preview (300 pixels), which also serves the thumbnails.
  SetRawPreviewSource([](const std::string& path) -> std::optional<std::string> {
    std::string jpeg = RawJpegPreview(path, 300);
    // An empty result means the file gave no embedded preview; nullopt tells the caller there is
    // none.
    if (jpeg.empty()) return std::nullopt;
    return jpeg;
  });
  column_ = new QWidget(parent);
  column_->setObjectName(QStringLiteral("sPanel2"));
  // 302 pixels wide as designed; wider when the window grows.
  column_->setMinimumWidth(302);
  const QString background = QStringLiteral("background-color: rgb(240, 251, 255);");

  ImageEnView1 = new QLabel(column_);
  ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
  ImageEnView1->setAccessibleName(UiText("NamePhotoPreview", "Photo preview"));
  ImageEnView1->setMinimumSize(300, 200);
  // The width expands but the height stays at 200, so the preview box only grows sideways when the
  // column widens; ShowPreview fits pictures to this box.
  ImageEnView1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  ImageEnView1->setFixedHeight(200);
  ImageEnView1->setAlignment(Qt::AlignCenter);
  ImageEnView1->setStyleSheet(background);

  sPanel5 = new QWidget(column_);
  sPanel5->setObjectName(QStringLiteral("sPanel5"));
  // Each label starts with its own name as a placeholder caption; SetLabelCaptions and the photo
  // handlers replace the text later.
  auto label = [this](const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromLatin1(caption), sPanel5);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setTextFormat(Qt::PlainText);  // shows a photo's tags as they are
    MarkKind(l, TextKind::Label);
    return l;
  };
  LabelPhotoDatetime = label("LabelPhotoDatetime", "PhotoDatetime");
  LabelLongitude = label("LabelLongitude", "Longitude");
  LabelLatitude = label("LabelLatitude", "Latitude");
  // Every tool button is 44 by 44 pixels with a 34-pixel icon looked up by its object name; the
  // hint is taken as UTF-8.
  auto button = [this](const char* name, const char* hint) {
    auto* b = new QToolButton(sPanel5);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(44, 44);
    b->setIcon(CommandIcon(name));
    b->setIconSize(QSize(34, 34));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    MarkKind(b, TextKind::Button);
    SetHint(b, QString::fromUtf8(hint));
    return b;
  };
  ButtonManualPhotoMapping =
      button("ButtonManualPhotoMapping", "Photo mapping for certain waypoint");
  ButtonSinglePhotoMapping = button("ButtonSinglePhotoMapping", "Single Photo Auto-mapping");
  ButtonPhotoMapping = button("ButtonPhotoMapping", "Photo Auto mapping");
  ButtonDeleteSingleMapping = button("ButtonDeleteSingleMapping", "Delete single mapping");
  ButtonDeleteAllMapping = button("ButtonDeleteAllMapping", "Delete all mapping");
  ButtonOpenPhoto = button("ButtonOpenPhoto", "Open Photo folder");
  EditClockOffset = new QLineEdit(sPanel5);
  EditClockOffset->setObjectName(QStringLiteral("EditClockOffset"));
  EditClockOffset->setAccessibleName(UiText("NameClockOffset", "Camera clock offset"));
  SetHint(EditClockOffset,
          QStringLiteral("Camera clock offset, added to every photo's time: [-][D.]HH:MM:SS"));
  // A zero offset is shown until ShowPhotoOptions puts in the stored one.
  EditClockOffset->setText(QString::fromStdString(FormatClockOffset(0)));
  EditClockOffset->setMaximumWidth(110);
  ButtonOffsetFromPhoto = new QToolButton(sPanel5);
  ButtonOffsetFromPhoto->setObjectName(QStringLiteral("ButtonOffsetFromPhoto"));
  ButtonOffsetFromPhoto->setText(QStringLiteral("Taken here"));
  ButtonOffsetFromPhoto->setFocusPolicy(Qt::StrongFocus);
  MarkKind(ButtonOffsetFromPhoto, TextKind::Button);
  SetHint(ButtonOffsetFromPhoto,
          QStringLiteral("The selected photo was taken at the grid's current point"));
  // Check boxes of the main window take only their hints from the language file's
  // translations; these captions are our own texts.
  auto check = [this](const char* name, const QString& caption, const char* hint) {
    auto* c = new QCheckBox(caption, sPanel5);
    c->setObjectName(QString::fromLatin1(name));
    MarkKind(c, TextKind::CheckBox);
    SetHint(c, QString::fromLatin1(hint));
    connect(c, &QCheckBox::toggled, this, [this] { PhotoOptionToggled(); });
    return c;
  };
  CheckCameraZone =
      check("CheckCameraZone", UiText("CaptionCameraZone", "Camera time zone"),
            "Match in universal time using the camera's time zone (OffsetTimeOriginal)");
  CheckInterpolate = check("CheckInterpolate", UiText("CaptionInterpolate", "Interpolate"),
                           "Interpolate the position between fixes less than 60 minutes apart");
  CheckAltitudeTime = check("CheckAltitudeTime", UiText("CaptionAltitudeTime", "Altitude and time"),
                            "Also write GPS altitude, date and time (universal time)");
  auto* panelLayout = new QVBoxLayout(sPanel5);
  panelLayout->setContentsMargins(6, 4, 6, 4);
  panelLayout->setSpacing(2);
  panelLayout->addWidget(LabelPhotoDatetime);
  panelLayout->addWidget(LabelLongitude);
  panelLayout->addWidget(LabelLatitude);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(2);
  for (QToolButton* b : {ButtonManualPhotoMapping, ButtonSinglePhotoMapping, ButtonPhotoMapping,
                         ButtonDeleteSingleMapping, ButtonDeleteAllMapping, ButtonOpenPhoto}) {
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  panelLayout->addLayout(buttons);
  auto* offsetRow = new QHBoxLayout();
  offsetRow->setSpacing(4);
  auto* offsetLabel = new QLabel(QStringLiteral("Clock offset:"), sPanel5);
  offsetLabel->setObjectName(QStringLiteral("LabelClockOffset"));
  MarkKind(offsetLabel, TextKind::Label);
  offsetLabel->setBuddy(EditClockOffset);
  offsetRow->addWidget(offsetLabel);
  offsetRow->addWidget(EditClockOffset);
  offsetRow->addWidget(ButtonOffsetFromPhoto);
  offsetRow->addStretch(1);
  panelLayout->addLayout(offsetRow);
  // Two switches a row: the column is narrow.
  auto* checks = new QHBoxLayout();
  checks->setSpacing(4);
  checks->addWidget(CheckCameraZone);
  checks->addWidget(CheckInterpolate);
  checks->addStretch(1);
  panelLayout->addLayout(checks);
  panelLayout->addWidget(CheckAltitudeTime);

  ImageEnMView1 = new TThumbnailView(column_);
  ImageEnMView1->setAccessibleName(UiText("NamePhotos", "Photos"));
  ImageEnMView1->ImageSelect = [this](int index) { ImageEnMView1ImageSelect(index); };
  // A screen reader selects a thumbnail without making it current: once the selection has
  // settled, the selected thumbnail becomes current, which shows it as a click does.
  connect(ImageEnMView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Deferred with a zero timer so it runs after the selection change has been handled. The check
    // skips the call when the selected thumbnail is already current, as after a click, and
    // NoUpdate makes it current without touching the selection.
    QTimer::singleShot(0, this, [this] {
      const int selected = ImageEnMView1->SelectedImage();
      QItemSelectionModel* model = ImageEnMView1->selectionModel();
      if (selected >= 0 && model->currentIndex().row() != selected) {
        model->setCurrentIndex(ImageEnMView1->Model()->index(selected),
                               QItemSelectionModel::NoUpdate);
      }
    });
  });

  connect(ButtonOpenPhoto, &QToolButton::clicked, this, [this] { ButtonOpenPhotoClick(); });
  connect(ButtonPhotoMapping, &QToolButton::clicked, this, [this] { ButtonPhotoMappingClick(); });
  connect(ButtonSinglePhotoMapping, &QToolButton::clicked, this,
          [this] { ButtonSinglePhotoMappingClick(); });
  connect(ButtonManualPhotoMapping, &QToolButton::clicked, this,
          [this] { ButtonManualPhotoMappingClick(); });
  connect(ButtonDeleteSingleMapping, &QToolButton::clicked, this,
          [this] { ButtonDeleteSingleMappingClick(); });
  connect(ButtonDeleteAllMapping, &QToolButton::clicked, this,
          [this] { ButtonDeleteAllMappingClick(); });
  // editingFinished comes on Enter or when focus leaves the field, so the text is parsed only
  // then, never while typing.
  connect(EditClockOffset, &QLineEdit::editingFinished, this, [this] { EditClockOffsetDone(); });
  connect(ButtonOffsetFromPhoto, &QToolButton::clicked, this,
          [this] { ButtonOffsetFromPhotoClick(); });

  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(1, 0, 1, 0);
  layout->setSpacing(0);
  layout->addWidget(ImageEnView1);
  layout->addWidget(sPanel5);
  // Stretch 1 gives the thumbnails all height the preview and the panel leave.
  layout->addWidget(ImageEnMView1, 1);
}

TPhotoPanel::~TPhotoPanel() = default;

void TPhotoPanel::SetLabelCaptions() {
  // Replaces the placeholder captions set in the constructor with translated texts.
  LabelPhotoDatetime->setText(UiText("PhotoDateTimeCaption", "DateTime:"));
  LabelLongitude->setText(UiText("PhotoLongitudeCaption", "Longitude:"));
  LabelLatitude->setText(UiText("PhotoLatitudeCaption", "Latitude:"));
}

void TPhotoPanel::SetButtonsEnabled(bool enabled) {
  // Disabling sPanel5 disables all its children (labels, buttons, offset field, switches) but
  // leaves the preview and the thumbnails as they are.
  sPanel5->setEnabled(enabled);
}

// For each raw extension both the lower- and upper-case pattern is listed: an extension "abc" adds
// " *.abc *.ABC", and the leading space is trimmed when the raw filter is closed.
QStringList TPhotoPanel::PictureFilters() {
  // Raw camera files are listed beside the JPEG files of their folder; a folder of raw files
  // alone is opened through one of them.
  QString raw;
  for (const std::string& extension : RawPhotoExtensions()) {
    const QString e = QString::fromStdString(extension);
    raw += QStringLiteral(" *.") + e + QStringLiteral(" *.") + e.toUpper();
  }
  return {UiText("FilterJpegFile", "Jpeg File") + QStringLiteral(" (*.jpg *.jpeg)"),
          UiText("FilterJpegImageFile", "JPEG Image File") + QStringLiteral(" (*.jpg)"),
          UiText("FilterJpegImageFile", "JPEG Image File") + QStringLiteral(" (*.jpeg)"),
          UiText("FilterRawFile", "Raw camera file") + QStringLiteral(" (") + raw.trimmed() +
              QStringLiteral(")")};
}

namespace {

std::string LocalPath(const QString& path) {
  // The path in the local 8-bit file-name encoding, for the std::string interfaces of the photo
  // code; DisplayPath turns such a path back into a QString.
  return QFile::encodeName(path).toStdString();
}

QString DisplayPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

QString Number(double value) {
  return QString::fromStdString(FloatToText(value));
}

// "E D: 121  M: 30. S: 12.34": the reference, then degrees, minutes and seconds as stored.
QString Coordinate(const std::string& ref, double degrees, double minutes, double seconds) {
  return QString::fromStdString(ref) + QStringLiteral(" D: ") + Number(degrees) +
         QStringLiteral(" ") + QStringLiteral(" M: ") + Number(minutes) + QStringLiteral(".") +
         QStringLiteral(" S: ") + Number(seconds);
}

}  // namespace

// True only with a data module, an active and non-empty log, and a grid still attached to it;
// every command of this panel checks it first.
bool TPhotoPanel::LogUsable() const {
  if (!main_.HasDataModule()) return false;
  const auto& log = main_.Dm().CDSGeolark;
  // A detached grid means a worker holds the log.
  return log.Active() && !log.IsEmpty() && !main_.dbgrd1->Model()->Detached();
}

void TPhotoPanel::ClearLabels() {
  LabelPhotoDatetime->clear();
  LabelLongitude->clear();
  LabelLatitude->clear();
}

void TPhotoPanel::ShowPreview(const QString& file) {
  // The picture fills the preview, enlarged or reduced, its proportions kept; a file that is no
  // JPEG (or one that would cost too much to decode) leaves the preview empty.
  const QSize box = ImageEnView1->size();
  QImage image = ReadPhotoPicture(file, box, false).image;
  if (image.isNull()) {
    ImageEnView1->clear();
    // previewFile_ names the file the preview shows, empty when it shows nothing.
    previewFile_.clear();
    return;
  }
  if (image.size() != image.size().scaled(box, Qt::KeepAspectRatio)) {
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  ImageEnView1->setPixmap(QPixmap::fromImage(image));
  previewFile_ = file;
}

void TPhotoPanel::RefreshGrid() {
  // After the reload the grid is told to show the current record again, so the changes just
  // written appear.
  main_.dbgrd1->Model()->Reload();
  main_.dbgrd1->ShowCurrentRecord();
}

// The dialog opens in the folder of the first thumbnail, else in the start folder. Cancelling
// leaves the thumbnails as they were, but the labels are cleared either way; a picked file
// replaces the thumbnails with its whole folder.
void TPhotoPanel::ButtonOpenPhotoClick() {
  ClearLabels();
  labelsFile_.clear();
  const QString folder = ImageEnMView1->ImageCount() > 0
                             ? QFileInfo(ImageEnMView1->ImageFileName(0)).absolutePath()
                             : main_.StartFolder();
  const QString file = main_.Dialogs().GetOpenFileName(
      &main_, UiText("CaptionOpenPhotoFolder", "Open Photo folder"), folder, PictureFilters());
  if (file.isEmpty()) return;
  ImageEnMView1->Clear();
  ImageEnMView1->FillFromFolder(QFileInfo(file).absolutePath());
  if (const QStringList skipped = ImageEnMView1->SkippedNames(); !skipped.isEmpty()) {
    // Names this program cannot open by are said, not dropped without a word.
    const qsizetype shown = std::min<qsizetype>(skipped.size(), 10);
    main_.Dialogs().ShowMessage(
        &main_, UiText("CaptionOpenPhotoFolder", "Open Photo folder"),
        UiText("MessagePhotoNamesNotUtf8",
               "%1 photo(s) in %2 have names that are not valid UTF-8 and are left out (rename "
               "them to use them):\n%3%4")
            .arg(skipped.size())
            .arg(QFileInfo(file).absolutePath(), skipped.mid(0, shown).join('\n'),
                 skipped.size() > shown ? QStringLiteral("\n...") : QString()));
  }
  if (ImageEnMView1->ImageCount() > 0) {
    // The picked photo is the selected and current thumbnail (thumbnail 0 when it is not
    // listed), shown in the middle of the view.
    const int picked = static_cast<int>(
        ImageEnMView1->Model()->Files().indexOf(QFileInfo(file).absoluteFilePath()));
    ImageEnMView1->SetSelectedImage(std::max(picked, 0));
    ImageEnMView1->CenterSelected();
    ImageEnMView1->setFocus(Qt::OtherFocusReason);
    // The preview shows the picked file even when thumbnail 0 stands in for it. The labels get
    // captions only: no EXIF is read, so labelsFile_ stays empty and RefreshLabels does nothing
    // until a thumbnail is selected.
    ShowPreview(file);
    LabelPhotoDatetime->setText(UiText("PhotoDateTime", "Date Time") + QStringLiteral(": "));
    LabelLongitude->setText(UiText("PhotoLongitude", "Longitude") + QStringLiteral(": "));
    LabelLatitude->setText(UiText("PhotoLatitude", "Latitude") + QStringLiteral(": "));
  }
}

void TPhotoPanel::ImageEnMView1ImageSelect(int index) {
  // Labels and labelsFile_ are reset first; ShowExifLabels sets labelsFile_ again only for a photo
  // with EXIF.
  ClearLabels();
  labelsFile_.clear();
  const QString file = ImageEnMView1->ImageFileName(index);
  if (file.isEmpty()) return;
  ShowPreview(file);
  const DateTime t = ShowExifLabels(file);
  // The log is searched only for a known corrected time, a usable log and no running pass, since
  // the pass's worker holds the log.
  if (t == kNullDateTime || !LogUsable() || PassRunning()) return;
  main_.Dm().FindPictureInDB(t);
  main_.dbgrd1->ShowCurrentRecord();
}

// Returns the corrected time the photo is matched by, or kNullDateTime when the file cannot be
// read or has no EXIF. Without a data module no correction is made and the default TPhotoTime's
// corrected value is returned.
DateTime TPhotoPanel::ShowExifLabels(const QString& file) {
  std::optional<TExifParams> exif;
  try {
    // A raw file's own capture time, with the position its sidecar holds.
    exif = ReadPhotoExifParams(LocalPath(file));
  } catch (const std::exception&) {
    // A photo that went away since the folder was read shows nothing more.
    return kNullDateTime;
  }
  // Here the labels stay as the caller cleared them and labelsFile_ keeps its value.
  if (!exif || !exif->HasExif) return kNullDateTime;
  labelsFile_ = file;
  QString dateTime = UiText("PhotoDateTime", "Date Time") + QStringLiteral(": ") +
                     QString::fromStdString(exif->DateTimeOriginal);
  TPhotoTime time;
  if (main_.HasDataModule()) {
    const TdmGeolark& dm = main_.Dm();
    time = CorrectPhotoTime(dm.ConvertEXIFDateTimeToDateTime(exif->DateTimeOriginal),
                            exif->ZoneOffset, dm.PhotoOptions, dm.Settings.TimeZoneDifferent);
    // The camera's time, and beside it the time the photo is matched by when that differs.
    if (time.camera != kNullDateTime && (time.corrected != time.camera || time.zone)) {
      // Gives e.g. "Date Time: <camera time> (corrected <matched time>)", or "out of range" in
      // place of the time when the correction yields no valid time.
      dateTime += QStringLiteral(" (") + UiText("PhotoCorrectedTime", "corrected") +
                  QStringLiteral(" ") +
                  (time.corrected == kNullDateTime
                       ? UiText("PhotoTimeOutOfRange", "out of range")
                       : QString::fromStdString(FormatNavDateTime(time.corrected))) +
                  QStringLiteral(")");
    }
  }
  LabelPhotoDatetime->setText(dateTime);
  LabelLongitude->setText(UiText("PhotoLongitude", "Longitude") + QStringLiteral(": ") +
                          Coordinate(exif->GPSLongitudeRef, exif->GPSLongitudeDegree,
                                     exif->GPSLongitudeMinutes, exif->GPSLongitudeSeconds));
  LabelLatitude->setText(UiText("PhotoLatitude", "Latitude") + QStringLiteral(": ") +
                         Coordinate(exif->GPSLatitudeRef, exif->GPSLatitudeDegree,
                                    exif->GPSLatitudeMinutes, exif->GPSLatitudeSeconds));
  return time.corrected;
}

// Reads the file again, so the labels show the tags just written and the time under the options in
// force.
void TPhotoPanel::RefreshLabels() {
  // After a mapping the labels show what was written into the photo shown.
  if (labelsFile_.isEmpty()) return;
  const QString file = labelsFile_;
  ClearLabels();
  ShowExifLabels(file);
}

void TPhotoPanel::ButtonPhotoMappingClick() {
  // With no thumbnails the button opens the folder dialog instead of mapping.
  if (ImageEnMView1->ImageCount() == 0) {
    ButtonOpenPhotoClick();
    return;
  }
  if (!LogUsable() || PassRunning()) return;
  TdmGeolark& dm = main_.Dm();
  // Every existing mapping is removed before the pass; if Guard reports a failure nothing else
  // happens.
  if (!main_.Guard([&] { dm.DeleteAllMapping(); })) return;
  main_.BringToFront(main_.spnlGPSData);
  passPhotos_.clear();
  // The pass works on a copy of the file list taken now, in local encoding, so it does not depend
  // on the thumbnail view while running.
  for (const QString& file : ImageEnMView1->Model()->Files())
    passPhotos_.push_back(LocalPath(file));
  const int maximum = static_cast<int>(passPhotos_.size());
  dm.PhotoMappingProgress = 0;
  dm.PhotoMappingActive = true;
  // One empty result slot per photo, made before the worker starts, since the worker writes slot i
  // by index.
  passResults_.assign(passPhotos_.size(), std::nullopt);
  passError_.clear();
  JvProgressDialog1Show();
  // The modal box is given the progress reader and the cancel action; when it returns, the worker
  // is joined, the grid reloaded, the labels refreshed and the report shown, in that order.
  main_.Dialogs().ModalProgress(
      &main_, UiText("ProgressMappingPhotos", "Mapping Photograph..."), maximum,
      [this] { return JvProgressDialog1Progress(); }, [this] { JvProgressDialog1Cancel(); });
  JvThread1FinishAll();
  RefreshGrid();
  RefreshLabels();
  ShowPassReport();
}

void TPhotoPanel::ShowPassReport() {
  // One entry per photo of the pass. Example: five photos, results for the first two, then an
  // error: photo 3 gets the error text and photos 4 and 5 "the pass stopped before this photo";
  // without an error they would read "cancelled".
  std::vector<TPhotoReportEntry> entries;
  entries.reserve(passPhotos_.size());
  bool failureSaid = false;
  for (std::size_t i = 0; i < passPhotos_.size(); ++i) {
    TPhotoReportEntry e;
    e.photo = QFileInfo(DisplayPath(passPhotos_[i])).fileName();
    if (i < passResults_.size() && passResults_[i]) {
      e.placement = *passResults_[i];
    } else if (!passError_.isEmpty() && !failureSaid) {
      // The photo in hand when the pass stopped: the error names it and says why.
      failureSaid = true;
      e.notMapped = UiText("MessagePhotoNotMapped", "not mapped: %1").arg(passError_);
    } else {
      e.notMapped =
          passError_.isEmpty()
              ? UiText("MessagePhotoCancelled",
                       "not mapped: the pass was cancelled before this photo")
              : UiText("MessagePhotoNotReached", "not mapped: the pass stopped before this photo");
    }
    entries.push_back(std::move(e));
  }
  TPhotoReportDialog report(&main_, entries);
  main_.Dialogs().Exec(&report);
}

void TPhotoPanel::ReportOne(const QString& file, const TPhotoPlacement& placement, bool byHand) {
  TPhotoReportEntry e;
  e.photo = QFileInfo(file).fileName();
  e.placement = placement;
  e.byHand = byHand;
  // The status bar always gets the outcome, by file name.
  main_.StatusBar1->showMessage(e.photo + QStringLiteral(": ") + PhotoReportText(e));
  // A photo that did not get its position is said in a box as well.
  if (placement.IsPlaced() && placement.tagged) return;
  TPhotoReportDialog report(&main_, {e});
  main_.Dialogs().Exec(&report);
}

void TPhotoPanel::JvProgressDialog1Show() {
  JvThread1Begin();
  // When the worker cannot start, JvThread1FinishAll at once undoes what JvThread1Begin locked.
  if (!JvThread1.Start([this] { JvThread1Execute(); })) JvThread1FinishAll();
}

ProgressState TPhotoPanel::JvProgressDialog1Progress() const {
  // The bar tells the truth: it follows the pass, not the clock.
  return {static_cast<int>(main_.Dm().PhotoMappingProgress.load()), JvThread1.Ended()};
}

void TPhotoPanel::JvProgressDialog1Cancel() {
  // The pass finishes the photo in hand and stops before the next one.
  main_.Dm().PhotoMappingActive = false;
}

void TPhotoPanel::JvThread1Begin() {
  // Nothing else may use the log or the thumbnails while the worker walks them.
  main_.Dm().CDSGeolark.DisableControls();
  main_.dbgrd1->setEnabled(false);
  main_.SetCommandsEnabled(false);
  ImageEnMView1->setEnabled(false);
}

void TPhotoPanel::JvThread1Execute() {
  // Each slot is written by the worker only; the window reads them after the join.
  main_.Dm().PhotoGPSMapping(passPhotos_, [this](std::size_t i, const TPhotoPlacement& p) {
    // The index i follows passPhotos_; one beyond the slots is dropped.
    if (i < passResults_.size()) passResults_[i] = p;
  });
}

void TPhotoPanel::JvThread1FinishAll() {
  // The join comes first, so the worker is gone before the log and controls are unlocked.
  const QString error = JvThread1.Join();
  passError_ = error;
  TdmGeolark& dm = main_.Dm();
  // Cleared again here so a pass that ended by itself, or failed to start, also counts as not
  // running.
  dm.PhotoMappingActive = false;
  dm.CDSGeolark.EnableControls();
  main_.dbgrd1->setEnabled(true);
  main_.SetCommandsEnabled(true);
  ImageEnMView1->setEnabled(true);
  main_.update();
  // An error is shown in a box of its own, besides the report that names the photo it stopped at.
  if (!error.isEmpty()) main_.Dialogs().ShowError(&main_, error);
}

void TPhotoPanel::ButtonSinglePhotoMappingClick() {
  if (ImageEnMView1->ImageCount() == 0 || !LogUsable() || PassRunning()) return;
  TdmGeolark& dm = main_.Dm();
  // Marked stale so the next map showing makes the page again with the new mapping.
  dm.MapUpToDate = false;
  main_.BringToFront(main_.spnlGPSData);
  const QString file = ImageEnMView1->ImageFileName(ImageEnMView1->SelectedImage());
  TPhotoPlacement placement;
  const bool done = main_.Guard([&] {
    if (!file.isEmpty()) placement = dm.PhotoGPSMappingSingle(LocalPath(file));
  });
  // Grid and labels are refreshed even when Guard failed; the report comes only for a finished
  // mapping of a selected file.
  RefreshGrid();
  RefreshLabels();
  if (done && !file.isEmpty()) ReportOne(file, placement, false);
}

void TPhotoPanel::ButtonManualPhotoMappingClick() {
  if (ImageEnMView1->ImageCount() == 0 || !LogUsable() || PassRunning()) return;
  const QString file = ImageEnMView1->ImageFileName(ImageEnMView1->SelectedImage());
  if (file.isEmpty()) return;
  TPhotoPlacement placement;
  const bool done =
      main_.Guard([&] { placement = main_.Dm().PlacePhotoOnCurrentRecord(LocalPath(file)); });
  RefreshGrid();
  RefreshLabels();
  if (done) ReportOne(file, placement, true);
}

void TPhotoPanel::ButtonDeleteSingleMappingClick() {
  if (!LogUsable() || PassRunning()) return;
  main_.Guard([&] { main_.Dm().DeleteSingleMapping(); });
  RefreshGrid();
}

void TPhotoPanel::ButtonDeleteAllMappingClick() {
  if (!LogUsable() || PassRunning()) return;
  const TMessageTexts& texts = main_.Messages();
  const QString caption = QString::fromStdString(texts.MessageForOperation);
  // Removing every mapping cannot be undone: Enter keeps them. The answer belongs to this log.
  const std::uint64_t asked = main_.LogGeneration();
  if (!main_.Dialogs().Confirm(&main_, caption,
                               QString::fromStdString(texts.MessageForMappingDeletion), false,
                               DefaultAnswer::Cancel) ||
      asked != main_.LogGeneration() || !LogUsable()) {
    return;
  }
  if (!main_.Guard([&] { main_.Dm().DeleteAllMapping(); })) return;
  RefreshGrid();
  main_.Dialogs().ShowMessage(&main_, caption, QString::fromStdString(texts.MessageForCompleted));
}

// From a grid record to its thumbnail: the record's file name is made a full path, and the
// thumbnail is shown only when that file exists and is listed.
void TPhotoPanel::dbgrd1CellClick() {
  if (!LogUsable() || PassRunning()) return;
  const RecordTexts& texts = main_.Dm().CDSGeolark.CurrentTexts();
  if (texts.filename.empty()) return;
  const QString file = DisplayPath(PhotoFullPath(texts));
  if (!QFileInfo::exists(file)) return;
  const int index = static_cast<int>(ImageEnMView1->Model()->Files().indexOf(file));
  if (index < 0) return;
  ImageEnMView1ImageSelect(index);
  ImageEnMView1->SetSelectedImage(index);
  ImageEnMView1->CenterSelected();
}

void TPhotoPanel::ShowPhotoOptions() {
  if (!main_.HasDataModule()) return;
  const TPhotoOptions& options = main_.Dm().PhotoOptions;
  EditClockOffset->setText(QString::fromStdString(FormatClockOffset(options.ClockOffset)));
  for (auto [box, on] : {std::pair{CheckCameraZone, options.CameraZone},
                         std::pair{CheckInterpolate, options.Interpolate},
                         std::pair{CheckAltitudeTime, options.WriteAltitudeTime}}) {
    // QSignalBlocker keeps setChecked from calling PhotoOptionToggled, which would store the
    // options again.
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  }
}

void TPhotoPanel::StorePhotoOptions() {
  TdmGeolark& dm = main_.Dm();
  // Saved only when the data module has a settings storage; the options in memory change either
  // way.
  if (ISettingsStorage* storage = dm.SettingsStorage()) {
    main_.Guard([&] { SavePhotoOptions(*storage, dm.PhotoOptions); });
  }
  // Showing again also rewrites the offset field in the form FormatClockOffset gives.
  ShowPhotoOptions();
  // The labels of the photo shown give the time it is now matched by.
  if (!PassRunning()) RefreshLabels();
}

void TPhotoPanel::EditClockOffsetDone() {
  if (!main_.HasDataModule()) return;
  TdmGeolark& dm = main_.Dm();
  const QString text = EditClockOffset->text().trimmed();
  const auto offset = ParseClockOffset(text.toStdString());
  // Bad text puts the stored offset back in the field before the error is shown.
  if (!offset) {
    ShowPhotoOptions();
    main_.Dialogs().ShowError(
        &main_, UiText("PhotoClockOffsetBad",
                       "The camera clock offset \"%1\" is not of the form [-][D.]HH:MM:SS (for "
                       "instance -00:02:30, or 1.02:00:00 for a day and two hours).")
                    .arg(text));
    return;
  }
  // An unchanged value is only shown again in its normal form, not saved.
  if (*offset == dm.PhotoOptions.ClockOffset) {
    ShowPhotoOptions();
    return;
  }
  dm.PhotoOptions.ClockOffset = *offset;
  StorePhotoOptions();
}

void TPhotoPanel::ButtonOffsetFromPhotoClick() {
  if (ImageEnMView1->ImageCount() == 0 || !LogUsable() || PassRunning()) return;
  const QString file = ImageEnMView1->ImageFileName(ImageEnMView1->SelectedImage());
  if (file.isEmpty()) return;
  TdmGeolark& dm = main_.Dm();
  const QString caption = UiText("PhotoClockOffsetCaption", "Camera clock offset");
  auto text = [](DateTime t) { return QString::fromStdString(FormatNavDateTime(t)); };
  const QString inForce = QString::fromStdString(FormatClockOffset(dm.PhotoOptions.ClockOffset));
  std::optional<TExifParams> exif;
  // Any failure reading the photo ends the command; Guard is taken to report it.
  if (!main_.Guard([&] { exif = ReadExifParams(ReadPhotoFile(LocalPath(file))); })) return;
  const DateTime camera = exif && exif->HasExif
                              ? dm.ConvertEXIFDateTimeToDateTime(exif->DateTimeOriginal)
                              : kNullDateTime;
  const QString name = QFileInfo(file).fileName();
  if (camera == kNullDateTime) {
    main_.Dialogs().ShowMessage(
        &main_, caption,
        UiText("PhotoClockOffsetNoTime", "%1 has no capture time: the offset stays %2.")
            .arg(name, inForce));
    return;
  }
  const DateTime record = dm.CDSGeolark.Current().dateTime;
  // The offset comes from the camera's time and the current record's time; none comes back when
  // they are too far apart, which the message gives as more than 9999 days.
  const auto offset = OffsetFromPair(camera, record);
  if (!offset) {
    main_.Dialogs().ShowMessage(
        &main_, caption,
        UiText("PhotoClockOffsetTooFar",
               "The grid's current point is more than 9999 days from the photo's time: the "
               "offset stays %1.")
            .arg(inForce));
    return;
  }
  dm.PhotoOptions.ClockOffset = *offset;
  StorePhotoOptions();
  QString message = UiText("PhotoClockOffsetSet",
                           "Camera clock offset set to %1: %2, taken at %3 by the camera's clock, "
                           "was taken at %4.")
                        .arg(QString::fromStdString(FormatClockOffset(*offset)), name, text(camera),
                             text(record));
  // The note is added only when the camera-zone switch is on and this photo carries a zone tag
  // that parses, since such photos are matched by their zone.
  if (dm.PhotoOptions.CameraZone && ParseZoneOffset(exif->ZoneOffset)) {
    message += QStringLiteral(" ") +
               UiText("PhotoClockOffsetZone",
                      "Photos with a time zone tag are matched by their zone instead.");
  }
  main_.Dialogs().ShowMessage(&main_, caption, message);
}

void TPhotoPanel::PhotoOptionToggled() {
  if (!main_.HasDataModule()) return;
  TPhotoOptions& options = main_.Dm().PhotoOptions;
  // All three switches are read at once, whichever one toggled, and then stored together.
  options.CameraZone = CheckCameraZone->isChecked();
  options.Interpolate = CheckInterpolate->isChecked();
  options.WriteAltitudeTime = CheckAltitudeTime->isChecked();
  StorePhotoOptions();
}

}  // namespace geolark
