#include "ui/mainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <new>

#include "store/DataModuleGeolark.h"
#include "ui/Accessibility.h"
#include "ui/Charts.h"
#include "ui/DeviceCommands.h"
#include "ui/Dialogs.h"
#include "ui/FilterBar.h"
#include "ui/FormDownloadParams.h"
#include "ui/Icons.h"
#include "ui/JourneyTree.h"
#include "ui/KmzCommand.h"
#include "ui/LogGrid.h"
#include "ui/MapView.h"
#include "ui/PhotoPanel.h"
#include "ui/SummaryView.h"
#include "ui/Translations.h"

namespace geolark {

QString VersionText() {
  return QStringLiteral(GEOLARK_VERSION);
}

namespace {

QToolButton* MakeToolButton(QWidget* parent, const char* name, const char* hint, int size) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(size, size);
  b->setIcon(CommandIcon(name));
  b->setIconSize(QSize(size - 12, size - 12));
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setFocusPolicy(Qt::StrongFocus);
  MarkKind(b, TextKind::Button);
  SetHint(b, QString::fromUtf8(hint));
  return b;
}

QWidget* ViewPanel(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setAccessibleName(accessibleName);
  return w;
}

}  // namespace

TFrmMain::TFrmMain(IDialogs& dialogs) : dialogs_(dialogs) {
  InstallAccessibility();
  // Our own texts (and Qt's) are in the user's language from the first control on; the designed
  // captions and hints and the designed messages follow when the window is shown.
  {
    TLanguageFile file;
    if (LoadLanguageFile(file)) LoadQtCatalogue(QLocale::system());
    SetUiTexts(file);
  }
  // FormCreate: the working folder, and one text form for numbers and dates whatever the
  // user's regional settings ("." decimals, yyyy/MM/dd dates, ":" times).
  startFolder_ = QDir::currentPath();
  while (startFolder_.size() > 1 && startFolder_.endsWith('/')) startFolder_.chop(1);
  QLocale::setDefault(QLocale::c());

  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("VIR Eduz Oruder Application Software"));
  // The window opens at 1012 x 716 and may be resized; the tree, the view area and the photo
  // column share what it gains.
  resize(kDesignedSize);
  setAcceptDrops(true);  // a log or track dropped onto the window opens
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
  setPalette(grey);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("sPanel1"));
  setCentralWidget(central);
  auto* outer = new QHBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The photo column stands beside the rest behind a splitter of its own.
  SplitterPhotos = new QSplitter(Qt::Horizontal, central);
  SplitterPhotos->setObjectName(QStringLiteral("SplitterPhotos"));
  SplitterPhotos->setChildrenCollapsible(false);
  SplitterPhotos->setHandleWidth(4);
  outer->addWidget(SplitterPhotos);
  auto* leftPart = new QWidget(SplitterPhotos);
  leftPart->setObjectName(QStringLiteral("sPanel8"));
  auto* left = new QVBoxLayout(leftPart);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  SplitterPhotos->addWidget(leftPart);

  BuildToolbar();
  left->addWidget(sPanel3);
  FilterBar = new TFilterBar(leftPart);
  left->addWidget(FilterBar);

  Splitter1 = new QSplitter(Qt::Horizontal, leftPart);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  Tree = new TJourneyTreeView(Splitter1);
  sPanel7 = new QWidget(Splitter1);
  sPanel7->setObjectName(QStringLiteral("sPanel7"));
  Splitter1->addWidget(Tree);
  Splitter1->addWidget(sPanel7);
  Splitter1->setSizes({240, 470});
  // Of what the window gains, the view area takes most; the tree some.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 3);
  left->addWidget(Splitter1, 1);

  auto* viewArea = new QVBoxLayout(sPanel7);
  viewArea->setContentsMargins(0, 0, 0, 0);
  viewArea->setSpacing(0);
  sGauge1 = new QProgressBar(sPanel7);
  sGauge1->setObjectName(QStringLiteral("sGauge1"));
  sGauge1->setAccessibleName(UiText("NameProgress", "Progress of the map page"));
  sGauge1->setFixedHeight(16);
  sGauge1->setRange(0, 100);
  sGauge1->setValue(0);
  sGauge1->setFormat(QStringLiteral("%p%"));
  sGauge1->setAlignment(Qt::AlignCenter);
  viewArea->addWidget(sGauge1);
  Views = new QStackedWidget(sPanel7);
  Views->setObjectName(QStringLiteral("Views"));
  viewArea->addWidget(Views, 1);

  spnlGPSData = ViewPanel(Views, "spnlGPSData", UiText("NameGpsDataView", "GPS data view"));
  dbgrd1 = new TLogGrid(spnlGPSData);
  auto* gridLayout = new QVBoxLayout(spnlGPSData);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(dbgrd1);
  Views->addWidget(spnlGPSData);
  Map = new TMapView(*this, Views);
  BrowserToBlank = [this] { Map->ShowBlank(); };
  Views->addWidget(Map->Panel());
  Charts = new TChartsView(*this, Views);
  Views->addWidget(Charts->SpeedPanel());
  Views->addWidget(Charts->AltitudePanel());
  Summary = new TSummaryView(Views, *FilterBar);
  Views->addWidget(Summary);

  Photos = new TPhotoPanel(*this, SplitterPhotos);
  SplitterPhotos->addWidget(Photos->Column());
  SplitterPhotos->setStretchFactor(0, 5);
  SplitterPhotos->setStretchFactor(1, 1);
  SplitterPhotos->setSizes({kDesignedSize.width() - kPhotoColumnWidth, kPhotoColumnWidth});

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(19);
  StatusBar1->setSizeGripEnabled(false);
  setStatusBar(StatusBar1);

  Device = new TDeviceCommands(*this);
  Kmz = new TKmzCommand(*this);

  // Wiring of the commands to their handlers.
  connect(ButtonOpenFile, &QToolButton::clicked, this, [this] { ButtonOpenFileClick(); });
  connect(ButtonSaveFile, &QToolButton::clicked, this, [this] { ButtonSaveFileClick(); });
  connect(ButtonPOI, &QToolButton::clicked, this, [this] { FilterBar->ButtonPOIClick(); });
  connect(ButtonGPSData, &QToolButton::clicked, this, [this] { ButtonGPSDataClick(); });
  connect(ButtonSpeed, &QToolButton::clicked, this, [this] { ButtonSpeedClick(); });
  connect(ButtonAltitude, &QToolButton::clicked, this, [this] { ButtonAltitudeClick(); });
  connect(ButtonSummary, &QToolButton::clicked, this, [this] { ButtonSummaryClick(); });
  connect(ButtonGMap, &QToolButton::clicked, this, [this] {
    Map->ButtonGMapClick();
    HideOffscreenWindows();
  });
  connect(ButtonKMZ, &QToolButton::clicked, this, [this] { Kmz->ButtonKMZClick(); });
  connect(ButtonDownload, &QToolButton::clicked, this, [this] { Device->ButtonDownloadClick(); });
  connect(ButtonDeleteLog, &QToolButton::clicked, this, [this] { Device->ButtonDeleteLogClick(); });
  // A check box ticked by a screen reader is toggled without a click.
  connect(CheckBoxEnableManualDownload, &QCheckBox::toggled, this,
          [this] { Device->CheckBoxEnableManualDownloadClick(); });

  FilterBar->SelectionApplied = [this](bool refreshSummary) {
    if (refreshSummary) Summary->ShowParameters(*dm_);
  };
  Tree->SelectionApplied = [this] {
    FilterBar->ShowFilterPicture(0);
    ShowParameters();
    dm_->MapUpToDate = false;
    BringToFront(spnlGPSData);
  };
  Tree->Failed = [this](const QString& message) {
    FilterBar->ShowFilterPicture(0);
    dialogs_.ShowError(this, message);
  };
  dbgrd1->ConfirmDelete = [this] {
    // The deletion cannot be undone: Enter keeps the record. The answer belongs to this log.
    const std::uint64_t asked = logGeneration_;
    return dialogs_.Confirm(this, QApplication::applicationDisplayName(),
                            UiText("MessageDeleteRecord", "Delete record?"), false,
                            DefaultAnswer::Cancel) &&
           asked == logGeneration_;
  };
  dbgrd1->RecordDeleted = [this] {
    dm_->MapUpToDate = false;
    UpdateModified();
  };
  dbgrd1->CellClicked = [this] { Photos->dbgrd1CellClick(); };

  setTabOrder(ButtonSummary, FilterBar->DatePickerStart);

  // Every command starts with a clear status bar: what it says afterwards is that command's.
  for (QToolButton* b : findChildren<QToolButton*>()) {
    connect(b, &QToolButton::pressed, StatusBar1, &QStatusBar::clearMessage);
  }
  // Whatever changes the log redraws the grid: the title follows.
  connect(dbgrd1->model(), &QAbstractItemModel::modelReset, this, [this] { UpdateModified(); });

  handOverTimer_ = new QTimer(this);
  handOverTimer_->setInterval(100);
  connect(handOverTimer_, &QTimer::timeout, this, [this] { OpenPendingHandOver(); });
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::BuildToolbar() {
  sPanel3 = new QWidget(centralWidget());
  sPanel3->setObjectName(QStringLiteral("sPanel3"));
  sPanel3->setFixedHeight(64);
  auto* row = new QHBoxLayout(sPanel3);
  row->setContentsMargins(4, 6, 4, 6);
  row->setSpacing(1);
  Image2 = new QLabel(sPanel3);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(SmallPicture("logger", 28));
  MarkKind(Image2, TextKind::Image);
  MarkDecorative(Image2);
  row->addWidget(Image2);
  CheckBoxEnableManualDownload = new QCheckBox(sPanel3);
  CheckBoxEnableManualDownload->setObjectName(QStringLiteral("CheckBoxEnableManualDownload"));
  MarkKind(CheckBoxEnableManualDownload, TextKind::CheckBox);
  SetHint(CheckBoxEnableManualDownload, QStringLiteral("Enable Manual download"));
  row->addWidget(CheckBoxEnableManualDownload);
  ComboBoxComport = new TPortComboBox(sPanel3);
  ComboBoxComport->setObjectName(QStringLiteral("ComboBoxComport"));
  ComboBoxComport->setEnabled(false);
  ComboBoxComport->setFixedWidth(54);
  MarkKind(ComboBoxComport, TextKind::ComboBox);
  SetHint(ComboBoxComport, QStringLiteral("Setting Com Port"));
  row->addWidget(ComboBoxComport);
  row->addSpacing(4);
  struct B {
    QToolButton** target;
    const char* name;
    const char* hint;
  };
  const B buttons[] = {
      {&ButtonDownload, "ButtonDownload", "Download"},
      {&ButtonDeleteLog, "ButtonDeleteLog", "Delete Log"},
      {&ButtonOpenFile, "ButtonOpenFile", "Open file"},
      {&ButtonSaveFile, "ButtonSaveFile", "Save file"},
      {&ButtonPOI, "ButtonPOI", "POI"},
      {&ButtonKMZ, "ButtonKMZ", "Convert to KMZ"},
      {&ButtonGPSData, "ButtonGPSData", "GPS Data"},
      {&ButtonGMap, "ButtonGMap", "Google Map"},
      {&ButtonSpeed, "ButtonSpeed", "Speed"},
      {&ButtonAltitude, "ButtonAltitude", "Altitude"},
      {&ButtonSummary, "ButtonSummary", "Summary"},
  };
  for (const B& b : buttons) {
    *b.target = MakeToolButton(sPanel3, b.name, b.hint, 52);
    row->addWidget(*b.target);
  }
  row->addStretch(1);
}

