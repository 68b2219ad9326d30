// The main window driven through its real handlers with scripted dialogs.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "ui/FilterBar.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/SummaryView.h"
#include "ui/Translations.h"

using namespace geolark;
using namespace geolark::test;

namespace {

// Mode 1 journeys 12 and 3, mode 4 journey 5, a point of interest and an unnamed mode 0.
const QByteArray kTwoModes =
    "2008/05/17 10:00:00,121.5000,E,25.0000,N,10,0,1,3,,,\r\n"
    "2008/05/17 10:00:01,121.5010,E,25.0010,N,12,36,1,3,,,\r\n"
    "2008/05/17 11:00:00,121.5100,E,25.0100,N,30,60.5,1,12,,,\r\n"
    "2008/05/17 11:30:00,121.5200,E,25.0200,N,5,0,-1,0,,,\r\n"
    "2008/05/17 12:00:00,121.5300,E,25.0300,N,-3,61.5,4,5,,,\r\n"
    "2008/05/17 12:00:05,121.5310,E,25.0310,N,8,59.5,4,5,,,\r\n"
    "2008/05/17 13:00:00,121.5400,E,25.0400,N,9,10,0,9,,,\r\n";

// Collects the display text of one grid column, top row first, so a whole view can be compared
// with one list. Column 0 holds the record time; after the General node is chosen, column 10 reads
// "1" on each of its three rows.
QStringList GridColumn(TFrmMain& w, int column) {
  QStringList out;
  auto* m = w.dbgrd1->model();
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

// Walks the tree depth-first, parent before children, and prefixes each label with one dash per
// level: "All", then "-General", then "--003.…". One list compares both the labels and the
// nesting. The walker is a std::function because the lambda calls itself.
QStringList TreeTexts(TFrmMain& w) {
  QStringList out;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    out << QString(depth, '-') + item->text(0);
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < w.Tree->TreeView1->topLevelItemCount(); ++i) {
    walk(w.Tree->TreeView1->topLevelItem(i), 0);
  }
  return out;
}

// Returns the first item anywhere in the tree whose label matches exactly, or null. Click
// dereferences its argument, so callers that click must find the node.
QTreeWidgetItem* FindNode(TFrmMain& w, const QString& text) {
  const auto items = w.Tree->TreeView1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return items.isEmpty() ? nullptr : items.first();
}

// Sends a real mouse click so the tree's own selection handlers run, instead of setting the
// current item directly.
void Click(QTreeWidgetItem* node) {
  QTreeWidget* tree = node->treeWidget();
  tree->scrollToItem(node);  // opens the branches above it
  // A collapsed or off-screen item has no usable rectangle, so the scroll above must come first.
  const QRect r = tree->visualItemRect(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// Every test slot except the data function builds its own WindowFixture, so no window, log or
// scripted dialog state carries over between tests.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startState();
  void openTwoModesSelectsTheFirstModeNode();
  void openOneRecordSelectsNoNode();
  void cancelledOpenAndFailedLoadKeepEverything();
  void poiThenClickOnTheSelectedNode();
  void rangeFilterSetsPickersAndPicture();
  void speedBoxesTakeDigitsOnly();
  // QtTest calls this first; each row runs summaryInEachUnit once with its own unit and expected
  // texts.
  void summaryInEachUnit_data();
  void summaryInEachUnit();
  void viewButtonsKeepTheGridSelection();
  void ctrlDeleteAsksBeforeDeleting();
  void saveWritesTheChosenFormat();
  void badJourneyNodeShowsAnErrorAndKeepsTheSelection();
  void tracksOpenFromTheDialogAndByDrop();
};

// Checks the defaults before any file is opened: an empty grid and tree, today's whole day in the
// pickers, speed limits 0 to 200, and no dialog shown.
void WindowTest::startState() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  QCOMPARE(w.FrontView(), w.spnlGPSData);
  QCOMPARE(w.dbgrd1->model()->rowCount(), 0);
  QCOMPARE(w.Tree->TreeView1->topLevelItemCount(), 0);
  QCOMPARE(w.FilterBar->DatePickerStart->date(), QDate::currentDate());
  QCOMPARE(w.FilterBar->DatePickerEnd->date(), QDate::currentDate());
  QCOMPARE(w.FilterBar->TimePickerStart->time(), QTime(0, 0, 0));
  QCOMPARE(w.FilterBar->TimePickerEnd->time(), QTime(23, 59, 59));
  QCOMPARE(w.FilterBar->ComboBoxSpeedOver->currentText(), QString("0"));
  QCOMPARE(w.FilterBar->ComboBoxSpeedLower->currentText(), QString("200"));
  QCOMPARE(w.FilterBar->ComboBoxTimeZone->currentText(), QString("0"));
  QCOMPARE(w.FilterBar->ComboBoxRecordInterval->currentText(), QString("1"));
  QVERIFY(!w.ComboBoxComport->isEnabled());
  // Only the suffix is checked, so the text in front of the version can change freely.
  QVERIFY(w.windowTitle().endsWith(" 2.1.1.26"));
  QCOMPARE(w.FilterBar->FilterPicture(), 0);
  QCOMPARE(w.Summary->slblTotalDistance->text(), QString("0"));
  QCOMPARE(Hint(w.ButtonDownload), QString("Download"));
  QCOMPARE(w.ButtonDownload->accessibleName(), QString("Download"));
  QVERIFY(f.dialogs.shown.empty());
}

void WindowTest::openTwoModesSelectsTheFirstModeNode() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  // Opening runs the scripted open dialog and then the completion message, in that order. Journeys
  // sit under their mode, numbered with three digits and sorted by number (3 before 12). The 11:30
  // record (mode -1) and the 13:00 record (mode 0) get no node.
  f.Open(f.WriteLog("two.nav", kTwoModes));
  QCOMPARE(f.dialogs.Kinds(), QStringList({"open", "message"}));
  QCOMPARE(f.dialogs.shown.back().text, QString("Completed!"));
  QCOMPARE(f.dialogs.shown.back().caption, QString("Data Operation"));
  QCOMPARE(TreeTexts(w),
           QStringList({"All", "-General", "--003.2008/05/17 10:00:00", "--012.2008/05/17 11:00:00",
                        "-Sport", "--005.2008/05/17 12:00:00"}));
  // After a load, the first mode node is current and the grid shows its three records.
  QCOMPARE(w.Tree->TreeView1->currentItem()->text(0), QString("General"));
  QCOMPARE(GridColumn(w, 10), QStringList({"1", "1", "1"}));
  QCOMPARE(w.FrontView(), w.spnlGPSData);
  // The first record of the view is current and selected in the grid.
  QCOMPARE(w.dbgrd1->currentIndex().row(), 0);
  // A journey node selects that journey only.
  Click(FindNode(w, "005.2008/05/17 12:00:00"));
  QCOMPARE(GridColumn(w, 0), QStringList({"2008/05/17 12:00:00", "2008/05/17 12:00:05"}));
  // The filter kind after a click on a journey node; the bad-journey test expects a different
  // value to remain when that click fails.
  QCOMPARE(f.dm->FilterType, 2);
}

