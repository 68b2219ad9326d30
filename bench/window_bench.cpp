// The window with a long log, driven as a user drives it, offscreen:
//   build/bench/window_bench [POINTS]   (default 1,000,000)
// Measures the Open command until the grid and the tree are drawn, a click on tree nodes until the
// grid is drawn again, paging through the grid, and the commands on the open log until the window
// is drawn again: the range filter (funnel), POI, a click on the selected node after POI,
// Ctrl+Delete, and a log handed over by a second start (10k points, and the 1M log itself).
// Each figure is wall time with the program's processor time beside it (all its threads), the best
// of a few runs: a machine shared with other work inflates wall time, not processor time.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "GenerateLog.h"
#include "QuietDialogs.h"
#include "store/DataModuleGeolark.h"
#include "ui/FilterBar.h"
#include "ui/FormDownloadParams.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/QtSettingsStorage.h"
#include "ui/mainForm.h"

namespace {

using namespace geolark;

// Draws the grid and the tree now, as the next frame would.
void Draw(TFrmMain& w) {
  QApplication::processEvents();
  w.dbgrd1->viewport()->repaint();
  w.Tree->TreeView1->viewport()->repaint();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best wall time and best processor time of `runs` runs of `prepare` (not timed) then `work`.
struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
};
Timing Time(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  Timing best;
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    const double cpu = ProcessorSeconds();
    const double wall = bench::Seconds(work);
    best.cpu = std::min(best.cpu, ProcessorSeconds() - cpu);
    best.wall = std::min(best.wall, wall);
  }
  return best;
}