void TFrmMain::SetDataModule(TdmGeolark* dm) {
  dm_ = dm;
  FilterBar->SetDataModule(dm);
  Tree->SetDataModule(dm);
  dbgrd1->SetDataModule(dm);
  Photos->ShowPhotoOptions();
}

void TFrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TFrmMain::FormShow() {
  FilterBar->SetDatesToday();
  FilterBar->ShowFilterPicture(0);
  if (dm_) {
    FilterBar->ComboBoxTimeZone->setCurrentIndex(
        FilterBar->ComboBoxTimeZone->findText(QString::number(dm_->Settings.TimeZoneDifferent)));
    if (parameters_) {
      parameters_->SelectSettings(dm_->Settings.DayLightSavingTime, dm_->Settings.MesureUnit);
    }
  }
  Photos->SetLabelCaptions();
  // The title is the application title and the version, nothing appended (main() sets no
  // display name, which the window system would add after it); "[*]" shows as "*" while the log
  // holds unsaved changes.
  setWindowTitle(QStringLiteral("[*]") + QApplication::applicationName() + ' ' + VersionText());
  RestoreWindowLayout();
  Device->GetDownloadComport();
  MakeLabelsPlainText(this);
  LoadTranslations();
  BringToFront(spnlGPSData);
}

namespace {

// Our own settings of the window: its size and the splitters' positions ("w,h"; "a,b").
constexpr std::string_view kWindowSizeSetting = "WindowSize";
constexpr std::string_view kSplitterSetting = "SplitterSizes";
constexpr std::string_view kPhotoSplitterSetting = "PhotoSplitterSizes";

QList<int> ParseSizes(const std::optional<std::string>& text) {
  QList<int> out;
  if (!text) return out;
  for (const QString& part : QString::fromStdString(*text).split(',')) {
    bool ok = false;
    const int v = part.trimmed().toInt(&ok);
    if (!ok || v <= 0 || v > 100000) return {};
    out << v;
  }
  return out;
}

std::string SizesText(const QList<int>& sizes) {
  QStringList parts;
  for (const int v : sizes) parts << QString::number(v);
  return parts.join(',').toStdString();
}

}  // namespace

