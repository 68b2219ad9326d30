// The map view and the charts in the real window, offscreen: a view of POINTS points with PHOTOS
// photo records; a click on "Google Map" until the page shows its markers and its track (first
// click: the web engine starts; later clicks: a new page in a running engine), and the charts'
// redraw after the map pass (the series thinned for drawing, then the same 100k points drawn
// whole, for comparison).
//   QT_QPA_PLATFORM=offscreen build/bench/map_view_bench [POINTS] [PHOTOS] [RUNS]
// With GEOLARK_SHOTS=FOLDER, under an X server (xvfb-run), it also takes screenshots of the screen
// with ImageMagick's import: the map view, then the speed and the altitude charts; the log
// GEOLARK_SHOTS_LOG takes the place of the generated one when given.
// Targets: the drawn page within 0.5 s of the click (1 s when the web engine starts with it);
// the charts redrawn within 200 ms. The machine may be shared: run it a few times, take the best.
#include <QApplication>
#include <QAreaSeries>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "QuietDialogs.h"
#include "store/DataModuleGeolark.h"
#include "ui/Charts.h"
#include "ui/MapView.h"
#include "ui/PageScript.h"
#include "ui/mainForm.h"

using namespace geolark;
using geolark::test::RunScript;

namespace {

// A drive of one fix a second with a photo every POINTS/PHOTOS records, as a nav file.
void WriteLog(const QString& file, int points, int photos, const QString& photoFolder) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly)) std::exit(2);
  QByteArray text;
  text.reserve(points * 80);
  double lat = 47.3, lon = 8.5, heading = 0.3;
  std::uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
  };
  const int every = photos > 0 ? std::max(1, points / photos) : points + 1;
  for (int i = 0; i < points; ++i) {
    heading += rnd() * 0.2;
    lat += std::cos(heading) * 12.0 / 111000.0;
    lon += std::sin(heading) * 12.0 / (111000.0 * std::cos(lat * M_PI / 180));
    const int s = i % 60, m = (i / 60) % 60, h = 6 + i / 3600;
    char line[200];
    const bool photo = i % every == every / 2;
    std::snprintf(line, sizeof line,
                  "2009/05/%02d %02d:%02d:%02d,%.6f,E,%.6f,N,%d,%.1f,3,1,%s,%s,\r\n", 12 + h / 24,
                  h % 24, m, s, lon, lat, 400 + (i % 700) - (i % 1300) / 3, 40 + rnd() * 30,
                  photo ? qPrintable(photoFolder) : "", photo ? "photo.jpg" : "");
    text += line;
  }
  out.write(text);
}

// Clicks "Google Map" and waits until the page shows `markers` markers and its track; answers
// the seconds to the click's return and to the drawn page.
std::pair<double, double> ClickAndWaitForPage(TFrmMain& w, int markers) {
  QWebEngineView* view = w.Map->Browser();
  view->setUrl(QUrl(QStringLiteral("about:blank")));
  QEventLoop settle;
  QTimer::singleShot(300, &settle, &QEventLoop::quit);
  settle.exec();
  // The track is drawn as an SVG path by older layers and on the track canvas by ours.
  const QString probe = QStringLiteral(
                            "(document.querySelectorAll('#map > .leaflet-map-pane "
                            ".leaflet-marker-icon').length >= %1 &&"
                            " (document.querySelectorAll('#map > .leaflet-map-pane "
                            ".leaflet-overlay-pane path').length > 0 ||"
                            " document.querySelectorAll('#map > .leaflet-map-pane "
                            ".leaflet-overlay-pane canvas.gmap-tracks[data-drawn-vertices]')"
                            ".length > 0)) ? 'drawn' : 'not yet'")
                            .arg(markers);
  QElapsedTimer clock;
  clock.start();
  w.ButtonGMap->click();
  const double clicked = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  while (clock.elapsed() < 60000) {
    if (RunScript(view->page(), probe) == QLatin1String("drawn")) break;
    QEventLoop pause;
    QTimer::singleShot(10, &pause, &QEventLoop::quit);
    pause.exec();
  }
  return {clicked, static_cast<double>(clock.nsecsElapsed()) / 1e9};
}

void Pause(int ms) {
  QEventLoop pause;
  QTimer::singleShot(ms, &pause, &QEventLoop::quit);
  pause.exec();
}

void Shot(const QString& file) {
  Pause(1500);  // let the window settle and repaint
  if (QProcess::execute(QStringLiteral("import"), {"-window", "root", file}) != 0) {
    std::fprintf(stderr, "cannot take the screenshot %s\n", qPrintable(file));
  }
}

