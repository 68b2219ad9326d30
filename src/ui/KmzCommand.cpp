#include "ui/KmzCommand.h"
#include "ui/Translations.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "store/DataModuleGeolark.h"
#include "ui/Dialogs.h"
#include "ui/FilterBar.h"
#include "ui/LogGrid.h"
#include "ui/mainForm.h"

namespace geolark {

namespace {

std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

constexpr char kKmzType[] = "application/vnd.google-earth.kmz";

// A list file (mimeapps.list, mimeinfo.cache) that names a program for KMZ archives in a section
// that adds one.
bool ListNamesKmzProgram(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  bool adding = false;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(1 << 16).trimmed();
    if (line.startsWith('[')) {
      adding = line == "[Default Applications]" || line == "[Added Associations]" ||
               line == "[MIME Cache]";
      continue;
    }
    if (!adding || !line.startsWith(kKmzType)) continue;
    const QByteArray rest = line.mid(static_cast<qsizetype>(sizeof kKmzType) - 1).trimmed();
    if (rest.startsWith('=') && !rest.mid(1).trimmed().isEmpty()) return true;
  }
  return false;
}

bool DesktopEntryNamesKmz(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(1 << 16).trimmed();
    if (!line.startsWith("MimeType=")) continue;
    for (const QByteArray& type : line.mid(9).split(';')) {
      if (type.trimmed() == kKmzType) return true;
    }
  }
  return false;
}

}  // namespace

bool DesktopOpensKmz() {
  for (const QString& dir :
       QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
    if (ListNamesKmzProgram(dir + QStringLiteral("/mimeapps.list"))) return true;
  }
  for (const QString& dir :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QString apps = dir + QStringLiteral("/applications");
    if (ListNamesKmzProgram(apps + QStringLiteral("/mimeapps.list")) ||
        ListNamesKmzProgram(apps + QStringLiteral("/mimeinfo.cache"))) {
      return true;
    }
    QDirIterator entries(apps, {QStringLiteral("*.desktop")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
      if (DesktopEntryNamesKmz(entries.next())) return true;
    }
  }
  return false;
}

TKmzCommand::TKmzCommand(TFrmMain& main)
    : QObject(&main), main_(main), endWatch_(new QTimer(this)) {
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  KmzHandlerFound = [] { return DesktopOpensKmz(); };
  // After Cancel the conversion goes on without its dialog; its end is picked up here.
  endWatch_->setInterval(200);
  connect(endWatch_, &QTimer::timeout, this, [this] {
    if (JvThread2.Ended()) JvThread2Finish();
  });
  // The data module goes before the window: a conversion still running ends first.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
          [this] { WaitForEnd(); });
}

TKmzCommand::~TKmzCommand() = default;

bool TKmzCommand::GoogleEarthInstalled() const {
  const std::string& stored = main_.Dm().Settings.GoogleEarthPath;
  return (!stored.empty() && QFileInfo(QFile::decodeName(stored.c_str())).isFile()) ||
         QFileInfo(QString::fromLatin1(kGoogleEarthInstallPath)).isFile() ||
         !QStandardPaths::findExecutable(QString::fromLatin1(kGoogleEarthCommand)).isEmpty();
}