void WindowTest::openOneRecordSelectsNoNode() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  // One record of mode 3, journey 1, builds three nodes (All, the mode, the journey), yet none of
  // them becomes current.
  f.Open(f.WriteLog("one.nav", "2008/05/17 10:00:00,121.5,E,25.0,N,10,0,3,1,,,\r\n"));
  QCOMPARE(w.Tree->TreeView1->currentItem(), nullptr);
  QCOMPARE(TreeTexts(w).size(), 3);
  QCOMPARE(GridColumn(w, 0), QStringList({"2008/05/17 10:00:00"}));
}

void WindowTest::cancelledOpenAndFailedLoadKeepEverything() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kTwoModes));
  const QStringList tree = TreeTexts(w);
  const QStringList grid = GridColumn(w, 0);
  f.dialogs.shown.clear();

  // The scripted dialog answers with an empty name, which counts as a cancel: only the open dialog
  // appears and nothing reloads.
  f.dialogs.files.push_back("");  // cancelled
  w.ButtonOpenFileClick();
  QCOMPARE(f.dialogs.Kinds(), QStringList({"open"}));
  QCOMPARE(TreeTexts(w), tree);
  QCOMPARE(GridColumn(w, 0), grid);

  // A line of more than 120 columns fails the load: the error names the file, nothing changes.
  QByteArray bad = "2008/05/17 10:00:00";
  // The date plus 130 ",1" fields gives 131 columns, which is past the 120 limit.
  for (int i = 0; i < 130; ++i) bad += ",1";
  f.dialogs.shown.clear();
  f.Open(f.WriteLog("bad.nav", bad + "\r\n"));
  QCOMPARE(f.dialogs.Kinds(), QStringList({"open", "error"}));
  QVERIFY2(f.dialogs.Errors().first().contains("bad.nav"), qPrintable(f.dialogs.Errors().first()));
  QCOMPARE(TreeTexts(w), tree);
  QCOMPARE(GridColumn(w, 0), grid);
  // The busy cursor must be removed even when the load fails.
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

