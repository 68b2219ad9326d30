/*
 * Draws the speed and altitude of the selected records as two area charts over time, and saves
 * either one as a bitmap. The constructor builds both panels from one table. A pass over the
 * records calls Begin, Add for each record and End, which keeps every point and redraws. Redraw
 * thins each list with LargestTriangleThreeBuckets to a count set by the speed chart's width, fits
 * the value axis, moves times so that the axis reads wall-clock time, and sets the titles and
 * accessible descriptions. Resizes of either view come through eventFilter and change only the
 * count of time ticks.
 */
#include "ui/Charts.h"

#include <QAction>
#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/Settings.h"
#include "store/DataModuleGeolark.h"
#include "store/NavFile.h"
#include "ui/Dialogs.h"
#include "ui/Translations.h"
#include "ui/mainForm.h"

namespace geolark {

// Keeps `threshold` points, the first and last among them, and takes from each bucket the point
// that best keeps the line's shape. With fewer than 3 wanted, or no more points than that, the
// list comes back whole.
std::vector<QPointF> LargestTriangleThreeBuckets(const std::vector<QPointF>& points,
                                                 std::size_t threshold) {
  const std::size_t n = points.size();
  if (threshold < 3 || n <= threshold) return points;
  std::vector<QPointF> out;
  out.reserve(threshold);
  out.push_back(points.front());
  // The points between the first and the last fall into threshold - 2 buckets; each bucket gives
  // the point that spans the largest triangle with the point kept before it and the mean of the
  // next bucket.
  const double every = static_cast<double>(n - 2) / static_cast<double>(threshold - 2);
  std::size_t kept = 0;
  // With 102 points and a threshold of 12, every is 10. Bucket 0 spans indexes 1 to 10, the next
  // 11 to 20, and the last 91 to 100, whose next bucket is index 101 alone.
  for (std::size_t b = 0; b < threshold - 2; ++b) {
    const auto from = static_cast<std::size_t>(std::floor(static_cast<double>(b) * every)) + 1;
    const auto to = static_cast<std::size_t>(std::floor(static_cast<double>(b + 1) * every)) + 1;
    const auto nextFrom = to;
    // min keeps the last bucket's look-ahead on the final point, which is never in a bucket
    // itself.
    const auto nextTo =
        std::min(n, static_cast<std::size_t>(std::floor(static_cast<double>(b + 2) * every)) + 1);
    double meanX = 0, meanY = 0;
    for (std::size_t i = nextFrom; i < nextTo; ++i) {
      meanX += points[i].x();
      meanY += points[i].y();
    }
    const double count = static_cast<double>(nextTo - nextFrom);
    meanX /= count;
    meanY /= count;
    const QPointF& a = points[kept];
    double best = -1;
    std::size_t chosen = from;
    for (std::size_t i = from; i < to; ++i) {
      // Twice the triangle's area, from the cross product of the sides from a to the mean and from
      // a to the candidate; only the comparison matters, so the factor stays.
      const double area = std::abs((a.x() - meanX) * (points[i].y() - a.y()) -
                                   (a.x() - points[i].x()) * (meanY - a.y()));
      if (area > best) {
        best = area;
        chosen = i;
      }
    }
    out.push_back(points[chosen]);
    // The next bucket measures its triangles from the point just chosen.
    kept = chosen;
  }
  out.push_back(points.back());
  return out;
}

// Milliseconds since 1970 for a DateTime counting seconds from 1899-12-30: kUnixEpoch + 90 gives
// 90000.
qint64 ChartMSecs(DateTime value) {
  // Days from 1899-12-30 to 1970-01-01.
  constexpr DateTime kUnixEpoch = 25569 * kSecondsPerDay;
  return (value - kUnixEpoch) * 1000;
}

namespace {

// The time axis shows local time: move a wall-clock time (kept as if it were UTC) so that the
// axis shows the same clock reading.
qint64 LocalAxisMSecs(qint64 wallAsUtc) {
  // The UTC date and clock fields are read again as local time. At UTC+2 a wall time of 10:00
  // becomes an instant two hours earlier, which the axis shows as 10:00 again.
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(wallAsUtc, Qt::UTC);
  return QDateTime(utc.date(), utc.time()).toMSecsSinceEpoch();
}

// The altitude area's brush: light green RGB(128, 255, 128) crossed on RGB(128, 255, 0).
QBrush AltitudeBrush() {
  // An 8 by 8 tile with both diagonals drawn, so that the tiled brush shows a crossing pattern.
  QImage tile(8, 8, QImage::Format_RGB32);
  tile.fill(QColor(128, 255, 0));
  for (int i = 0; i < 8; ++i) {
    tile.setPixelColor(i, i, QColor(128, 255, 128));
    tile.setPixelColor(7 - i, i, QColor(128, 255, 128));
  }
  return QBrush(tile);
}

// "2008/05/17 10:00:00 – 12:00:05", the date written once within a day.
QString SpanText(qint64 firstMSecs, qint64 lastMSecs) {
  // Both values are wall-clock times kept as UTC, so they are read as UTC; a span across midnight
  // shows both dates.
  const QDateTime first = QDateTime::fromMSecsSinceEpoch(firstMSecs, Qt::UTC);
  const QDateTime last = QDateTime::fromMSecsSinceEpoch(lastMSecs, Qt::UTC);
  const QString format = QStringLiteral("yyyy/MM/dd HH:mm:ss");
  return first.toString(format) + QStringLiteral(" \u2013 ") +
         last.toString(first.date() == last.date() ? QStringLiteral("HH:mm:ss") : format);
}

QString UnitText(std::string_view unit) {
  // Spaces around the unit are trimmed, so no space lands inside the brackets of the axis title
  // and a blank unit counts as empty.
  return QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())).trimmed();
}

