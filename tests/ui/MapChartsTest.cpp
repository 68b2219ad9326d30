// The map view and the charts driven through the window's real handlers: when a page is made and
// shown, the connection test against a local server, the charts' filling and saving, and the
// real web view showing the page.
#include <QAction>
#include <QAreaSeries>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest/QTest>
#include <cmath>
#include <random>

#include "PageScript.h"
#include "WindowFixture.h"
#include "map/class_MAP.h"
#include "ui/Charts.h"
#include "ui/FilterBar.h"
#include "ui/JourneyTree.h"
#include "ui/MapView.h"

using namespace geolark;
using namespace geolark::test;

namespace {

// Mode 1 journeys 3 and 12 (five records, one without speed or altitude), mode 4 journey 5.
const QByteArray kLog =
    "2008/05/17 10:00:00,121.5000,E,25.0000,N,10,12.5,1,3,,,\r\n"
    "2008/05/17 10:00:10,121.5010,E,25.0010,N,12,13.5,1,3,,,\r\n"
    "2008/05/17 10:00:20,121.5020,E,25.0020,N,,,1,3,,,\r\n"
    "2008/05/17 11:00:00,121.5100,E,25.0100,N,30,60,1,12,,,\r\n"
    "2008/05/17 11:00:10,121.5110,E,25.0110,N,31,61,1,12,,,\r\n"
    "2008/05/17 12:00:00,121.5300,E,25.0300,N,-3,61.5,4,5,,,\r\n"
    "2008/05/17 12:00:05,121.5310,E,25.0310,N,8,59.5,4,5,,,\r\n";

QTreeWidgetItem* FindNode(TFrmMain& w, const QString& text) {
  const auto items = w.Tree->TreeView1->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
  return items.isEmpty() ? nullptr : items.first();
}

void Click(QTreeWidgetItem* node) {
  QTreeWidget* tree = node->treeWidget();
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

std::vector<double> Ys(const std::vector<QPointF>& points) {
  std::vector<double> out;
  for (const QPointF& p : points) out.push_back(p.y());
  return out;
}

bool HasColour(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

}  // namespace

class MapChartsTest : public QObject {
  Q_OBJECT

 private slots:
  void thinningKeepsTheShape();
  void chartsAreFilledOnlyByTheMapPass();
  void connectionTest_data();
  void connectionTest();
  void whenAPageIsMadeAndShown();
  void controlsComeBackWhenThePageCannotBeWritten();
  void chartsAreSavedAsBitmaps();
  void theWebViewShowsThePage();
};

void MapChartsTest::thinningKeepsTheShape() {
  // Short series stay as they are.
  const std::vector<QPointF> few = {{0, 1}, {1, 5}, {2, 2}};
  QCOMPARE(LargestTriangleThreeBuckets(few, 3), few);
  QCOMPARE(LargestTriangleThreeBuckets(few, 2), few);

  // 100,000 noisy points with one spike up and one down somewhere inside.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<QPointF> many;
  for (int i = 0; i < 100000; ++i)
    many.emplace_back(i * 1000.0, 50 + 10 * std::sin(i / 3000.0) + noise(random));
  many[31337].setY(400);
  many[77777].setY(-300);
  const auto thin = LargestTriangleThreeBuckets(many, kMaxDrawnChartPoints);
  QCOMPARE(thin.size(), kMaxDrawnChartPoints);
  QCOMPARE(thin.front(), many.front());
  QCOMPARE(thin.back(), many.back());
  for (std::size_t i = 1; i < thin.size(); ++i) QVERIFY(thin[i - 1].x() < thin[i].x());
  const auto ys = Ys(thin);
  QCOMPARE(*std::max_element(ys.begin(), ys.end()), 400.0);
  QCOMPARE(*std::min_element(ys.begin(), ys.end()), -300.0);
}

void MapChartsTest::chartsAreFilledOnlyByTheMapPass() {
  WindowFixture f;
  f.dm->Settings.MapsBase = "http://127.0.0.1:9";  // offline: nothing listens there
  f.dm->Settings.MapCheckAddress = "http://127.0.0.1:9/";
  f.Open(f.WriteLog("log.nav", kLog));
  TChartsView& charts = *f.frmMain->Charts;

  f.frmMain->ButtonSpeed->click();
  QCOMPARE(f.frmMain->FrontView(), charts.spnlSpeed);
  QVERIFY(charts.SpeedPoints().empty());
  QCOMPARE(charts.SeriesSpeed->upperSeries()->count(), 0);

  f.frmMain->ButtonGMap->click();
  // Speeds rounded halves to even, a null speed or altitude charted as 0.
  QCOMPARE(Ys(charts.SpeedPoints()), (std::vector<double>{12, 14, 0, 60, 61}));
  QCOMPARE(Ys(charts.AltitudePoints()), (std::vector<double>{10, 12, 0, 30, 31}));
  QCOMPARE(charts.SpeedPoints()[1].x() - charts.SpeedPoints()[0].x(), 10000.0);
  QCOMPARE(charts.SeriesSpeed->upperSeries()->count(), 5);
  QCOMPARE(charts.SeriesAltitude->upperSeries()->count(), 5);
  // The speed area goes down to 0.
  QCOMPARE(charts.SeriesSpeed->lowerSeries()->at(0).y(), 0.0);

  // Another journey: the charts keep the old view until the map is made for the new one.
  Click(FindNode(*f.frmMain, "005."));
  f.frmMain->ButtonSpeed->click();
  QCOMPARE(charts.SpeedPoints().size(), std::size_t{5});
  f.frmMain->ButtonGMap->click();
  QCOMPARE(Ys(charts.SpeedPoints()), (std::vector<double>{62, 60}));
  QCOMPARE(Ys(charts.AltitudePoints()), (std::vector<double>{-3, 8}));
  // The altitude area goes down to the bottom of its axis, below the lowest point.
  QVERIFY(charts.SeriesAltitude->lowerSeries()->at(0).y() <= -3);
  QVERIFY(f.dialogs.Errors().isEmpty());
}

void MapChartsTest::connectionTest_data() {
  QTest::addColumn<QString>("mapsBase");
  QTest::addColumn<QString>("checkAddress");  // PORT stands for a local server's port
  QTest::addColumn<bool>("reached");
  QTest::newRow("layer installed with the program") << ""
                                                    << "http://127.0.0.1:9/" << true;
  QTest::newRow("layer in a folder") << "file:///opt/maps"
                                     << "http://127.0.0.1:9/" << true;
  QTest::newRow("service answers") << "http://maps.example"
                                   << "http://127.0.0.1:PORT/" << true;
  QTest::newRow("service refuses") << "http://maps.example"
                                   << "http://127.0.0.1:9/" << false;
  QTest::newRow("no address") << "http://maps.example"
                              << "" << false;
  QTest::newRow("address without host") << "http://maps.example"
                                        << "tiles" << false;
}

void MapChartsTest::connectionTest() {
  QFETCH(QString, mapsBase);
  QFETCH(QString, checkAddress);
  QFETCH(bool, reached);
  QTcpServer service;
  QVERIFY(service.listen(QHostAddress::LocalHost));
  WindowFixture f;
  f.dm->Settings.MapsBase = mapsBase.toStdString();
  f.dm->Settings.MapCheckAddress =
      QString(checkAddress).replace("PORT", QString::number(service.serverPort())).toStdString();
  QCOMPARE(f.frmMain->Map->ConnectToInternet(), reached);
}

void MapChartsTest::whenAPageIsMadeAndShown() {
  WindowFixture f;
  QTcpServer service;  // stands for the map service's site
  QVERIFY(service.listen(QHostAddress::LocalHost));
  const quint16 port = service.serverPort();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  f.dm->Settings.MapsBase = base;
  f.dm->Settings.MapCheckAddress = base + "/";
  f.Open(f.WriteLog("log.nav", kLog));
  TFrmMain& w = *f.frmMain;
  TMapView& map = *w.Map;
  const QString folder = f.work.path();
  const QString gpx = folder + "/gmap.gpx";

  // Online: the page and the track are written, the browser pointed at the page.
  bool enabledDuringPass = true;
  QTimer::singleShot(0, &w, [&] { enabledDuringPass = w.sPanel3->isEnabled(); });
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 1);
  QVERIFY(!enabledDuringPass);
  QVERIFY(w.sPanel3->isEnabled() && w.Tree->TreeView1->isEnabled() && w.FilterBar->isEnabled());
  QCOMPARE(w.FrontView(), map.spnlGoogleMap);
  QVERIFY(QFile::exists(folder + "/gmap.html"));
  QVERIFY(QFile::exists(gpx));
  QCOMPARE(map.MapURL, QString::fromStdString(MapURL(folder.toStdString())));
  QCOMPARE(map.EmbeddedWB1->page()->requestedUrl(), QUrl(map.MapURL));
  QCOMPARE(map.MappedNodeIndex, map.SelectedNodeIndex());
  QCOMPARE(map.MappedNodeIndex, 1);  // "All" is 0, the first mode 1
  QVERIFY(f.dm->MapUpToDate);

  // A second press only brings the view to the front.
  w.ButtonGPSData->click();
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 1);
  QCOMPARE(w.FrontView(), map.spnlGoogleMap);