void WindowTest::poiThenClickOnTheSelectedNode() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kTwoModes));
  // Saved so the later check can show that the point-of-interest view leaves the summary alone.
  const QString summaryBefore = w.Summary->slblTotalDistance->text();
  // Only the 11:30 record, whose mode field is -1, passes, and the filter kind becomes -1.
  w.ButtonPOI->click();
  QCOMPARE(GridColumn(w, 0), QStringList({"2008/05/17 11:30:00"}));
  QCOMPARE(f.dm->FilterType, -1);
  // The summary is not refreshed by the points of interest.
  QCOMPARE(w.Summary->slblTotalDistance->text(), summaryBefore);
  // A click on the node already selected returns to its own selection.
  Click(w.Tree->TreeView1->currentItem());
  QCOMPARE(GridColumn(w, 10), QStringList({"1", "1", "1"}));
  QCOMPARE(w.FilterBar->FilterPicture(), 0);
}

void WindowTest::rangeFilterSetsPickersAndPicture() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kTwoModes));
  auto& bar = *w.FilterBar;
  // Range 10:00:01 to 12:00:00 with speeds 0 to 60. The 10:00:00 record falls before the start.
  // 10:00:01 (speed 36) passes, as do 11:00:00 (60.5 rounds to 60) and 11:30:00 (speed 0).
  // 12:00:00 fails on speed 62, and 12:00:05 falls after the end.
  bar.DatePickerStart->setDate(QDate(2008, 5, 17));
  bar.TimePickerStart->setTime(QTime(10, 0, 1));
  bar.DatePickerEnd->setDate(QDate(2008, 5, 17));
  bar.TimePickerEnd->setTime(QTime(12, 0, 0));
  bar.ComboBoxSpeedOver->setEditText("0");
  bar.ComboBoxSpeedLower->setEditText("60");
  bar.ButtonFiltering->click();
  // Every mode inside the range passes; 60.5 rounds to 60, 61.5 to 62.
  QCOMPARE(GridColumn(w, 0),
           QStringList({"2008/05/17 10:00:01", "2008/05/17 11:00:00", "2008/05/17 11:30:00"}));
  QCOMPARE(bar.FilterPicture(), 1);
  QVERIFY(f.dm->RangeFilterActive);
  QCOMPARE(bar.TimePickerStart->time(), QTime(10, 0, 1));
  // The end picker moves from 12:00:00 to 11:30:00, the time of the last record that passed.
  QCOMPARE(bar.TimePickerEnd->time(), QTime(11, 30, 0));
  // An empty view: the filter button does nothing until a node is chosen.
  bar.ComboBoxSpeedOver->setEditText("70");
  bar.ComboBoxSpeedLower->setEditText("10");
  bar.ButtonFiltering->click();
  QCOMPARE(w.dbgrd1->model()->rowCount(), 0);
  QCOMPARE(w.Summary->slblTotalDistance->text(), QString("0 KMs"));
  bar.ComboBoxSpeedOver->setEditText("0");
  bar.ComboBoxSpeedLower->setEditText("200");
  // Even the default 0 to 200 range brings no rows back here.
  bar.ButtonFiltering->click();
  QCOMPARE(w.dbgrd1->model()->rowCount(), 0);
}