void TFrmMain::RestoreWindowLayout() {
  ISettingsStorage* storage = dm_ ? dm_->SettingsStorage() : nullptr;
  if (!storage) return;
  try {
    const QList<int> size = ParseSizes(storage->ReadString(kWindowSizeSetting));
    if (size.size() == 2) resize(size[0], size[1]);
    const QList<int> tree = ParseSizes(storage->ReadString(kSplitterSetting));
    if (tree.size() == 2) Splitter1->setSizes(tree);
    const QList<int> photos = ParseSizes(storage->ReadString(kPhotoSplitterSetting));
    if (photos.size() == 2) SplitterPhotos->setSizes(photos);
  } catch (const std::exception&) {
    // A stored value of another type: the window keeps its designed layout.
  }
}

void TFrmMain::SaveWindowLayout() {
  ISettingsStorage* storage = dm_ ? dm_->SettingsStorage() : nullptr;
  if (!storage || !shown_) return;
  try {
    storage->WriteString(kWindowSizeSetting, SizesText({width(), height()}));
    storage->WriteString(kSplitterSetting, SizesText(Splitter1->sizes()));
    storage->WriteString(kPhotoSplitterSetting, SizesText(SplitterPhotos->sizes()));
  } catch (const std::exception&) {
    // Settings that cannot be written: the next start opens at the designed layout.
  }
}