  // A mapping clears MapUpToDate, but the same node keeps the page.
  f.dm->MapUpToDate = false;
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 1);

  // Another node: a new page.
  Click(FindNode(w, "005."));
  const std::int32_t journeyNode = map.SelectedNodeIndex();
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 2);
  QCOMPARE(map.MappedNodeIndex, journeyNode);

  // Offline: each press makes the page and the charts again, writes no track and shows nothing new.
  service.close();
  QFile::remove(gpx);
  Click(FindNode(w, "003."));
  const QUrl shown = map.EmbeddedWB1->page()->requestedUrl();
  w.ButtonGMap->click();
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 4);
  QVERIFY(QFile::exists(folder + "/gmap.html"));
  QVERIFY(!QFile::exists(gpx));
  QCOMPARE(map.EmbeddedWB1->page()->requestedUrl(), shown);
  QCOMPARE(map.MappedNodeIndex, journeyNode);
  QVERIFY(!f.dm->MapUpToDate);
  QCOMPARE(f.frmMain->Charts->SpeedPoints().size(), std::size_t{3});
  QVERIFY(w.sPanel3->isEnabled());

  // An empty view (no points of interest in this log): the view comes to the front, nothing more.
  QVERIFY(service.listen(QHostAddress::LocalHost, port));
  w.ButtonPOI->click();
  QVERIFY(f.dm->CDSGeolark.IsEmpty());
  w.ButtonGPSData->click();
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 4);
  QCOMPARE(w.FrontView(), map.spnlGoogleMap);

  // A log opened anew gets its own page even though the same node index is selected again.
  Click(FindNode(w, "General"));
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 5);
  f.Open(f.WriteLog("other.nav", kLog));
  QCOMPARE(map.SelectedNodeIndex(), 1);
  w.ButtonGMap->click();
  QCOMPARE(map.MapPasses(), 6);
  QVERIFY(f.dm->MapUpToDate);
  QVERIFY(f.dialogs.Errors().isEmpty());
}