QString Number(double value) {
  // Up to 10 significant digits, without trailing zeros.
  return QString::number(value, 'g', 10);
}

}  // namespace

// Up to a day the label shows the clock only; up to 62 days it shows the date over the time, on
// two lines split at "<br>"; beyond that the date only.
QString TimeAxisFormat(qint64 spanMSecs) {
  constexpr qint64 kDay = 86400000;
  if (spanMSecs <= kDay) return QStringLiteral("HH:mm:ss");
  if (spanMSecs <= 62 * kDay) return QStringLiteral("yyyy/MM/dd<br>HH:mm");
  return QStringLiteral("yyyy/MM/dd");
}

int TimeLabelWidth(const QDateTimeAxis* axis) {
  const QFontMetrics metrics(axis->labelsFont());
  int widest = 0;
  // A date-time with wide digits everywhere; each line of the label on its own.
  const QString sample = QDateTime(QDate(2008, 10, 28), QTime(20, 58, 58)).toString(axis->format());
  // Each "<br>" line is measured on its own, since a label is as wide as its widest line.
  for (const QString& line : sample.split(QStringLiteral("<br>"))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return widest;
}

TChartsView::TChartsView(TFrmMain& main, QWidget* parent) : QObject(parent), main_(main) {
  // One row per chart; the loop fills the members through these pointers so that both panels are
  // built the same way.
  struct Setup {
    QWidget** panel;
    const char* panelName;
    QString accessible;
    QChartView** view;
    const char* chartName;
    const char* title;
    QAreaSeries** series;
    const char* seriesName;
    QMenu** menu;
    const char* menuName;
    QAction** action;
    const char* actionName;
    Axes* axes;
  };
  const Setup setups[] = {
      {&spnlSpeed, "spnlSpeed", UiText("NameSpeedChart", "Speed chart"), &ChartSpeed, "ChartSpeed",
       "Speed", &SeriesSpeed, "SeriesSpeed", &PopupMenu1, "PopupMenu1", &Saveas1, "Saveas1",
       &speedAxes_},
      {&spnlAltitude, "spnlAltitude", UiText("NameAltitudeChart", "Altitude chart"), &ChartAltitude,
       "ChartAltitude", "Altitude", &SeriesAltitude, "SeriesAltitude", &PopupMenu2, "PopupMenu2",
       &Saveas2, "Saveas2", &altitudeAxes_},
  };
  for (const Setup& s : setups) {
    *s.panel = new QWidget(parent);
    (*s.panel)->setObjectName(QString::fromLatin1(s.panelName));
    (*s.panel)->setAccessibleName(s.accessible);
    // The chart goes to the QChartView below, which takes ownership; chart->addSeries takes the
    // area series, and the line series and axes are its children.
    auto* chart = new QChart();
    chart->setTitle(QString::fromLatin1(s.title));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    // The area's upper line holds the points; the lower line is set after the loop and filled in
    // Redraw.
    auto* upper = new QLineSeries(chart);
    *s.series = new QAreaSeries(upper);
    (*s.series)->setObjectName(QString::fromLatin1(s.seriesName));
    (*s.series)->setPointsVisible(false);
    (*s.series)->setPointLabelsVisible(false);
    chart->addSeries(*s.series);
    s.axes->x = new QDateTimeAxis(chart);
    s.axes->x->setTickCount(5);
    s.axes->y = new QValueAxis(chart);
    s.axes->y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(s.axes->x, Qt::AlignBottom);
    chart->addAxis(s.axes->y, Qt::AlignLeft);
    (*s.series)->attachAxis(s.axes->x);
    (*s.series)->attachAxis(s.axes->y);
    *s.view = new QChartView(chart, *s.panel);
    (*s.view)->setObjectName(QString::fromLatin1(s.chartName));
    (*s.view)->setAccessibleName(s.accessible);
    (*s.view)->setRenderHint(QPainter::Antialiasing, false);
    (*s.view)->setRubberBand(QChartView::NoRubberBand);
    (*s.view)->setContextMenuPolicy(Qt::CustomContextMenu);
    (*s.view)->installEventFilter(this);
    auto* layout = new QVBoxLayout(*s.panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(*s.view);
    *s.menu = new QMenu(*s.view);
    (*s.menu)->setObjectName(QString::fromLatin1(s.menuName));
    *s.action = (*s.menu)->addAction(UiText("MenuSaveAs", "Save as..."));
    (*s.action)->setObjectName(QString::fromLatin1(s.actionName));
    QChartView* view = *s.view;
    QMenu* menu = *s.menu;
    // The right-click menu pops up at the cursor, mapped from view to screen coordinates.
    connect(view, &QWidget::customContextMenuRequested, menu,
            [view, menu](const QPoint& at) { menu->popup(view->mapToGlobal(at)); });
  }
  // Saveas1 and Saveas2 exist only after the loop, so they are connected here.
  connect(Saveas1, &QAction::triggered, this, [this] { Saveas1Click(); });
  connect(Saveas2, &QAction::triggered, this, [this] { Saveas2Click(); });

  // Speed: yellow down to 0 with a blue outline on white; altitude: green pattern down to the
  // bottom of its axis with a green outline.
  ChartSpeed->chart()->setBackgroundBrush(Qt::white);
  SeriesSpeed->setColor(Qt::yellow);
  SeriesSpeed->setBrush(QColor(Qt::yellow));
  SeriesSpeed->setPen(QPen(QColor(0, 128, 255), 1));
  // A lower line gives each area its floor; Redraw puts two points at the base value in it.
  SeriesSpeed->setLowerSeries(new QLineSeries(SeriesSpeed));
  SeriesAltitude->setLowerSeries(new QLineSeries(SeriesAltitude));
  SeriesAltitude->setColor(QColor(0, 255, 255));
  SeriesAltitude->setBrush(AltitudeBrush());
  SeriesAltitude->setPen(QPen(QColor(0, 128, 0), 1));
  // Draws both charts empty, with the placeholder time range and a 0 to 1 value range before nice
  // numbers.
  Redraw();
}

// The selection text is taken here, so the titles name the selection the points came from even
// when the filter changes before the next pass.
void TChartsView::Begin() {
  speed_.clear();
  altitude_.clear();
  subject_ = SelectionText();
}

QString TChartsView::SelectionText() const {
  // Without a data module no selection is named.
  if (!main_.HasDataModule()) return {};
  const TdmGeolark& dm = main_.Dm();
  auto modeName = [&](int mode) {
    // Index 0 and indexes past ModeNames are shown as "mode N".
    if (mode >= 1 && mode < static_cast<int>(dm.ModeNames.size())) {
      return QString::fromStdString(dm.ModeNames[static_cast<std::size_t>(mode)]);
    }
    return UiText("ChartMode", "mode %1").arg(mode);
  };
  // The first case that holds names the selection: points of interest, then a range filter, which
  // wins over a mode or journey filter, then mode, then journey.
  if (dm.FilterType == kFilterPoi) return UiText("ChartPointsOfInterest", "points of interest");
  if (dm.RangeFilterActive || dm.FilterType == kFilterRange) {
    return UiText("ChartRange", "filtered range");
  }
  if (dm.FilterType == kFilterMode) return modeName(dm.FilterMode);
  if (dm.FilterType == kFilterJourney) {
    return UiText("ChartJourney", "%1, journey %2")
        .arg(modeName(dm.FilterMode))
        .arg(dm.FilterJourney);
  }
  return UiText("ChartAllModes", "all modes");
}

bool TChartsView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == ChartSpeed) FitTimeAxis(speedAxes_.x, ChartSpeed->width());
    if (watched == ChartAltitude) FitTimeAxis(altitudeAxes_.x, ChartAltitude->width());
  }
  // Only the two chart views are watched; the event is always passed on.
  return QObject::eventFilter(watched, event);
}

