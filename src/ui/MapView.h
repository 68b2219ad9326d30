// The map view spnlGoogleMap with its browser EmbeddedWB1, and the "Google Map" command: the map
// page of the view is made when the view changed since the page shown, and shown when the map
// service it loads can be reached. The view is the map page pass's host (gauge and charts).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

#include "map/MapPageHost.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace geolark {

class TFrmMain;

// How long ConnectToInternet waits for the map service at most.
inline constexpr int kMapCheckTimeoutMs = 3000;

// What decides whether the web engine can start in this process.
struct WebEngineFacts {
  bool root = false;             // the program runs as the administrator (user id 0)
  bool sandboxDisabled = false;  // QTWEBENGINE_DISABLE_SANDBOX=1 or --no-sandbox given
  bool userNamespaces = true;    // the kernel lets a user make the namespaces of the sandbox
  QString helper;                // the web engine's helper program found (empty: none)
  QString helperLookedFor;       // where it was looked for
};
// The facts of this process and machine.
WebEngineFacts CurrentWebEngineFacts();
// Why the web engine cannot start with these facts, for the error box; empty when it can. The
// web engine ends the whole program in those cases, so the window asks first.
QString WebEngineProblem(const WebEngineFacts& facts);

class TMapView final : public QObject, public IMapPageHost {
 public:
  TMapView(TFrmMain& main, QWidget* parent);
  ~TMapView() override;
  QWidget* Panel() const { return spnlGoogleMap; }

  QWidget* spnlGoogleMap;
  // The browser, made at the first showing of the map view (the web engine starts then).
  QWebEngineView* EmbeddedWB1 = nullptr;

  // The tree node (absolute index, every node counted from the top) of the page shown; -1: none.
  std::int32_t MappedNodeIndex = -1;
  // The page address last given to the browser.
  QString MapURL;

  void ButtonGMapClick();
  // Makes and shows the page when the view changed since the page shown.
  void ShowGoogleMap();
  // Whether the map service that the page loads can be reached: the layer installed with the
  // program (empty MapsBase) or one on a file URL always can; otherwise a connection to
  // MapCheckAddress is tried for at most kMapCheckTimeoutMs, the window repainting meanwhile.
  bool ConnectToInternet();
  // Points the browser (when there is one) at an empty page.
  void ShowBlank();
  // The browser, made when missing; null (after the error box saying why) when the web engine
  // cannot start in this process.
  QWebEngineView* Browser();
  // The facts the browser's start is checked against (CurrentWebEngineFacts unless changed).
  std::function<WebEngineFacts()> Facts;
  // The absolute index of the tree node selected; -1 when none is.
  std::int32_t SelectedNodeIndex() const;
  // Passes of MakeGoogleMap run by this view (for tests and benchmarks).
  int MapPasses() const { return passes_; }

  // IMapPageHost
  std::string StartFolder() const override;
  std::int32_t BrowserWidth() const override;
  std::int32_t BrowserHeight() const override;
  void StartGauge(std::size_t maximum) override;
  void StepGauge() override;
  void BeginCharts() override;
  void AddChartPoint(DateTime x, double speed, double altitude) override;
  void EndCharts() override;

 private:
  TFrmMain& main_;
  QWebEngineProfile* profile_ = nullptr;
  QPointer<QWebEnginePage> page_;
  std::int64_t gaugeValue_ = 0;
  std::int64_t gaugeShownAt_ = 0;
  QElapsedTimer gaugeClock_;
  int passes_ = 0;
};

}  // namespace geolark
