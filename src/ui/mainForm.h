// The main window FrmMain: toolbar, filter bar, journey tree, the five views in one view area,
// the photo column, the gauge and the status bar. Each view and command set lives in a class of
// its own that the window owns; the window holds the layout, start-up, view switching and the
// open-file command.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

#include "app/LanguageFile.h"
#include "store/NavFile.h"
#include "store/TrackReader.h"
#include "ui/Dialogs.h"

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
class QTimer;

namespace geolark {

struct TLoadReport;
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
  // A box or dialog of the window (or any modal window of the program) is open now.
  bool ModalOpen() const;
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

  // Opens a log the user names (Open file, the command line, a hand-over): a file that is not a
  // log is an error naming it and the log shown stays; a log with unsaved changes is replaced
  // only after "Save changes to NAME?". False when nothing was opened.
  bool OpenLog(const QString& fileName, bool completionMessage);
  // Replaces the log shown by `log` read from `fileName` (with what its load read besides):
  // selection, tree, grid, summary and dates all belong to it afterwards. `downloaded`: it came
  // from the logger.
  void ShowLoadedLog(LogData log, TLoadReport report, const QString& fileName, bool downloaded);
  // Before a command replaces or drops a log with unsaved changes: asks "Save changes to NAME?";
  // true when the command may go on (saved, or Discard), false for Cancel or a failed save.
  bool MayDropChanges();
  // Writes the whole log as a nav file chosen in the save dialog; false when cancelled or failed.
  bool SaveLogAs();
  // The title shows "*" while the log holds changes that no file holds.
  void UpdateModified();
  // The log shown: its file, and a number that changes with every log loaded, so that an answer
  // is applied only to the log it was asked about.
  const QString& LogFileName() const { return logFileName_; }
  std::uint64_t LogGeneration() const { return logGeneration_; }

  // A log handed over by a second start. It opens as "Open file" would once the window is free:
  // while a box or dialog is open, a command holds the log (a worker walks it, the map page is
  // being made, a download runs) or another hand-over is being opened, it waits, and a later
  // hand-over takes the place of one that waits. True when it was opened at once.
  bool OpenHandedOver(const QString& fileName);
  // A file dropped onto the window: opened as a handed-over log is.
  bool OpenDropped(const QString& fileName);
  // The open dialog's filters: every log and track format together, then each on its own.
  static QStringList OpenFileFilters();
  // The hand-over that waits (empty when none).
  const QString& PendingHandOver() const { return pendingHandOver_; }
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
  void OpenPendingHandOver();

  mutable TTrackedDialogs dialogs_;
  TdmGeolark* dm_ = nullptr;
  TFrmParameters* parameters_ = nullptr;
  TMessageTexts messages_;
  QString startFolder_;
  QString lastSaveFolder_;
  int saveFilterIndex_ = 1;
  bool shown_ = false;
  QString logFileName_;
  bool logDownloaded_ = false;
  std::uint64_t logGeneration_ = 0;
  QString pendingHandOver_;
  bool openingHandOver_ = false;
  QTimer* handOverTimer_ = nullptr;
};

// The version text of the caption, from the build.
QString VersionText();

}  // namespace geolark