void Report(const char* what, const Timing& t) {
  std::printf("%-44s %8.1f ms (processor %6.1f ms)\n", what, t.wall * 1000, t.cpu * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::size_t points = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  QApplication app(argc, argv);
  QTemporaryDir work;
  QDir::setCurrent(work.path());
  const QString log = work.filePath("bench.nav");
  bench::LogShape shape;
  shape.points = points;
  bench::GenerateNavFile(shape, log.toStdString());

  bench::QuietDialogs dialogs;
  dialogs.file = log;
  TFrmMain w(dialogs);
  TdmGeolark dm;
  auto storage = TQtSettingsStorage::AtPath(work.filePath("settings.ini"));
  dm.DataModuleCreate(storage.get());
  w.SetDataModule(&dm);
  TFrmParameters parameters(&w);
  w.SetParameters(&parameters);
  w.show();
  Draw(w);

  // Wall time, and the processor time of the program (which a machine shared with other work
  // does not inflate).
  const std::clock_t cpuStart = std::clock();
  const double open = bench::Seconds([&] {
    w.ButtonOpenFileClick();
    Draw(w);
  });
  const double openCpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::printf(
      "open %zu points to a drawn grid and tree: %.3f s (processor %.3f s; %zu records in the "
      "view)\n",
      points, open, openCpu, dm.CDSGeolark.RecordCount());

  // Tree clicks: every mode node and up to 40 journeys, then "All" again.
  QTreeWidget* tree = w.Tree->TreeView1;
  std::vector<QTreeWidgetItem*> nodes;
  QTreeWidgetItem* all = tree->topLevelItem(0);
  for (int m = 0; all && m < all->childCount(); ++m) {
    QTreeWidgetItem* mode = all->child(m);
    nodes.push_back(mode);
    for (int j = 0; j < mode->childCount() && j < 10; ++j) nodes.push_back(mode->child(j));
  }
  if (all) nodes.push_back(all);
  std::vector<double> clicks;
  std::vector<double> clickCpu;
  for (QTreeWidgetItem* node : nodes) {
    const Timing t = Time(1, {}, [&] {
      tree->setCurrentItem(node);
      Draw(w);
    });
    clicks.push_back(t.wall);
    clickCpu.push_back(t.cpu);
  }
  if (!clicks.empty()) {
    std::printf(
        "tree click to a drawn grid: median %.1f ms, worst %.1f ms over %zu nodes (processor: "
        "median %.1f ms, worst %.1f ms)\n",
        Median(clicks) * 1000, *std::max_element(clicks.begin(), clicks.end()) * 1000,
        clicks.size(), Median(clickCpu) * 1000,
        *std::max_element(clickCpu.begin(), clickCpu.end()) * 1000);
  }

  // Paging through the grid of the whole log.
  QScrollBar* bar = w.dbgrd1->verticalScrollBar();
  const int pages = 500;
  const int step = std::max(1, bar->maximum() / pages);
  std::vector<double> frames;
  for (int i = 0, v = 0; i < pages && v <= bar->maximum(); ++i, v += step) {
    frames.push_back(bench::Seconds([&] {
      bar->setValue(v);
      w.dbgrd1->viewport()->repaint();
    }));
  }
  std::printf("grid page redraw: median %.2f ms, worst %.2f ms over %zu pages\n",
              Median(frames) * 1000, *std::max_element(frames.begin(), frames.end()) * 1000,
              frames.size());

  // The commands on the open log, each until the window is drawn again.
  std::printf("\ncommands on the %zu-point log, best of 3:\n", points);
  QTreeWidgetItem* firstMode = all && all->childCount() > 0 ? all->child(0) : all;
  const auto selectFirstMode = [&] {
    tree->setCurrentItem(firstMode);
    Draw(w);
  };
  // The funnel and POI leave the largest view there is: the whole log ("All").
  const auto selectAll = [&] {
    tree->setCurrentItem(all);
    Draw(w);
  };
  // The funnel: the middle third of the log's time, speeds 5 to 80.
  const DateTime first = dm.CDSGeolark.OrderedRecord(0).dateTime;
  const DateTime last = dm.CDSGeolark.OrderedRecord(dm.CDSGeolark.TotalCount() - 1).dateTime;
  const QDateTime from = ToQDateTime(first + (last - first) / 3);
  const QDateTime to = ToQDateTime(last - (last - first) / 3);
  TFilterBar& filters = *w.FilterBar;
  Report("funnel (range filter) to a drawn grid",
         Time(
             3,
             [&] {
               selectAll();
               filters.DatePickerStart->setDate(from.date());
               filters.TimePickerStart->setTime(from.time());
               filters.DatePickerEnd->setDate(to.date());
               filters.TimePickerEnd->setTime(to.time());
               filters.ComboBoxSpeedOver->setEditText("5");
               filters.ComboBoxSpeedLower->setEditText("80");
             },
             [&] {
               filters.ButtonFiltering->click();
               Draw(w);
             }));
  std::printf("  (%zu records in the range)\n", dm.CDSGeolark.RecordCount());
  Report("POI to a drawn grid", Time(3, selectAll, [&] {
           w.ButtonPOI->click();
           Draw(w);
         }));
  std::printf("  (%zu points of interest)\n", dm.CDSGeolark.RecordCount());
  Report("click on the selected node after POI", Time(
                                                     3,
                                                     [&] {
                                                       selectFirstMode();
                                                       w.ButtonPOI->click();
                                                       Draw(w);
                                                     },
                                                     [&] {
                                                       emit tree->itemClicked(firstMode, 0);
                                                       Draw(w);
                                                     }));
  // Ctrl+Delete in the middle of the grid of "All", confirmed.
  tree->setCurrentItem(all);
  Draw(w);
  dialogs.confirm = true;
  const std::size_t before = dm.CDSGeolark.RecordCount();
  Report("Ctrl+Delete to a drawn grid", Time(
                                            3,
                                            [&] {
                                              dm.CDSGeolark.MoveTo(before / 2);
                                              w.dbgrd1->ShowCurrentRecord();
                                              Draw(w);
                                            },
                                            [&] {
                                              QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete,
                                                            Qt::ControlModifier);
                                              QApplication::sendEvent(w.dbgrd1, &key);
                                              Draw(w);
                                            }));
  dialogs.confirm = false;
  if (dm.CDSGeolark.RecordCount() != before - 3) std::printf("  (Ctrl+Delete did not delete)\n");

  // A log handed over by a second start while this one is open: a small one, then this one.
  const QString small = work.filePath("small.nav");
  shape.points = 10000;
  bench::GenerateNavFile(shape, small.toStdString());
  Report("handed-over 10k log to a drawn grid and tree", Time(
                                                             3, [&] { w.OpenHandedOver(log); },
                                                             [&] {
                                                               w.OpenHandedOver(small);
                                                               Draw(w);
                                                             }));
  Report("handed-over log of this size, drawn", Time(1, {}, [&] {
           w.OpenHandedOver(log);
           Draw(w);
         }));
  w.SetParameters(nullptr);
  w.SetDataModule(nullptr);
  return 0;
}