void MapChartsTest::controlsComeBackWhenThePageCannotBeWritten() {
  WindowFixture f;
  f.Open(f.WriteLog("log.nav", kLog));
  QVERIFY(QDir(f.work.path()).mkpath("gmap.html/in-the-way"));  // a folder where the page goes
  f.frmMain->ButtonGMap->click();
  QCOMPARE(f.dialogs.Errors().size(), 1);
  QVERIFY(f.dialogs.Errors().first().contains("gmap.html"));
  QVERIFY(f.frmMain->sPanel3->isEnabled());
  QVERIFY(f.frmMain->Tree->TreeView1->isEnabled());
  QVERIFY(f.frmMain->FilterBar->isEnabled());
  QVERIFY(!f.dm->MapUpToDate);
  QCOMPARE(f.frmMain->Map->MappedNodeIndex, -1);
  // The charts were refilled and released all the same.
  QCOMPARE(f.frmMain->Charts->SeriesSpeed->upperSeries()->count(), 5);
}

void MapChartsTest::chartsAreSavedAsBitmaps() {
  WindowFixture f;
  f.dm->Settings.MapsBase = "http://127.0.0.1:9";
  f.dm->Settings.MapCheckAddress = "http://127.0.0.1:9/";
  f.Open(f.WriteLog("log.nav", kLog));
  TFrmMain& w = *f.frmMain;
  TChartsView& charts = *w.Charts;
  w.ButtonGMap->click();
  w.ButtonSpeed->click();

  const QString trip = f.work.filePath("Trip1");
  f.dialogs.files = {trip};
  charts.Saveas1->trigger();
  QCOMPARE(f.dialogs.shown.back().kind, QString("save"));
  QCOMPARE(f.dialogs.shown.back().text, QString("Speed"));  // the default name
  QImage speed(trip + ".bmp", "BMP");
  QVERIFY(!speed.isNull());
  QCOMPARE(speed.size(), charts.ChartSpeed->size());
  QCOMPARE(speed.pixelColor(0, 0), QColor(Qt::white));
  QVERIFY(HasColour(speed, Qt::yellow));

  // The altitude chart's own menu saves the altitude chart, over an existing file.
  w.ButtonAltitude->click();
  QCOMPARE(charts.PopupMenu2->actions(), QList<QAction*>{charts.Saveas2});
  QCOMPARE(charts.Saveas2->text(), QString("Save as..."));
  f.dialogs.files = {trip + ".bmp"};
  charts.Saveas2->trigger();
  QCOMPARE(f.dialogs.shown.back().text, QString("Altitude"));
  QImage altitude(trip + ".bmp", "BMP");
  QCOMPARE(altitude.size(), charts.ChartAltitude->size());
  QVERIFY(!HasColour(altitude, Qt::yellow));
  QVERIFY(HasColour(altitude, QColor(128, 255, 0)));

  // Cancelled: nothing written; a folder that does not exist: the error names the file.
  f.dialogs.files = {""};
  charts.Saveas1->trigger();
  QVERIFY(!QFile::exists(f.work.filePath("Speed.bmp")));
  const QString nowhere = f.work.filePath("missing/chart.bmp");
  f.dialogs.files = {nowhere};
  charts.Saveas1->trigger();
  QCOMPARE(f.dialogs.Errors().size(), 1);
  QVERIFY(f.dialogs.Errors().first().contains(nowhere));
}

