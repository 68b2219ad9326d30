// The window with a long log, driven as a user drives it, offscreen:
//   build/bench/window_bench [POINTS]   (default 1,000,000)
// Measures the Open command until the grid and the tree are drawn, a click on tree nodes until the
// grid is drawn again, and paging through the grid.
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "GenerateLog.h"
#include "QuietDialogs.h"
#include "store/DataModuleGeolark.h"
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
  for (QTreeWidgetItem* node : nodes) {
    clicks.push_back(bench::Seconds([&] {
      tree->setCurrentItem(node);
      Draw(w);
    }));
  }
  if (!clicks.empty()) {
    std::printf("tree click to a drawn grid: median %.1f ms, worst %.1f ms over %zu nodes\n",
                Median(clicks) * 1000, *std::max_element(clicks.begin(), clicks.end()) * 1000,
                clicks.size());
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
  w.SetParameters(nullptr);
  w.SetDataModule(nullptr);
  return 0;
}
