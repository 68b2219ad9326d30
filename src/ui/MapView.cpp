#include "ui/MapView.h"
#include "ui/Translations.h"

#include <unistd.h>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <QFile>
#include <QLibraryInfo>
#include <algorithm>
#include <limits>

#include "map/class_MAP.h"
#include "store/DataModuleGeolark.h"
#include "ui/Charts.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/Translations.h"
#include "ui/mainForm.h"

namespace geolark {

namespace {

// The gauge and the window are brought up to date this often while the page is made.
constexpr std::int64_t kGaugeRefreshMs = 40;

QString FirstLine(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(f.readLine(64)).trimmed();
}

}  // namespace

WebEngineFacts CurrentWebEngineFacts() {
  WebEngineFacts facts;
  facts.root = ::geteuid() == 0;
  facts.sandboxDisabled =
      qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") == QLatin1String("1") ||
      qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
  // Debian's switch for user namespaces, and the general limit.
  facts.userNamespaces =
      FirstLine(QStringLiteral("/proc/sys/kernel/unprivileged_userns_clone")) !=
          QLatin1String("0") &&
      FirstLine(QStringLiteral("/proc/sys/user/max_user_namespaces")) != QLatin1String("0");
  // Where the web engine itself looks for its helper program.
  const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
  const QStringList candidates =
      fromEnvironment.isEmpty()
          ? QStringList{QCoreApplication::applicationDirPath() + "/QtWebEngineProcess",
                        QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                            "/QtWebEngineProcess"}
          : QStringList{fromEnvironment};
  facts.helperLookedFor = candidates.join(QStringLiteral(", "));
  for (const QString& c : candidates) {
    const QFileInfo info(c);
    if (info.isFile() && info.isExecutable()) {
      facts.helper = c;
      break;
    }
  }
  return facts;
}

QString WebEngineProblem(const WebEngineFacts& facts) {
  if (facts.helper.isEmpty()) {
    return UiText("MessageMapHelperMissing",
                  "The map view cannot be shown: the web engine's helper program "
                  "QtWebEngineProcess was not found (looked for: %1). Install Qt WebEngine "
                  "(Debian package libqt6webenginecore6-bin).")
        .arg(facts.helperLookedFor);
  }
  if (facts.sandboxDisabled) return {};
  if (facts.root) {
    return UiText("MessageMapAsRoot",
                  "The map view cannot be shown: the web engine does not run as the "
                  "administrator (root) with its sandbox. Start Geolark as a normal user, or, to "
                  "run it as root anyway, start it with QTWEBENGINE_DISABLE_SANDBOX=1 set.");
  }
  if (!facts.userNamespaces) {
    return UiText("MessageMapNoNamespaces",
                  "The map view cannot be shown: the web engine's sandbox needs user namespaces, "
                  "which this system does not allow. Allow them (sysctl "
                  "kernel.unprivileged_userns_clone=1), or start Geolark with "
                  "QTWEBENGINE_DISABLE_SANDBOX=1 set.");
  }
  return {};
}

TMapView::TMapView(TFrmMain& main, QWidget* parent)
    : QObject(parent), Facts([] { return CurrentWebEngineFacts(); }), main_(main) {
  spnlGoogleMap = new QWidget(parent);
  spnlGoogleMap->setObjectName(QStringLiteral("spnlGoogleMap"));
  spnlGoogleMap->setAccessibleName(UiText("NameMapView", "Map view"));
  auto* layout = new QVBoxLayout(spnlGoogleMap);
  layout->setContentsMargins(0, 0, 0, 0);
}

TMapView::~TMapView() {
  // The page must go before the profile it uses.
  delete page_.data();
}

QWebEngineView* TMapView::Browser() {
  if (EmbeddedWB1) return EmbeddedWB1;
  // The web engine ends the whole program when it cannot start: ask first, and say why.
  const QString problem = WebEngineProblem(Facts ? Facts() : CurrentWebEngineFacts());
  if (!problem.isEmpty()) {
    main_.Dialogs().ShowError(&main_, problem);
    return nullptr;
  }
  // One profile for the program, with a disk cache in the user's cache folder: map tiles seen
  // once show again without a network.
  profile_ = new QWebEngineProfile(QStringLiteral("Geolark"), this);
  const QString cache =
      QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Geolark";
  profile_->setCachePath(cache);
  profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  profile_->setHttpCacheMaximumSize(512 * 1024 * 1024);
  // Tile servers ask that a program names itself.
  profile_->setHttpUserAgent(profile_->httpUserAgent() + " Geolark/" + VersionText());

  EmbeddedWB1 = new QWebEngineView(spnlGoogleMap);
  EmbeddedWB1->setObjectName(QStringLiteral("EmbeddedWB1"));
  EmbeddedWB1->setAccessibleName(UiText("NameMap", "Map"));
  page_ = new QWebEnginePage(profile_, EmbeddedWB1);
  EmbeddedWB1->setPage(page_);
  // A page process that ends (killed, out of memory, no GPU it can use) is said; the next press
  // of "Google Map" makes the page anew.
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            MappedNodeIndex = -1;
            if (main_.HasDataModule()) main_.Dm().MapUpToDate = false;
            const QString how = status == QWebEnginePage::CrashedTerminationStatus
                                    ? UiText("MapPageCrashed", "it crashed")
                                : status == QWebEnginePage::KilledTerminationStatus
                                    ? UiText("MapPageKilled", "it was killed")
                                    : UiText("MapPageEndedAbnormally", "it ended abnormally");
            main_.Dialogs().ShowError(
                &main_, UiText("MessageMapPageStopped",
                               "The map page stopped: the web engine's page process ended (%1, "
                               "exit code %2). Press \"Google Map\" to show it again.")
                            .arg(how)
                            .arg(code));
          });
  spnlGoogleMap->layout()->addWidget(EmbeddedWB1);
  spnlGoogleMap->layout()->activate();
  // An empty page starts the engine's renderer now: it comes up while the map page is made.
  page_->setUrl(QUrl(QStringLiteral("about:blank")));
  return EmbeddedWB1;
}

