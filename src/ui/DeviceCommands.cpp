#include "ui/DeviceCommands.h"
#include "ui/Translations.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <atomic>
#include <set>
#include <thread>

#include "device/DeviceLibrary.h"
#include "store/DataModuleGeolark.h"
#include "ui/Dialogs.h"
#include "ui/FormDownloadParams.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/SummaryView.h"
#include "ui/mainForm.h"

namespace geolark {

void TPortComboBox::showPopup() {
  if (AboutToShowPopup) AboutToShowPopup();
  QComboBox::showPopup();
}

TDeviceCommands::TDeviceCommands(TFrmMain& main)
    : QObject(&main),
      PortSource([] { return ListSerialPorts(); }),
      LibraryDirs(DefaultDeviceLibraryDirs()),
      main_(main) {
  if (auto* combo = dynamic_cast<TPortComboBox*>(main_.ComboBoxComport)) {
    combo->AboutToShowPopup = [this] { GetDownloadComport(); };
  }
}

TDeviceCommands::~TDeviceCommands() = default;

void TDeviceCommands::GetDownloadComport() {
  QComboBox* combo = main_.ComboBoxComport;
  const QString before = combo->currentText();
  std::set<int> numbers;
  for (const SerialPortInfo& port : PortSource()) {
    if (port.number >= 1 && port.number <= kMaxPortNumber) numbers.insert(port.number);
  }
  combo->clear();
  for (const int n : numbers) combo->addItem(QString::number(n));
  if (combo->count() == 0) return;
  const int kept = before.isEmpty() ? -1 : combo->findText(before);
  combo->setCurrentIndex(kept >= 0 ? kept : 0);
}

void TDeviceCommands::CheckBoxEnableManualDownloadClick() {
  main_.ComboBoxComport->setEnabled(main_.CheckBoxEnableManualDownload->isChecked());
}

int TDeviceCommands::DownloadPortNumber() const {
  if (!main_.CheckBoxEnableManualDownload->isChecked()) return 0;
  bool ok = false;
  const int n = main_.ComboBoxComport->currentText().toInt(&ok);
  return ok ? n : 0;
}

const TDeviceLibrary& TDeviceCommands::Library() {
  if (!library_) library_ = std::make_unique<TDeviceLibrary>(LibraryDirs, UseLoaderPath);
  return *library_;
}

int TDeviceCommands::RunBusy(const QString& text, const std::function<int()>& call,
                             const TDeviceLibrary* cancellable) {
  std::atomic<bool> done{false};
  bool cancelRequested = false;
  int result = 0;
  std::thread worker([&] {
    result = call();
    done.store(true);
  });
  // The log shown stays on screen, greyed, while the logger is busy.
  main_.SetCommandsEnabled(false);
  main_.dbgrd1->setEnabled(false);
  std::function<void()> cancel;
  if (cancellable && cancellable->CanCancel()) cancel = [&] { cancelRequested = true; };
  main_.Dialogs().ModalProgress(
      &main_, text, 0,
      [&] {
        // Asked at every tick until the call ends, so that a request made before the call began
        // listening is not lost.
        if (cancelRequested && !done.load()) cancellable->Cancel();
        return ProgressState{0, done.load()};
      },
      cancel);
  worker.join();
  main_.dbgrd1->setEnabled(true);
  main_.SetCommandsEnabled(true);
  return result;
}

QString DeviceStatusText(int result) {
  // The library's own texts, each under a key of its result.
  const std::string english = DeviceResultText(result);
  switch (result) {
    case kDeviceBadArgument:
      return UiText("StatusDeviceBadArgument", english.c_str());
    case kDevicePortUnusable:
      return UiText("StatusDevicePortUnusable", english.c_str());
    case kDeviceNoLogger:
      return UiText("StatusDeviceNoLogger", english.c_str());
    case kDeviceTransferFailed:
      return UiText("StatusDeviceTransferFailed", english.c_str());
    case kDeviceFileFailed:
      return UiText("StatusDeviceFileFailed", english.c_str());
    case kDeviceCancelled:
      return UiText("StatusDeviceCancelled", english.c_str());
    case kDeviceUnknownMemory:
      return UiText("StatusDeviceUnknownMemory", english.c_str());
    default:
      return UiText("StatusDeviceFailed", "The device library failed (result %1).").arg(result);
  }
}

void TDeviceCommands::ButtonDownloadClick() {
  if (!main_.HasDataModule()) return;
  TdmGeolark& dm = main_.Dm();
  const TDeviceLibrary* library = nullptr;
  if (!main_.Guard([&] { library = &Library(); })) return;
  // The library takes at most 255 bytes of folder name; a shortened name would put the log
  // somewhere else while an older gps_log.nav here would be shown as the download.
  const QByteArray folder = QFile::encodeName(main_.StartFolder());
  if (folder.size() > kMaxDeviceFolderBytes) {
    main_.Dialogs().ShowError(
        &main_, UiText("MessageFolderTooLong",
                       "The folder %1 is too long for the device library (more than %2 bytes). "
                       "Start Geolark in a folder with a shorter path.")
                    .arg(main_.StartFolder())
                    .arg(kMaxDeviceFolderBytes));
    return;
  }

  // A log with unsaved changes is asked about before anything happens; Cancel ends here.
  if (!main_.MayDropChanges()) return;

  if (main_.BrowserToBlank) main_.BrowserToBlank();
  TFrmParameters* parameters = main_.Parameters();
  if (parameters) main_.Dialogs().Exec(parameters);
  // The log shown stays until a download has succeeded: a failed one loses nothing.

  const int port = DownloadPortNumber();
  const std::string folderText = folder.toStdString();
  const double dayLightSaving = parameters ? parameters->ChosenDayLightSaving() : 0.0;
  const int unit = parameters ? parameters->ChosenUnit() : -1;

  // Cancel, like a transfer that stalls or outlasts what the memory size allows, ends the call
  // with a failure result.
  const int result = RunBusy(
      UiText("ProgressDownloading", "Downloading the log from the GPS logger..."),
      [&] { return library->Download(port, unit, dayLightSaving, folderText); }, library);

  QLabel* usage = main_.Summary->slblUsage;
  if (result < 0) {
    usage->setText(QStringLiteral("0"));
    main_.StatusBar1->showMessage(DeviceStatusText(result));
    main_.ShowParameters();
    return;
  }
  main_.StatusBar1->clearMessage();
  // Settings that cannot be written are reported; the downloaded log is shown all the same.
  main_.Guard([&] {
    dm.Settings.DayLightSavingTime = dayLightSaving;
    dm.Settings.MesureUnit = unit;
    if (ISettingsStorage* storage = dm.SettingsStorage()) {
      storage->WriteDouble("DaylightSavingtime", dayLightSaving);
      storage->WriteInteger("MesureUnit", unit);
    }
  });
  // The download's gps_log.nav opens as it is, an empty one too.
  const QString log = main_.StartFolder() + QStringLiteral("/gps_log.nav");
  main_.Guard([&] {
    TLoadReport report;
    LogData read = dm.ReadLog(log.toStdString(), false, report);
    main_.ShowLoadedLog(std::move(read), std::move(report), log, true);
  });
  usage->setText(QString::number(result) + QLatin1Char('%'));
  main_.ShowParameters();
}

void TDeviceCommands::ButtonDeleteLogClick() {
  // Erasing the logger cannot be undone: Enter keeps the log.
  if (!main_.Dialogs().Confirm(&main_,
                               UiText("CaptionDeletionConfirmation", "Deletion confirmation"),
                               QString::fromStdString(main_.Messages().MessageForLogDeletion),
                               false, DefaultAnswer::Cancel)) {
    return;
  }
  const TDeviceLibrary* library = nullptr;
  if (!main_.Guard([&] { library = &Library(); })) return;
  const int port = DownloadPortNumber();
  RunBusy(UiText("ProgressDeletingLog", "Deleting the log in the GPS logger..."),
          [&] { return library->Purge(port); });
}

}  // namespace geolark