void WindowTest::speedBoxesTakeDigitsOnly() {
  WindowFixture f;
  auto& bar = *f.frmMain->FilterBar;
  // Keys reach the combo box that holds the focus (as typed by a user), not its line edit.
  QComboBox* over = bar.ComboBoxSpeedOver;
  // selectAll makes the first typed character replace the current "0".
  over->setFocus();
  over->lineEdit()->selectAll();
  // Only the 5 and the 7 survive out of "a-5x7".
  QTest::keyClicks(over, "a-5x7");
  QCOMPARE(over->currentText(), QString("57"));
  // Letters, minus and point at the end or the start are discarded alike.
  QTest::keyClick(over, Qt::Key_End);
  QTest::keyClicks(over, "x-.");
  QTest::keyClick(over, Qt::Key_Home);
  QTest::keyClicks(over, "-");
  QCOMPARE(over->currentText(), QString("57"));
  // Text that comes without keys holds digits only as well.
  over->lineEdit()->insert("1a");
  QCOMPARE(over->currentText(), QString("57"));
  // An emptied box reads its default, selected: the digits typed next replace it.
  QComboBox* lower = bar.ComboBoxSpeedLower;
  lower->setFocus();
  lower->lineEdit()->selectAll();
  // Backspace empties the box, which puts its default "200" back, selected.
  QTest::keyClick(lower, Qt::Key_Backspace);
  QCOMPARE(lower->currentText(), QString("200"));
  QCOMPARE(lower->lineEdit()->selectedText(), QString("200"));
  QTest::keyClicks(lower, "90");
  QCOMPARE(lower->currentText(), QString("90"));
  // An eleven-digit value is refused, and the box falls back to "0", the same default startState
  // shows for it.
  bar.ComboBoxSpeedOver->setEditText("99999999999");
  QCOMPARE(bar.ComboBoxSpeedOver->currentText(), QString("0"));
}

void WindowTest::summaryInEachUnit_data() {
  QTest::addColumn<int>("unit");
  QTest::addColumn<QStringList>("texts");
  // One row per unit value, 0 to 2. Journey 3 is two records one second apart, with heights 10 and
  // 12 and speeds 0 and 36. The distance is shown to two places.
  QTest::newRow("metric") << 0
                          << QStringList({"0.15 KMs", "00:00:01", "00:00:01", "12 Meters",
                                          "10 Meters", "36 KMs/h", "539 KMs/h"});
  QTest::newRow("imperial") << 1
                            << QStringList({"0.09 Miles", "00:00:01", "00:00:01", "12 Feet",
                                            "10 Feet", "36 Miles/h", "335 Miles/h"});
  // The average is taken from the running, unrounded distance: 0.1499 km in one second.
  QTest::newRow("nautical") << 2
                            << QStringList({"0.08 nM", "00:00:01", "00:00:01", "12 Feet", "10 Feet",
                                            "36 knot", "291 knot"});
}

void WindowTest::summaryInEachUnit() {
  QFETCH(int, unit);
  QFETCH(QStringList, texts);
  WindowFixture f;
  // The unit is set on the data module before the log is opened, so the summary is built in that
  // unit.
  f.dm->Settings.MesureUnit = unit;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kTwoModes));
  // Restricts the view to journey 3 so the summary covers just its two records.
  Click(FindNode(w, "003.2008/05/17 10:00:00"));
  w.ButtonSummary->click();
  QCOMPARE(w.FrontView(), w.Summary);
  auto& s = *w.Summary;
  QCOMPARE(QStringList({s.slblTotalDistance->text(), s.slblTotalTime->text(),
                        s.slblTotalMoveTime->text(), s.slblMaxHeight->text(),
                        s.slblMinHeight->text(), s.slblMaxSpeed->text(), s.slblAvgSpeed->text()}),
           texts);
}