void TFrmMain::HideOffscreenWindows() {
  // The web view draws through a window of its own that is never shown ("Offscreen"); as a
  // top-level window it would stand in a screen reader's window list. Marked as a popup it is
  // left out of that list; it stays unmapped either way.
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() && window->title() == QLatin1String("Offscreen") &&
        window->type() != Qt::Popup) {
      window->setFlags(window->flags() | Qt::Popup);
    }
  }
}

void TFrmMain::LoadTranslations() {
  TLanguageFile file;
  if (LoadLanguageFile(file)) ApplyTranslations(this, file);
  SetUiTexts(file);
  messages_ = TMessageTexts();
  messages_.ReadFrom(file);
  if (dm_) dm_->ModeNames = messages_.ModeNames;
}

bool TFrmMain::Guard(const std::function<void()>& command) {
  QString message;
  try {
    command();
    return true;
  } catch (const std::bad_alloc&) {
    message = UiText("MessageOutOfMemory", "Not enough memory for this command.");
  } catch (const std::exception& e) {
    message = ErrorText(e);
  }
  QApplication::restoreOverrideCursor();
  dialogs_.ShowError(this, message);
  return false;
}

void TFrmMain::ButtonOpenFileClick() {
  const QString file = dialogs_.GetOpenFileName(this, UiText("CaptionOpenLog", "Open"),
                                                startFolder_, OpenFileFilters());
  if (file.isEmpty()) return;
  OpenLog(file, true);
}

bool TFrmMain::ModalOpen() const {
  return dialogs_.OpenCount() > 0 || QApplication::activeModalWidget() != nullptr;
}