void TChartsView::FitTimeAxis(QDateTimeAxis* axis, int chartWidth) {
  // The plot takes the chart's width less the value axis and the margins; each label gets its
  // share of it with room to spare.
  const int plot = std::max(100, chartWidth - 110);
  // e.g. an 800 pixel chart leaves 690 for the plot; with 100 pixel labels each takes 124, and 690
  // / 124 + 1 gives 6 ticks, within the clamp of 2 to 9.
  const int label = TimeLabelWidth(axis) + 24;
  axis->setTickCount(std::clamp(plot / label + 1, 2, 9));
}

void TChartsView::Add(DateTime x, double speed, double altitude) {
  // The time is kept as a double in milliseconds since 1970, the unit Redraw and SpanText read
  // back.
  const auto ms = static_cast<double>(ChartMSecs(x));
  speed_.emplace_back(ms, speed);
  altitude_.emplace_back(ms, altitude);
}

void TChartsView::End() {
  // Points are drawn only here, once per pass, not on each Add.
  Redraw();
}

void TChartsView::Redraw() {
  const UnitOfMeasure& unit = UnitOf(main_.HasDataModule() ? main_.Dm().Settings.MesureUnit : -1);
  struct Target {
    const std::vector<QPointF>& points;
    QChartView* view;
    QAreaSeries* series;
    Axes axes;
    bool fromZero;  // the area goes down to 0, else to the bottom of the axis
    QString title;
    QString unit;
  };
  const Target targets[] = {{speed_, ChartSpeed, SeriesSpeed, speedAxes_, true,
                             UiText("ChartSpeed", "Speed"), UnitText(unit.speed)},
                            {altitude_, ChartAltitude, SeriesAltitude, altitudeAxes_, false,
                             UiText("ChartAltitude", "Altitude"), UnitText(unit.altitude)}};
  for (const Target& t : targets) {
    // Both charts are thinned to the same count, set by the speed chart's width.
    std::vector<QPointF> drawn = LargestTriangleThreeBuckets(t.points, DrawnPointLimit());
    double low = 0.0, high = 1.0;
    if (!drawn.empty()) {
      const auto [mn, mx] =
          std::minmax_element(drawn.begin(), drawn.end(),
                              [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
      // Speed areas start at 0, so values from 3 to 20 give a range of 0 to 20; altitude keeps its
      // own minimum and maximum.
      low = t.fromZero ? std::min(0.0, mn->y()) : mn->y();
      high = std::max(mx->y(), t.fromZero ? 0.0 : mx->y());
    }
    // A flat series, e.g. all at 250, gets the range 250 to 251 so that the axis has a height.
    if (high <= low) high = low + 1;
    t.axes.y->setRange(low, high);
    t.axes.y->applyNiceNumbers();
    // Altitude fills down to the axis minimum after nice numbers widened the range, so its area
    // reaches the bottom of the plot.
    const double base = t.fromZero ? 0.0 : t.axes.y->min();

    QList<QPointF> line;
    line.reserve(static_cast<qsizetype>(drawn.size()));
    for (const QPointF& p : drawn) {
      // Each time is moved with LocalAxisMSecs, since the axis reads local time, so it shows the
      // log's clock.
      line.append(QPointF(static_cast<double>(LocalAxisMSecs(static_cast<qint64>(p.x()))), p.y()));
    }
    // With no points the axis shows one minute from 2000-01-01 as a placeholder.
    qint64 first = LocalAxisMSecs(ChartMSecs(EncodeDateTime(2000, 1, 1)));
    qint64 last = first + 60000;
    QList<QPointF> bottom;
    if (!line.isEmpty()) {
      first = static_cast<qint64>(line.front().x());
      last = static_cast<qint64>(line.back().x());
      // The lower line spans the same times at the base, so the area fills between it and the
      // data.
      bottom = {QPointF(line.front().x(), base), QPointF(line.back().x(), base)};
      // One point, or all points at one time, is widened by 30 seconds each way so that the time
      // range is not empty.
      if (last <= first) {
        first -= 30000;
        last += 30000;
      }
    }
    t.series->upperSeries()->replace(line);
    t.series->lowerSeries()->replace(bottom);
    // The label format follows the span and is set before FitTimeAxis measures a label.
    t.axes.x->setFormat(TimeAxisFormat(last - first));
    t.axes.x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    t.axes.y->setRange(t.axes.y->min(), t.axes.y->max());
    FitTimeAxis(t.axes.x, t.view->width());

    // Units on both axes; the title names the selection and the time span charted, so that a
    // chart of an earlier selection says so.
    // Chart and axis titles are drawn as rich text; names from the log or the language file are
    // shown as they are written.
    t.axes.x->setTitleText(UiText("ChartTimeAxis", "Date and time").toHtmlEscaped());
    t.axes.y->setTitleText(
        (t.unit.isEmpty() ? t.title : QStringLiteral("%1 (%2)").arg(t.title, t.unit))
            .toHtmlEscaped());
    QString title = t.title;
    QString description = UiText("ChartEmpty", "%1: no data yet").arg(t.title);
    // The title and description use every point, not the thinned ones, so the span and the
    // extremes are exact.
    if (!t.points.empty()) {
      // SpanText reads these wall-clock values as UTC, so they are not moved by LocalAxisMSecs.
      const QString span = SpanText(static_cast<qint64>(t.points.front().x()),
                                    static_cast<qint64>(t.points.back().x()));
      title = QStringLiteral("%1 \u2014 %2, %3").arg(t.title, subject_, span);
      const auto [mn, mx] =
          std::minmax_element(t.points.begin(), t.points.end(),
                              [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
      // The first arg fills %1 to %3, the count fills %4 and the last three fill %5 to %7; trimmed
      // drops the trailing space when the unit is empty.
      description = UiText("ChartDescription", "%1 of %2, %3: %4 points, minimum %5, maximum %6 %7")
                        .arg(t.title, subject_, span)
                        .arg(t.points.size())
                        .arg(Number(mn->y()), Number(mx->y()), t.unit);
    }
    t.view->chart()->setTitle(title.toHtmlEscaped());
    t.view->setAccessibleDescription(description.trimmed());
  }
}

std::size_t TChartsView::DrawnPointLimit() const {
  // A negative width counts as 0, which clamps to kMinDrawnChartPoints.
  const auto width = static_cast<std::size_t>(std::max(ChartSpeed->width(), 0));
  return std::clamp(width, kMinDrawnChartPoints, kMaxDrawnChartPoints);
}

void TChartsView::Saveas1Click() {
  SaveChart(ChartSpeed, QStringLiteral("Speed"));
}

void TChartsView::Saveas2Click() {
  SaveChart(ChartAltitude, QStringLiteral("Altitude"));
}

void TChartsView::SaveChart(QChartView* chart, const QString& defaultName) {
  int filter = 1;
  QString file =
      main_.Dialogs().GetSaveFileName(&main_, UiText("CaptionSaveChart", "Save as"), defaultName,
                                      {QStringLiteral("*.bmp (*.bmp)")}, &filter, false);
  if (file.isEmpty()) return;
  // The dialog offers only BMP; a name without a suffix gets ".bmp" to match the contents.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".bmp");
  // SaveChartBitmap throws GeolarkError when the file cannot be written, and it runs inside
  // main_.Guard.
  main_.Guard([&] { SaveChartBitmap(chart, file); });
}

void TChartsView::SaveChartBitmap(QChartView* chart, const QString& fileName) {
  // The image has the view's size, with a white ground under the rendered chart.
  QImage image(chart->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter's scope ends before the image is encoded, so all drawing is finished first.
    QPainter painter(&image);
    chart->render(&painter);
  }
  // The bitmap is built in memory first; QSaveFile then writes a temporary file and replaces the
  // target only on commit, so a failed write leaves any existing file as it was.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    // The message carries the file name and the reason QSaveFile gives.
    throw GeolarkError("ErrorCannotWriteChart", "Cannot write the chart to \"%1\": %2.",
                       {fileName.toStdString(), out.errorString().toStdString()});
  }
}

}  // namespace geolark