void WindowTest::viewButtonsKeepTheGridSelection() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kTwoModes));
  // Grid row 2 is record number 3, because the record number counts from one.
  w.dbgrd1->setCurrentIndex(w.dbgrd1->model()->index(2, 0));
  QCOMPARE(f.dm->CDSGeolark.RecNo(), 3u);
  w.ButtonSummary->click();
  w.ButtonSpeed->click();
  w.ButtonAltitude->click();
  w.ButtonGPSData->click();
  QCOMPARE(w.FrontView(), w.spnlGPSData);
  // Cycling through all four views and back to GPS data keeps both the current row and the
  // three-row view.
  QCOMPARE(w.dbgrd1->currentIndex().row(), 2);
  QCOMPARE(GridColumn(w, 10).size(), 3);
}

void WindowTest::ctrlDeleteAsksBeforeDeleting() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kTwoModes));
  w.dbgrd1->setFocus();
  w.dbgrd1->setCurrentIndex(w.dbgrd1->model()->index(1, 0));
  f.dialogs.shown.clear();
  // Answers are used in order: the first Ctrl+Delete is refused, the second is accepted.
  f.dialogs.confirmations = {false, true};
  QTest::keyClick(w.dbgrd1, Qt::Key_Delete);  // no other key deletes
  QVERIFY(f.dialogs.shown.empty());
  QTest::keyClick(w.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(f.dialogs.shown.back().text, QString("Delete record?"));
  // After the refused confirmation, all three rows remain.
  QCOMPARE(w.dbgrd1->model()->rowCount(), 3);
  QTest::keyClick(w.dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
  // The accepted delete removes row 1, the 10:00:01 record.
  QCOMPARE(GridColumn(w, 0), QStringList({"2008/05/17 10:00:00", "2008/05/17 11:00:00"}));
  // Only the log in memory changes.
  QCOMPARE(QFile(f.work.filePath("two.nav")).size(), kTwoModes.size());
}

void WindowTest::saveWritesTheChosenFormat() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("two.nav", kTwoModes));
  f.dialogs.shown.clear();
  // The first save gets the name "out" and the second gets an empty name (cancel). Filter index 2
  // adds ".csv" to the name.
  f.dialogs.files = {f.work.filePath("out"), ""};
  f.dialogs.filterIndexes = {2};
  w.ButtonSaveFile->click();
  QFile csv(f.work.filePath("out.csv"));
  QVERIFY(csv.open(QIODevice::ReadOnly));
  // Only the three records of the current view are written, seven fields each, with numbers
  // reformatted (121.5000 becomes 121.5, 25.0000 becomes 25).
  QCOMPARE(csv.readAll(), QByteArray("2008/05/17 10:00:00,121.5,E,25,N,10,0\r\n"
                                     "2008/05/17 10:00:01,121.501,E,25.001,N,12,36\r\n"
                                     "2008/05/17 11:00:00,121.51,E,25.01,N,30,60.5\r\n"));
  // The first dialog was offered "gpsdata" in the work folder as its starting name.
  QCOMPARE(f.dialogs.shown.front().text, f.work.filePath("gpsdata"));
  // Cancelled: nothing is written and nothing is said.
  w.ButtonSaveFile->click();
  // The cancelled save adds a second save dialog but no message or error.
  QCOMPARE(f.dialogs.Kinds(), QStringList({"save", "save"}));
  // A folder that does not exist: the error box names the file.
  f.dialogs.files = {f.work.filePath("missing/out")};
  // Filter index 3 adds ".gpx". The folder does not exist, so writing fails with exactly one
  // error.
  f.dialogs.filterIndexes = {3};
  w.ButtonSaveFile->click();
  QCOMPARE(f.dialogs.Errors().size(), 1);
  QVERIFY(f.dialogs.Errors().first().contains("out.gpx"));
}