bool TFrmMain::CommandRunning() const {
  // The toolbar is disabled while any command that holds the log runs.
  return Kmz->Running() || Photos->PassRunning() || !sPanel3->isEnabled();
}

bool TFrmMain::OpenHandedOver(const QString& fileName) {
  // A later hand-over takes the place of one that still waits: only the last one opens.
  pendingHandOver_ = fileName;
  if (openingHandOver_ || ModalOpen() || CommandRunning()) {
    StatusBar1->showMessage(UiText("MessageHandOverWaits", "%1 will open when the window is free.")
                                .arg(QFileInfo(fileName).fileName()));
    handOverTimer_->start();
    return false;
  }
  OpenPendingHandOver();
  return true;
}

void TFrmMain::OpenPendingHandOver() {
  if (pendingHandOver_.isEmpty()) {
    handOverTimer_->stop();
    return;
  }
  if (openingHandOver_ || ModalOpen() || CommandRunning()) return;
  handOverTimer_->stop();
  const QString file = pendingHandOver_;
  pendingHandOver_.clear();
  StatusBar1->clearMessage();
  openingHandOver_ = true;
  OpenLog(file, true);
  openingHandOver_ = false;
  // Those that came while this one was being opened: the last of them opens next.
  if (!pendingHandOver_.isEmpty()) handOverTimer_->start();
}

bool TFrmMain::OpenLog(const QString& fileName, bool completionMessage) {
  if (!dm_) return false;
  // Read first: a file that is not a log, or cannot be read, leaves the log shown as it is and
  // asks nothing.
  LogData read;
  TLoadReport report;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!Guard([&] { read = dm_->ReadLog(fileName.toStdString(), true, report); })) return false;
  QApplication::restoreOverrideCursor();
  if (!MayDropChanges()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok =
      Guard([&] { ShowLoadedLog(std::move(read), std::move(report), fileName, false); });
  if (!ok) return false;
  QApplication::restoreOverrideCursor();
  if (completionMessage) {
    QString text = QString::fromStdString(messages_.MessageForCompleted);
    // Points of a track file that made no record are told with the completion.
    if (dm_->LoadReport.skipped > 0) {
      text += QStringLiteral("\n\n") + UiText(dm_->LoadReport.Skipped());
    }
    dialogs_.ShowMessage(this, QString::fromStdString(messages_.MessageForOperation), text);
  }
  return true;
}

QStringList TFrmMain::OpenFileFilters() {
  return {UiText("FilterTracks", "Tracks") +
              QStringLiteral(" (*.nav *.gpx *.kml *.nmea *.nme *.log *.tcx)"),
          QStringLiteral("nav (*.nav)"),
          QStringLiteral("GPX (*.gpx)"),
          QStringLiteral("KML (*.kml)"),
          QStringLiteral("NMEA (*.nmea *.nme *.log)"),
          QStringLiteral("TCX (*.tcx)"),
          UiText("FilterAllFiles", "All files") + QStringLiteral(" (*)")};
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() == 1 && urls.first().isLocalFile()) event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  // A dropped file opens as a handed-over one does; the drop itself returns at once.
  const QString file = urls.first().toLocalFile();
  QTimer::singleShot(0, this, [this, file] { OpenDropped(file); });
}

bool TFrmMain::OpenDropped(const QString& fileName) {
  return OpenHandedOver(fileName);
}

void TFrmMain::ShowLoadedLog(LogData log, TLoadReport report, const QString& fileName,
                             bool downloaded) {
  dm_->CDSGeolark.Close();
  dm_->LoadData(std::move(log));
  dm_->LoadReport = std::move(report);
  logFileName_ = fileName;
  logDownloaded_ = downloaded;
  ++logGeneration_;
  // The dates of the filter bar come from the new view only.
  dm_->FilterStart = 0;
  dm_->FilterEnd = 0;
  dm_->FilterType = kFilterAll;
  dm_->RangeFilterActive = false;
  dm_->LogFiltering();
  dm_->MapUpToDate = false;
  Map->MappedNodeIndex = -1;  // a new log: no page shown belongs to it
  FilterBar->ShowFilterPicture(0);
  Tree->CreateDBTree();
  // A log of one record or none selects no node: its summary and dates are shown here.
  if (dm_->FilterStart == 0 && dm_->FilterEnd == 0) FilterBar->SetDatesToday();
  ShowParameters();
  dbgrd1->ShowCurrentRecord();
  UpdateModified();
}