// The speed chart in front refilled from the last pass and painted; then the altitude chart
// brought to the front and painted.
std::pair<double, double> ChartRedraw(TFrmMain& w) {
  TChartsView& charts = *w.Charts;
  w.ButtonSpeedClick();
  const std::vector<QPointF> speed = charts.SpeedPoints();
  const std::vector<QPointF> altitude = charts.AltitudePoints();
  QElapsedTimer clock;
  clock.start();
  charts.Begin();
  for (std::size_t i = 0; i < speed.size(); ++i) {
    charts.Add(static_cast<DateTime>(speed[i].x() / 1000) + 25569 * kSecondsPerDay, speed[i].y(),
               altitude[i].y());
  }
  charts.End();
  charts.ChartSpeed->grab();
  const double speedTime = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  clock.restart();
  w.ButtonAltitudeClick();
  charts.ChartAltitude->grab();
  return {speedTime, static_cast<double>(clock.nsecsElapsed()) / 1e9};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  }
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  const int points = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int photos = argc > 2 ? std::atoi(argv[2]) : 200;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

  QTemporaryDir work;
  QDir::setCurrent(work.path());
  QDir().mkpath(QStringLiteral("photos"));
  QImage photo(640, 480, QImage::Format_RGB32);
  photo.fill(QColor(90, 140, 200));
  photo.save(QStringLiteral("photos/photo.jpg"), "JPEG", 85);
  WriteLog(QStringLiteral("bench.nav"), points, photos, work.filePath(QStringLiteral("photos")));

  bench::QuietDialogs dialogs;
  TFrmMain w(dialogs);
  TdmGeolark dm;
  w.SetDataModule(&dm);
  w.move(0, 0);
  w.show();
  const QString shotsLog = qEnvironmentVariable("GEOLARK_SHOTS_LOG");
  if (!w.OpenLog(shotsLog.isEmpty() ? work.filePath(QStringLiteral("bench.nav")) : shotsLog,
                 false)) {
    return 1;
  }
  std::printf("map view benchmark: %d points, %d photo records, view of %zu records, %s\n", points,
              photos, dm.CDSGeolark.RecordCount(),
              qEnvironmentVariableIsSet("GLIBC_TUNABLES") ? qgetenv("GLIBC_TUNABLES").constData()
                                                          : "default allocator");

  const int markers = shotsLog.isEmpty() ? 2 + photos : 2;
  for (int run = 0; run < runs; ++run) {
    dm.MapUpToDate = false;
    w.Map->MappedNodeIndex = -1;
    const double cpu0 = bench::ProcessTreeCpuSeconds();
    const auto [clicked, drawn] = ClickAndWaitForPage(w, markers);
    const double cpu = bench::ProcessTreeCpuSeconds() - cpu0;
    std::printf(
        "  Google Map click %d%s: pass, track and load started %.3f s; page drawn %.3f s "
        "(processor time of the program and its web engine processes %.3f s)\n",
        run + 1, run == 0 ? " (web engine starting)" : "", clicked, drawn, cpu);
  }

  const QString shots = qEnvironmentVariable("GEOLARK_SHOTS");
  if (!shots.isEmpty()) {
    Shot(shots + "/map-view.png");
    w.ButtonSpeedClick();
    Shot(shots + "/chart-speed.png");
    w.ButtonAltitudeClick();
    Shot(shots + "/chart-altitude.png");
    return 0;
  }

  double bestSpeed = 1e9, bestAltitude = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto [speedTime, altitudeTime] = ChartRedraw(w);
    bestSpeed = std::min(bestSpeed, speedTime);
    bestAltitude = std::min(bestAltitude, altitudeTime);
  }
  std::printf(
      "  charts (%zu points each, %lld drawn at a width of %d pixels): speed chart refilled "
      "and painted %.3f s; altitude chart brought to the front and painted %.3f s\n",
      w.Charts->SpeedPoints().size(),
      static_cast<long long>(w.Charts->SeriesSpeed->upperSeries()->count()),
      w.Charts->ChartSpeed->width(), bestSpeed, bestAltitude);

  // For comparison: every point drawn.
  w.ButtonSpeedClick();
  QList<QPointF> all;
  for (const QPointF& p : w.Charts->SpeedPoints()) all.append(p);
  QElapsedTimer clock;
  clock.start();
  w.Charts->SeriesSpeed->upperSeries()->replace(all);
  w.Charts->ChartSpeed->grab();
  std::printf("  for comparison, the speed chart with all %lld points drawn: %.3f s\n",
              static_cast<long long>(all.size()), static_cast<double>(clock.nsecsElapsed()) / 1e9);
  return 0;
}