void WindowTest::badJourneyNodeShowsAnErrorAndKeepsTheSelection() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("neg.nav",
                    "2008/05/17 10:00:00,121.5,E,25.0,N,10,0,1,-5,,,\r\n"
                    "2008/05/17 10:00:01,121.6,E,25.1,N,10,0,1,-5,,,\r\n"));
  // Journey -5 padded to three characters gives "00-5".
  QTreeWidgetItem* node = FindNode(w, "00-5.2008/05/17 10:00:00");
  QVERIFY(node);
  f.dialogs.shown.clear();
  Click(node);
  QCOMPARE(f.dialogs.Kinds(), QStringList({"error"}));
  // Both the filter kind and the two-row view stay as they were before the failed click.
  QCOMPARE(f.dm->FilterType, 1);
  QCOMPARE(w.dbgrd1->model()->rowCount(), 2);
}

void WindowTest::tracksOpenFromTheDialogAndByDrop() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  const QByteArray head =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  // Two track points south of the equator; the second has no elevation.
  const QByteArray points =
      "<trk><trkseg>\n"
      "<trkpt lat=\"-25.5\" lon=\"121.5\"><ele>10</ele><time>2008-05-17T10:00:00Z</time></trkpt>\n"
      "<trkpt lat=\"-25.5\" lon=\"121.6\"><time>2008-05-17T10:00:09Z</time></trkpt>\n"
      "</trkseg></trk>\n";
  // The dialog offers every log and track format at once first; a point without a time is told
  // with the completion.
  f.Open(f.WriteLog("walk.gpx", head + "<wpt lat=\"1\" lon=\"2\"/>\n" + points + "</gpx>\n"));
  // The dialog's filter list is separated by ";;", and its first entry combines every format.
  QCOMPARE(f.dialogs.shown.front().text.section(";;", 0, 0),
           QString("Tracks (*.nav *.gpx *.kml *.nmea *.nme *.log *.tcx)"));
  QCOMPARE(f.dialogs.Kinds(), QStringList({"open", "message"}));
  QVERIFY2(f.dialogs.shown.back().text.contains(
               "1 point was skipped (line 3: a waypoint without a time)."),
           qPrintable(f.dialogs.shown.back().text));
  QCOMPARE(GridColumn(w, 0), QStringList({"2008/05/17 10:00:00", "2008/05/17 10:00:09"}));
  // A negative latitude shows as "S".
  QCOMPARE(GridColumn(w, 4), QStringList({"S", "S"}));

  // A broken track: the error box names the file and line, the open log stays.
  f.dialogs.shown.clear();
  f.Open(f.WriteLog("cut.gpx", head + points.left(60)));
  QCOMPARE(f.dialogs.Kinds(), QStringList({"open", "error"}));
  QVERIFY2(f.dialogs.Errors().first().contains("cut.gpx\": line 4:"),
           qPrintable(f.dialogs.Errors().first()));
  QCOMPARE(GridColumn(w, 0), QStringList({"2008/05/17 10:00:00", "2008/05/17 10:00:09"}));

  // A file dropped onto the window opens as from the dialog.
  f.dialogs.shown.clear();
  // The RMC sentence carries the time 120000 and the date 170508, which appears as 2008/05/17
  // 12:00:00.
  const QString nmea =
      f.WriteLog("drive.nmea", "$GPRMC,120000,A,2530.000,S,12130.000,E,10.0,,170508,,*12\r\n");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(nmea)});
  // The window must accept the drag-enter before it will take the drop.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  QVERIFY(drop.isAccepted());
  // The grid is checked only after pending events run, so the load may finish after the drop
  // handler returns.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  QCOMPARE(GridColumn(w, 0), QStringList({"2008/05/17 12:00:00"}));
}

// Creates the application and runs every private slot in turn. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
