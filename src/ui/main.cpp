// geolark: the desktop program. One running copy per user; a log given as the one argument opens
// at start (in the running copy, when there is one).
#include <QApplication>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "store/DataModuleGeolark.h"
#include "ui/Dialogs.h"
#include "ui/FormDownloadParams.h"
#include "ui/FormSplash.h"
#include "ui/LogGrid.h"
#include "ui/QtSettingsStorage.h"
#include "ui/SingleInstance.h"
#include "ui/Translations.h"
#include "ui/mainForm.h"

namespace {

// The application and its window system are up.
bool applicationReady = false;

void MessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  if (type == QtFatalMsg) {
    // Before the application exists, Qt gives up when it finds no window system; say so plainly
    // instead of aborting. Later, the message above says what ended the program.
    if (!applicationReady) {
      std::fprintf(stderr,
                   "geolark: the window cannot be shown: no usable display was found. Start "
                   "Geolark in a desktop session (DISPLAY or WAYLAND_DISPLAY set), or use "
                   "geolark-cli.\n");
    }
    std::_Exit(1);
  }
}

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace geolark;
  qInstallMessageHandler(MessageHandler);
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "geolark: the window cannot be shown: no display (DISPLAY and WAYLAND_DISPLAY "
                 "are not set). Start Geolark in a desktop session, or use geolark-cli.\n");
    return 1;
  }
  // The map page's names (its markers, its controls, the map's description) reach a screen reader
  // only through the web engine's accessibility tree, which Qt WebEngine does not build on Linux
  // unless this is set (a setting of the user's own is kept). The engine builds the tree only
  // while Qt's accessibility is active, that is while an assistive technology uses the bus.
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
    qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
  // The map view's web engine shares its drawing contexts with the window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  applicationReady = true;
  QApplication::setOrganizationName(QStringLiteral("Geolark"));
  QApplication::setApplicationVersion(VersionText());
  QApplication::setDesktopFileName(QStringLiteral("geolark"));
  const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

  TSingleInstance instance(DefaultApplicationTitle());
  if (!instance.Problem().isEmpty()) {
    std::fprintf(stderr,
                 "geolark: no private folder for the single-instance lock (%s); this copy runs "
                 "without it.\n",
                 qPrintable(instance.Problem()));
  }
  if (!instance.InstanceIsFirst() && instance.ActivateRunningInstance(file)) return 0;
  // A copy holds the lock but does not answer: it may be ending. When it does not let go, say so
  // rather than ending without a word.
  if (!instance.TakeOver(3000)) {
    std::fprintf(stderr,
                 "geolark: another Geolark holds %s but does not answer; end it, or remove that "
                 "file if no Geolark runs.\n",
                 qPrintable(instance.LockPath()));
    return 1;
  }

  auto splash = std::make_unique<TSplashForm>(VersionText());
  splash->show();
  splash->repaint();
  QApplication::processEvents();
  QThread::msleep(2000);
  // No display name: the window system would append it to the window's title.
  QApplication::setApplicationName(
      QString::fromUtf8(kAppTitle.data(), static_cast<qsizetype>(kAppTitle.size())));

  TQtDialogs dialogs;
  auto frmMain = std::make_unique<TFrmMain>(dialogs);
  auto dmGeolark = std::make_unique<TdmGeolark>();
  TQtSettingsStorage storage(QString::fromStdString(dmGeolark->AppTitle));
  dmGeolark->DataModuleCreate(&storage);
  frmMain->SetDataModule(dmGeolark.get());
  auto frmParameters = std::make_unique<TFrmParameters>(frmMain.get());
  frmMain->SetParameters(frmParameters.get());
  splash.reset();

  QObject::connect(&instance, &TSingleInstance::ActivateRequested, frmMain.get(), [&] {
    frmMain->setWindowState(frmMain->windowState() & ~Qt::WindowMinimized);
    frmMain->show();
    frmMain->raise();
    frmMain->activateWindow();
  });
  const bool quitAfterLoad = qEnvironmentVariableIsSet("GEOLARK_QUIT_AFTER_LOAD");
  int rc = 0;
  // GEOLARK_QUIT_AFTER_LOAD (for scripted checks): the first log opened, at start or handed over
  // by a second start, is loaded without messages, its record count printed, and the program ends.
  auto loadAndReport = [&](const QString& path) {
    const bool ok = frmMain->OpenLog(path, false);
    std::printf("%s: %zu records in the view\n",
                QFileInfo(path).fileName().toLocal8Bit().constData(),
                ok ? dmGeolark->CDSGeolark.RecordCount() : std::size_t{0});
    std::fflush(stdout);
    rc = ok ? 0 : 1;
  };
  QObject::connect(&instance, &TSingleInstance::OpenRequested, frmMain.get(),
                   [&](const QString& path) {
                     if (!quitAfterLoad) {
                       frmMain->OpenHandedOver(path);
                       return;
                     }
                     loadAndReport(path);
                     QApplication::exit(rc);
                   });

  frmMain->show();
  if (storage.Unreadable()) {
    dialogs.ShowError(frmMain.get(), UiText("MessageSettingsUnreadable",
                                            "The settings file %1 cannot be read (%2); the "
                                            "default settings are used.")
                                         .arg(storage.FileName(), storage.Problem()));
  }
  if (!file.isEmpty()) {
    if (quitAfterLoad) {
      loadAndReport(file);
    } else {
      frmMain->OpenLog(file, true);
    }
  }
  if (!quitAfterLoad || file.isEmpty()) {
    const int exitCode = QApplication::exec();
    if (!quitAfterLoad) rc = exitCode;
  }

  // The lock goes first, then the parameters dialog, the data module and the window.
  instance.Release();
  frmMain->SetParameters(nullptr);
  frmParameters.reset();
  frmMain->SetDataModule(nullptr);
  dmGeolark.reset();
  frmMain.reset();
  return rc;
}