void TMapView::ShowBlank() {
  if (EmbeddedWB1) EmbeddedWB1->setUrl(QUrl(QStringLiteral("about:blank")));
}

void TMapView::ButtonGMapClick() {
  main_.BringToFront(spnlGoogleMap);
  if (!Browser()) return;
  ShowGoogleMap();
}

std::int32_t TMapView::SelectedNodeIndex() const {
  const QTreeWidget* tree = main_.Tree->TreeView1;
  const QTreeWidgetItem* selected = tree->currentItem();
  if (!selected) return -1;
  std::int32_t index = 0;
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it, ++index) {
    if (*it == selected) return index;
  }
  return -1;
}

void TMapView::ShowGoogleMap() {
  if (!main_.HasDataModule()) return;
  TdmGeolark& dm = main_.Dm();
  if (!dm.CDSGeolark.Active() || dm.CDSGeolark.IsEmpty() || dm.MapUpToDate) return;
  // Without a selected node (a log of one record has no tree) only MapUpToDate decides.
  const std::int32_t node = SelectedNodeIndex();
  if (node >= 0 && node == MappedNodeIndex) return;

  main_.SetCommandsEnabled(false);
  struct Enable {
    TFrmMain& main;
    ~Enable() { main.SetCommandsEnabled(true); }
  } enable{main_};
  main_.Guard([&] {
    if (!Browser()) return;
    ++passes_;
    dm.MakeGoogleMap(*this);
    main_.dbgrd1->ShowCurrentRecord();
    if (!ConnectToInternet()) return;
    const QString folder = main_.StartFolder();
    if (!QFileInfo::exists(folder + "/gmap.html")) return;
    // The page's track, made anew at every showing: renamed into place whole, not flushed.
    dm.ExportToFile(3, (folder + "/gmap").toStdString(), false);
    main_.dbgrd1->ShowCurrentRecord();
    MapURL = QString::fromStdString(geolark::MapURL(folder.toStdString()));
    // A load always fetches the page anew, also when the address is the one shown.
    EmbeddedWB1->load(QUrl(MapURL));
    MappedNodeIndex = node;
    dm.MapUpToDate = true;
  });
}

bool TMapView::ConnectToInternet() {
  const TSettings& settings = main_.Dm().Settings;
  if (settings.MapsBase.empty()) return true;
  if (QUrl(QString::fromStdString(settings.MapsBase)).isLocalFile()) return true;
  const QUrl address(QString::fromStdString(settings.MapCheckAddress));
  if (!address.isValid() || address.host().isEmpty()) return false;
  const int port = address.port(address.scheme() == QLatin1String("https") ? 443 : 80);

  QTcpSocket socket;
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
  connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
  connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  socket.connectToHost(address.host(), static_cast<quint16>(port));
  limit.start(kMapCheckTimeoutMs);
  if (socket.state() != QAbstractSocket::ConnectedState &&
      socket.state() != QAbstractSocket::UnconnectedState) {
    loop.exec();
  }
  const bool reached = socket.state() == QAbstractSocket::ConnectedState;
  socket.abort();
  return reached;
}

std::string TMapView::StartFolder() const {
  return main_.StartFolder().toStdString();
}

std::int32_t TMapView::BrowserWidth() const {
  return EmbeddedWB1 ? EmbeddedWB1->width() : spnlGoogleMap->width();
}

std::int32_t TMapView::BrowserHeight() const {
  return EmbeddedWB1 ? EmbeddedWB1->height() : spnlGoogleMap->height();
}

void TMapView::StartGauge(std::size_t maximum) {
  const auto top = static_cast<int>(
      std::min<std::size_t>(maximum, static_cast<std::size_t>(std::numeric_limits<int>::max())));
  main_.sGauge1->setRange(0, top);
  main_.sGauge1->setValue(0);
  gaugeValue_ = 0;
  gaugeShownAt_ = 0;
  gaugeClock_.start();
}

void TMapView::StepGauge() {
  ++gaugeValue_;
  // The window handles its events at a steady pace rather than after every record, which would
  // cost more than the page itself on a long view.
  const std::int64_t now = gaugeClock_.elapsed();
  if (now - gaugeShownAt_ < kGaugeRefreshMs && gaugeValue_ < main_.sGauge1->maximum()) return;
  gaugeShownAt_ = now;
  main_.sGauge1->setValue(
      static_cast<int>(std::min<std::int64_t>(gaugeValue_, main_.sGauge1->maximum())));
  QCoreApplication::processEvents();
}

void TMapView::BeginCharts() {
  main_.Charts->Begin();
}

void TMapView::AddChartPoint(DateTime x, double speed, double altitude) {
  main_.Charts->Add(x, speed, altitude);
}

void TMapView::EndCharts() {
  main_.Charts->End();
}

}  // namespace geolark