void MapChartsTest::theWebViewShowsThePage() {
  WindowFixture f;  // MapsBase empty: the layer installed with the program
  f.frmMain->resize(1012, 716);
  f.Open(f.WriteLog("log.nav", kLog));
  TMapView& map = *f.frmMain->Map;
  QWebEngineView* view = map.Browser();
  // Tiles are kept on disk in the user's cache folder, so that they show again offline.
  QWebEngineProfile* profile = view->page()->profile();
  QVERIFY(!profile->isOffTheRecord());
  QCOMPARE(profile->httpCacheType(), QWebEngineProfile::DiskHttpCache);
  QCOMPARE(profile->cachePath(),
           QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Geolark");
  QSignalSpy loaded(view, &QWebEngineView::loadFinished);
  f.frmMain->ButtonGMap->click();
  QVERIFY(loaded.wait(60000));
  QCOMPARE(loaded.first().first().toBool(), true);

  // Wait for the page's start and end markers and the track read from gmap.gpx.
  const QString probe = QStringLiteral(
      "[document.querySelectorAll('#map > .leaflet-map-pane .leaflet-marker-icon').length,"
      " document.querySelectorAll('#map > .leaflet-map-pane .leaflet-overlay-pane "
      "canvas.gmap-tracks[data-drawn-vertices]').length,"
      " document.querySelectorAll('#map > .leaflet-map-pane > .leaflet-geolarkWorld-pane "
      "canvas').length].join(' ')");
  QString seen;
  for (int i = 0; i < 300 && seen != "2 1 1"; ++i) {
    seen = RunScript(view->page(), probe);
    if (seen != "2 1 1") QTest::qWait(100);
  }
  QCOMPARE(seen, QString("2 1 1"));
  // The map box fits the browser, 20 pixels smaller each way.
  const QString box = RunScript(view->page(),
                                "var m = document.getElementById('map');"
                                "m.offsetWidth + 'x' + m.offsetHeight");
  QCOMPARE(box, QString("%1x%2").arg(view->width() - 20).arg(view->height() - 20));
}

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  }
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);  // the web cache goes to a test folder
  MapChartsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MapChartsTest.moc"