bool TFrmMain::MayDropChanges() {
  if (!dm_ || !dm_->CDSGeolark.Active() || !dm_->CDSGeolark.Modified()) return true;
  const QString name =
      logFileName_.isEmpty() ? UiText("TheLog", "the log") : QFileInfo(logFileName_).fileName();
  switch (dialogs_.AskSaveChanges(this, QApplication::applicationDisplayName(),
                                  UiText("MessageSaveChanges", "Save changes to %1?").arg(name))) {
    case SaveAnswer::Save:
      return SaveLogAs();
    case SaveAnswer::Discard:
      return true;
    case SaveAnswer::Cancel:
      break;
  }
  return false;
}

bool TFrmMain::SaveLogAs() {
  // A downloaded log is suggested under another name: the next download replaces gps_log.nav.
  const QString folder = lastSaveFolder_.isEmpty() ? startFolder_ : lastSaveFolder_;
  const QString suggested = logFileName_.isEmpty() || logDownloaded_
                                ? folder + QStringLiteral("/gpsdata.nav")
                                : logFileName_;
  QString file = dialogs_.GetSaveFileName(this, UiText("CaptionSaveLog", "Save"), suggested,
                                          {QStringLiteral("nav (*.nav)")}, nullptr, true);
  if (file.isEmpty()) return false;
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".nav");
  const bool ok = Guard([&] { dm_->SaveLogAsNav(QFile::encodeName(file).toStdString()); });
  if (ok) lastSaveFolder_ = QFileInfo(file).absolutePath();
  UpdateModified();
  return ok;
}

void TFrmMain::UpdateModified() {
  setWindowModified(dm_ && dm_->CDSGeolark.Active() && dm_->CDSGeolark.Modified());
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (ModalOpen() || Photos->PassRunning() || !MayDropChanges()) {
    event->ignore();
    return;
  }
  SaveWindowLayout();
  QMainWindow::closeEvent(event);
}

void TFrmMain::ButtonSaveFileClick() {
  if (!dm_ || !dm_->CDSGeolark.Active() || dm_->CDSGeolark.IsEmpty()) return;
  const QStringList filters = {"nav (*.nav)", "csv (*.csv)", "gpx (*.gpx)", "nmea (*.nmea)",
                               "kml (*.kml)"};
  const QString folder = lastSaveFolder_.isEmpty() ? startFolder_ : lastSaveFolder_;
  int index = saveFilterIndex_;
  const QString file =
      dialogs_.GetSaveFileName(this, UiText("CaptionSaveLog", "Save"),
                               folder + QStringLiteral("/gpsdata"), filters, &index, true);
  if (file.isEmpty()) return;
  if (index >= 1 && index <= 5) saveFilterIndex_ = index;
  lastSaveFolder_ = QFileInfo(file).absolutePath();
  Guard([&] { dm_->ExportToFile(index, file.toStdString()); });
  dbgrd1->ShowCurrentRecord();
  UpdateModified();
}

void TFrmMain::ShowParameters() {
  Summary->ShowParameters(*dm_);
}

void TFrmMain::BringToFront(QWidget* panel) {
  Views->setCurrentWidget(panel);
}

QWidget* TFrmMain::FrontView() const {
  return Views->currentWidget();
}

void TFrmMain::ButtonGPSDataClick() {
  BringToFront(spnlGPSData);
}
void TFrmMain::ButtonSpeedClick() {
  BringToFront(Charts->SpeedPanel());
}
void TFrmMain::ButtonAltitudeClick() {
  BringToFront(Charts->AltitudePanel());
}
void TFrmMain::ButtonSummaryClick() {
  BringToFront(Summary);
}

void TFrmMain::SetCommandsEnabled(bool enabled) {
  Tree->TreeView1->setEnabled(enabled);
  sPanel3->setEnabled(enabled);
  FilterBar->setEnabled(enabled);
  Photos->SetButtonsEnabled(enabled);
}

}  // namespace geolark
