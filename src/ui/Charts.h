// The speed and altitude views spnlSpeed and spnlAltitude with their area charts ChartSpeed and
// ChartAltitude. The map page pass fills them (Begin, Add per record, End); each chart saves
// itself as a bitmap from its context menu.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <cstddef>
#include <vector>

#include "store/DateTime.h"

class QAction;
class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QMenu;
class QValueAxis;
class QWidget;

namespace geolark {

class TFrmMain;

// A series draws about one point per pixel of the chart's width, at most this many; longer views
// are thinned for drawing only (the area's fill costs time with every point on each repaint).
inline constexpr std::size_t kMaxDrawnChartPoints = 4000;
inline constexpr std::size_t kMinDrawnChartPoints = 200;

// Largest-triangle-three-buckets: picks `threshold` of `points` (x ascending) that keep the
// shape of the line, peaks and troughs included; the first and the last point always stay.
// Answers the points unchanged when there are no more than `threshold` (or threshold < 3).
std::vector<QPointF> LargestTriangleThreeBuckets(const std::vector<QPointF>& points,
                                                 std::size_t threshold);

// A log date-time as the chart's time axis shows it: the same wall-clock time.
qint64 ChartMSecs(DateTime value);

class TChartsView final : public QObject {
 public:
  TChartsView(TFrmMain& main, QWidget* parent);
  QWidget* SpeedPanel() const { return spnlSpeed; }
  QWidget* AltitudePanel() const { return spnlAltitude; }

  QWidget* spnlSpeed;
  QWidget* spnlAltitude;
  QChartView* ChartSpeed;
  QChartView* ChartAltitude;
  QAreaSeries* SeriesSpeed;
  QAreaSeries* SeriesAltitude;
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  QAction* Saveas1;
  QAction* Saveas2;

  // Filling by the map page pass: clear and hold, one point per record, then draw once.
  void Begin();
  void Add(DateTime x, double speed, double altitude);
  void End();

  // How many points a series draws at most at the charts' present width.
  std::size_t DrawnPointLimit() const;
  // The points of the last pass (all of them, as charted); the drawn series may hold fewer.
  const std::vector<QPointF>& SpeedPoints() const { return speed_; }
  const std::vector<QPointF>& AltitudePoints() const { return altitude_; }

  void Saveas1Click();
  void Saveas2Click();

  // Draws a chart at its size on white into a BMP file (written whole or not at all). Throws
  // GeolarkError naming the file when it cannot be written.
  static void SaveChartBitmap(QChartView* chart, const QString& fileName);

  // What the charts show since the last pass: the selection ("Sport, journey 5") and its time
  // span; empty before the first pass.
  const QString& Subject() const { return subject_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Axes {
    QDateTimeAxis* x;
    QValueAxis* y;
  };
  void SaveChart(QChartView* chart, const QString& defaultName);
  void Redraw();
  // The selection the view holds now, in words.
  QString SelectionText() const;
  // Time labels that fit under their ticks at the chart's present width.
  static void FitTimeAxis(QDateTimeAxis* axis, int chartWidth);

  TFrmMain& main_;
  Axes speedAxes_{};
  Axes altitudeAxes_{};
  std::vector<QPointF> speed_;
  std::vector<QPointF> altitude_;
  QString subject_;
};

// The time axis's label format for a span of `spanMSecs`: the clock within a day, the date and
// the clock (two lines) beyond it, the date alone beyond two months.
QString TimeAxisFormat(qint64 spanMSecs);
// The widest line of a time label in that format, in pixels of the axis font.
int TimeLabelWidth(const QDateTimeAxis* axis);

}  // namespace geolark