void TKmzCommand::ButtonKMZClick() {
  if (!main_.HasDataModule() || Running()) return;
  TdmGeolark& dm = main_.Dm();
  if (!dm.CDSGeolark.Active() || dm.CDSGeolark.IsEmpty()) return;
  IDialogs& dialogs = main_.Dialogs();

  // OpenGoogleEarthDialog: Google Earth is located once, and only when the desktop has no
  // program of its own for KMZ archives. Cancel goes on; a name that is not a file ends the
  // command.
  if (!GoogleEarthInstalled() && !(KmzHandlerFound && KmzHandlerFound())) {
    const QString program = dialogs.GetOpenFileName(
        &main_,
        UiText("CaptionGoogleEarthPath",
               "First Time Initialization. Please Select Path of Google Earth!"),
        QStringLiteral("/opt"), {QStringLiteral("googleearth (googleearth google-earth-pro)")});
    if (!program.isEmpty()) {
      if (!QFileInfo(program).isFile()) return;
      dm.Settings.GoogleEarthPath = LocalPath(program);
      if (ISettingsStorage* storage = dm.SettingsStorage()) {
        main_.Guard([&] { storage->WriteString("GoogleEarthPath", dm.Settings.GoogleEarthPath); });
      }
    }
  }

  // SaveKMZDialog.
  QString archive =
      dialogs.GetSaveFileName(&main_, UiText("CaptionSaveKmz", "Save"),
                              main_.StartFolder() + '/' + QString::fromStdString(dm.AppTitle),
                              {QStringLiteral("kmz (*.kmz)")}, nullptr, true);
  if (archive.isEmpty()) return;
  if (QFileInfo(archive).suffix().isEmpty()) {
    // The default extension; the dialog asked about the name without it.
    archive += QStringLiteral(".kmz");
    if (QFileInfo::exists(archive) &&
        !dialogs.Confirm(
            &main_, UiText("CaptionSaveKmz", "Save"),
            UiText("MessageReplaceFile", "%1 already exists.\nDo you want to replace it?")
                .arg(QFileInfo(archive).fileName()),
            true)) {
      return;
    }
  }

  dm.Settings.RecordInterval =
      std::max(1, main_.FilterBar->ComboBoxRecordInterval->currentText().toInt());
  dm.Settings.TimeZoneDifferent = main_.FilterBar->ComboBoxTimeZone->currentText().toInt();
  const QFileInfo info(archive);
  dm.KMZFolder = LocalPath(info.absolutePath() + '/');
  dm.KMZFileName = LocalPath(info.fileName());

  dialogMaximum_ = static_cast<int>(dm.CDSGeolark.RecordCount());
  dialogClosed_ = false;
  JvProgressDialog2Show();
  // Cancel only closes the dialog: the conversion runs to its end and the archive is opened.
  dialogs.ModalProgress(
      &main_, UiText("ProgressConvertingKmz", "Converting to KMZ..."), dialogMaximum_,
      [this] { return JvProgressDialog2Progress(); }, [this] { dialogClosed_ = true; });
  if (JvThread2.Ended()) {
    JvThread2Finish();
  } else {
    endWatch_->start();
  }
}

void TKmzCommand::JvProgressDialog2Show() {
  TdmGeolark& dm = main_.Dm();
  // The worker walks the log: the grid lets go of it, and the commands that would change the
  // view wait until the conversion has ended.
  dm.CDSGeolark.DisableControls();
  main_.dbgrd1->setEnabled(false);
  main_.SetCommandsEnabled(false);
  dm.KMZProgress = 1;
  if (!JvThread2.Start([this] { JvThread2Execute(); })) JvThread2Finish();
}

ProgressState TKmzCommand::JvProgressDialog2Progress() const {
  const int handled = main_.Dm().KMZProgress.load() - 1;
  return {std::clamp(handled, 0, dialogMaximum_), dialogClosed_ || JvThread2.Ended()};
}

void TKmzCommand::JvThread2Execute() {
  TdmGeolark& dm = main_.Dm();
  dm.KMZProgress = 1;
  if (ISettingsStorage* storage = dm.SettingsStorage()) {
    storage->WriteInteger("RecordInterval", dm.Settings.RecordInterval);
    storage->WriteInteger("TimeZoneDifferent", dm.Settings.TimeZoneDifferent);
  }
  dm.ExportToKMZ(dm.AppTitle);
}

void TKmzCommand::JvThread2Finish() {
  endWatch_->stop();
  const QString error = JvThread2.Join();
  TdmGeolark& dm = main_.Dm();
  dm.CDSGeolark.EnableControls();
  main_.dbgrd1->setEnabled(true);
  main_.SetCommandsEnabled(true);
  main_.dbgrd1->ShowCurrentRecord();
  if (!error.isEmpty()) {
    main_.Dialogs().ShowError(&main_, error);
    return;
  }
  const QString archive =
      QFile::decodeName(QByteArray::fromStdString(dm.KMZFolder + dm.KMZFileName));
  if (OpenUrl && QFileInfo(archive).isFile()) OpenUrl(QUrl::fromLocalFile(archive));
  // A left-over photo folder that had to stay is named with the files that kept it.
  if (!dm.KMZLeftOverNote.Empty()) {
    main_.Dialogs().ShowMessage(&main_, UiText("CaptionConvertToKmz", "Convert to KMZ"),
                                UiText(dm.KMZLeftOverNote));
  }
}

void TKmzCommand::WaitForEnd() {
  if (!Running()) return;
  JvThread2.Join();
  // Nothing is opened or shown any more: the program is ending.
  endWatch_->stop();
  if (main_.HasDataModule()) main_.Dm().CDSGeolark.EnableControls();
}

}  // namespace geolark
