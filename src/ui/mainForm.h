// The main window FrmMain: toolbar, filter bar, journey tree, the five views in one view area,
// the photo column, the gauge and the status bar. Each view and command set lives in a class of
// its own that the window owns; the window holds the layout, start-up, view switching and the
// open-file command.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

#include "app/LanguageFile.h"

class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QToolButton;

namespace geolark {

class IDialogs;
class TdmGeolark;
class TFrmParameters;
class TFilterBar;
class TJourneyTreeView;
class TLogGrid;
class TSummaryView;
class TMapView;
class TChartsView;
class TPhotoPanel;
class TDeviceCommands;
class TKmzCommand;

class TFrmMain final : public QMainWindow {
 public:
  // FormCreate runs here: the data module does not exist yet.
  explicit TFrmMain(IDialogs& dialogs);
  ~TFrmMain() override;

  // The long-lived objects created after the window.
  void SetDataModule(TdmGeolark* dm);
  void SetParameters(TFrmParameters* parameters) { parameters_ = parameters; }

  TdmGeolark& Dm() const { return *dm_; }
  bool HasDataModule() const { return dm_ != nullptr; }
  IDialogs& Dialogs() const { return dialogs_; }
  TFrmParameters* Parameters() const { return parameters_; }
  const TMessageTexts& Messages() const { return messages_; }
  // The working folder when the window was created, without a trailing separator.
  const QString& StartFolder() const { return startFolder_; }

  // ---- Toolbar sPanel3 ----
  QWidget* sPanel3;
  QLabel* Image2;
  QCheckBox* CheckBoxEnableManualDownload;
  QComboBox* ComboBoxComport;
  QToolButton* ButtonDownload;
  QToolButton* ButtonDeleteLog;
  QToolButton* ButtonOpenFile;
  QToolButton* ButtonSaveFile;
  QToolButton* ButtonPOI;
  QToolButton* ButtonKMZ;
  QToolButton* ButtonGPSData;
  QToolButton* ButtonGMap;
  QToolButton* ButtonSpeed;
  QToolButton* ButtonAltitude;
  QToolButton* ButtonSummary;

  // ---- The rest of the window ----
  TFilterBar* FilterBar;      // sPanel4
  TJourneyTreeView* Tree;     // sPanel6 with TreeView1
  QSplitter* Splitter1;       // between the tree and the view area
  QSplitter* SplitterPhotos;  // between the rest and the photo column
  QWidget* sPanel7;           // the view area
  QProgressBar* sGauge1;
  QStackedWidget* Views;
  QWidget* spnlGPSData;
  TLogGrid* dbgrd1;
  TSummaryView* Summary;    // spnlSummary
  TMapView* Map;            // spnlGoogleMap
  TChartsView* Charts;      // spnlSpeed, spnlAltitude
  TPhotoPanel* Photos;      // the photo column
  TDeviceCommands* Device;  // download, purge and the port list
  TKmzCommand* Kmz;         // Convert to KMZ
  QStatusBar* StatusBar1;

  // ---- Handlers ----
  void FormShow();
  void ButtonOpenFileClick();
  void ButtonSaveFileClick();
  void ButtonGPSDataClick();
  void ButtonSpeedClick();
  void ButtonAltitudeClick();
  void ButtonSummaryClick();
  // Brings a view panel to the front of the view area.
  void BringToFront(QWidget* panel);
  QWidget* FrontView() const;

  // Loads a log as "Open file" does after its dialog; false when the load failed (shown).
  bool OpenLog(const QString& fileName, bool completionMessage);
  // A log handed over by a second start: opened as "Open file" would, unless a command holds the
  // log now (a worker walks it, the map page is being made, a download runs); then it is refused
  // with a message, and the running command keeps its log.
  bool OpenHandedOver(const QString& fileName);
  // A file dropped onto the window: opened as a handed-over log is.
  bool OpenDropped(const QString& fileName);
  // The open dialog's filters: every log and track format together, then each on its own.
  static QStringList OpenFileFilters();
  bool CommandRunning() const;
  // After a selection: summary refreshed (when asked), map out of date, grid in front.
  void ShowParameters();
  // Enables or disables the commands that must wait while a long piece of work runs (tree,
  // toolbar, filter bar and photo buttons).
  void SetCommandsEnabled(bool enabled);

  // Empties the embedded browser ("about:blank"; a download starts so), set by the map view.
  std::function<void()> BrowserToBlank;

  // Runs a command: a failure surfaces as the standard error box and ends the command.
  bool Guard(const std::function<void()>& command);

  // The window's size and its splitters' positions, kept in the settings between starts
  // (restored when the window is first shown, saved when it closes).
  void RestoreWindowLayout();
  void SaveWindowLayout();
  // Leaves the web view's unshown drawing windows out of the accessible window list.
  void HideOffscreenWindows();

  static constexpr QSize kDesignedSize{1012, 716};
  static constexpr int kPhotoColumnWidth = 302;

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildToolbar();
  void LoadTranslations();

  IDialogs& dialogs_;
  TdmGeolark* dm_ = nullptr;
  TFrmParameters* parameters_ = nullptr;
  TMessageTexts messages_;
  QString startFolder_;
  QString lastSaveFolder_;
  int saveFilterIndex_ = 1;
  bool shown_ = false;
};

// The version text of the caption, from the build.
QString VersionText();

}  // namespace geolark
