// The window used with the keyboard alone and with a screen reader (through Qt's accessibility
// interfaces, as the desktop's accessibility bus sees them), and at the size the user wants.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QValueAxis>
#include "WindowFixture.h"

#include "store/DateTime.h"
#include "ui/Charts.h"
#include "ui/FilterBar.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"
#include "ui/PhotoPanel.h"
#include "ui/ThumbnailView.h"

using namespace geolark;
using namespace geolark::test;

namespace {

// Mode 1 (two journeys) and mode 4 (one journey).
const QByteArray kLog =
    "2008/05/17 10:00:00,121.5000,E,25.0000,N,10,0,1,3,,,\r\n"
    "2008/05/17 10:00:01,121.5010,E,25.0010,N,12,36,1,3,,,\r\n"
    "2008/05/17 11:00:00,121.5100,E,25.0100,N,30,60.5,1,12,,,\r\n"
    "2008/05/17 12:00:00,121.5300,E,25.0300,N,-3,61.5,4,5,,,\r\n"
    "2008/05/17 12:00:05,121.5310,E,25.0310,N,8,59.5,4,5,,,\r\n";

QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

QString AccessibleName(QObject* object) {
  QAccessibleInterface* a = Accessible(object);
  return a ? a->text(QAccessible::Name) : QString();
}

// The focus chain the Tab key walks from `start`, by object name, until it comes back.
QStringList TabChain(QWidget* start, int limit = 80) {
  QStringList chain;
  start->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < limit; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) break;
    // An editable combo box takes the focus for its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(focus->parentWidget())) focus = combo;
    if (i > 0 && focus == start) break;
    chain << focus->objectName();
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  return chain;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void tabWalksTheLayoutAndLeavesTheGrid();
  void screenReaderActionsDoWhatAClickDoes();
  void everyControlHasANameAndStatesAreTold();
  void progressDialogsNameThemselves();
  void windowGrowsAndRemembersItsLayout();
  void chartsSayWhatTheyShow();
};

void AccessibilityTest::tabWalksTheLayoutAndLeavesTheGrid() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  f.Open(f.WriteLog("a.nav", kLog));

  const QStringList chain = TabChain(w.CheckBoxEnableManualDownload);
  // Every control once, in the order of the layout: toolbar, filter bar, tree, grid, photos.
  const QStringList order = {"CheckBoxEnableManualDownload",
                             "ButtonDownload",
                             "ButtonSummary",
                             "DatePickerStart",
                             "ComboBoxSpeedOver",
                             "ComboBoxTimeZone",
                             "ButtonFiltering",
                             "TreeView1",
                             "dbgrd1",
                             "ButtonManualPhotoMapping",
                             "ButtonOpenPhoto",
                             "ImageEnMView1"};
  int last = -1;
  for (const QString& name : order) {
    const int at = static_cast<int>(chain.indexOf(name));
    QVERIFY2(at > last, qPrintable(name + " out of order in " + chain.join(' ')));
    last = at;
  }
  QCOMPARE(chain.count("dbgrd1"), 1);

  // In the grid the arrows move between cells; Tab and Shift+Tab leave it.
  w.dbgrd1->setFocus(Qt::TabFocusReason);
  const QModelIndex before = w.dbgrd1->currentIndex();
  QTest::keyClick(w.dbgrd1, Qt::Key_Down);
  QCOMPARE(w.dbgrd1->currentIndex().row(), before.row() + 1);
  QTest::keyClick(w.dbgrd1, Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != w.dbgrd1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), w.dbgrd1);
  QTest::keyClick(w.dbgrd1, Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), w.Tree->TreeView1);
}

void AccessibilityTest::screenReaderActionsDoWhatAClickDoes() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("a.nav", kLog));

  // Selecting a journey node as a screen reader does (selection only, no current item) shows
  // its records.
  QTreeWidget* tree = w.Tree->TreeView1;
  const auto found =
      tree->findItems("005.2008/05/17 12:00:00", Qt::MatchExactly | Qt::MatchRecursive);
  QCOMPARE(found.size(), 1);
  tree->selectionModel()->select(tree->indexFromItem(found.front()),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTRY_COMPARE(w.dbgrd1->model()->rowCount(), 2);
  QCOMPARE(tree->currentItem(), found.front());

  // A toggle without a click enables the port list.
  QVERIFY(!w.ComboBoxComport->isEnabled());
  w.CheckBoxEnableManualDownload->toggle();
  QVERIFY(w.ComboBoxComport->isEnabled());
  w.CheckBoxEnableManualDownload->toggle();
  QVERIFY(!w.ComboBoxComport->isEnabled());

  // Selecting a thumbnail shows its photo.
  QTemporaryDir photos;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(photos.filePath(name), "JPEG"));
  }
  TPhotoPanel& p = *w.Photos;
  f.dialogs.files.push_back(photos.filePath("a.jpg"));
  p.ButtonOpenPhoto->click();
  QCOMPARE(p.ImageEnMView1->ImageCount(), 3);
  p.ImageEnMView1->selectionModel()->select(p.ImageEnMView1->Model()->index(2),
                                            QItemSelectionModel::ClearAndSelect);
  QTRY_COMPARE(p.PreviewFile(), photos.filePath("c.jpg"));
  QCOMPARE(p.ImageEnMView1->SelectedImage(), 2);
}

void AccessibilityTest::everyControlHasANameAndStatesAreTold() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("a.nav", kLog));

  // Every control the keyboard reaches says what it is.
  QStringList unnamed;
  for (QWidget* widget : w.findChildren<QWidget*>()) {
    if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&w)) continue;
    if (widget->focusProxy()) continue;
    if (AccessibleName(widget).trimmed().isEmpty()) {
      unnamed << widget->objectName() + '(' + widget->metaObject()->className() + ')';
    }
  }
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));

  // A combo box is named by its meaning; its value is its value; the edit field of a speed box
  // is named too.
  TFilterBar& bar = *w.FilterBar;
  QAccessibleInterface* over = Accessible(bar.ComboBoxSpeedOver);
  QCOMPARE(over->role(), QAccessible::ComboBox);
  QCOMPARE(over->text(QAccessible::Name), QString("Speed Over"));
  QCOMPARE(over->text(QAccessible::Value), QString("0"));
  QCOMPARE(over->childCount(), 2);
  QCOMPARE(over->child(1)->object(), bar.ComboBoxSpeedOver->lineEdit());
  QCOMPARE(AccessibleName(bar.ComboBoxSpeedOver->lineEdit()), QString("Speed Over"));
  QCOMPARE(AccessibleName(bar.ComboBoxRecordInterval), QString("Record Interval"));
  QCOMPARE(Accessible(bar.ComboBoxRecordInterval)->text(QAccessible::Value), QString("1"));
  QAccessibleInterface* zone = Accessible(bar.ComboBoxTimeZone);
  QVERIFY(
      zone->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  zone->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_VERIFY(bar.ComboBoxTimeZone->view()->isVisible());
  bar.ComboBoxTimeZone->hidePopup();

  // The funnel tells whether the range selection is on.
  QAccessibleInterface* funnel = Accessible(bar.ButtonFiltering);
  QVERIFY(!funnel->state().checked);
  bar.ButtonFiltering->click();
  QVERIFY(funnel->state().checked);
  QCOMPARE(bar.FilterPicture(), 1);
  bar.ButtonFiltering->click();  // a second application keeps it on
  QVERIFY(funnel->state().checked);
  w.ButtonPOI->click();
  QVERIFY(!funnel->state().checked);

  // Decorations are passed over; the tree's column has a name, not a number.
  for (QLabel* picture : {w.Image2, bar.Image4, bar.Image5}) {
    QVERIFY(Accessible(picture)->state().invisible);
    QVERIFY(AccessibleName(picture).isEmpty());
  }
  QCOMPARE(w.Tree->TreeView1->headerItem()->text(0), QString("Journeys"));
}

void AccessibilityTest::progressDialogsNameThemselves() {
  TQtDialogs dialogs;
  QWidget parent;
  int ticks = 0;
  QString title, barName;
  int barValue = -1;
  dialogs.ModalProgress(&parent, "Mapping Photograph...", 4,
                        [&] {
                          ++ticks;
                          if (ticks == 3) {
                            for (QWidget* top : QApplication::topLevelWidgets()) {
                              auto* dialog = qobject_cast<QProgressDialog*>(top);
                              if (!dialog || !dialog->isVisible()) continue;
                              title = dialog->windowTitle();
                              auto* bar = dialog->findChild<QProgressBar*>();
                              barName = AccessibleName(bar);
                              barValue = bar->value();
                            }
                          }
                          return ProgressState{ticks, ticks >= 4};
                        },
                        {});
  QCOMPARE(title, QString("Mapping Photograph"));
  QCOMPARE(barName, QString("Mapping Photograph"));
  QCOMPARE(barValue, 2);
}

void AccessibilityTest::windowGrowsAndRemembersItsLayout() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  QCOMPARE(w.size(), QSize(1012, 716));
  QVERIFY(w.maximumWidth() > 2000 && w.maximumHeight() > 2000);
  QVERIFY(w.minimumSizeHint().width() <= 1012);
  QTest::qWait(1);
  const int tree = w.Tree->width(), views = w.sPanel7->width(),
            photos = w.Photos->Column()->width();
  QCOMPARE(photos, TFrmMain::kPhotoColumnWidth);
  QVERIFY2(tree >= 200 && tree <= 260, qPrintable(QString::number(tree)));

  w.resize(1600, 1000);
  QTest::qWait(1);
  QVERIFY(w.Tree->width() > tree);
  QVERIFY(w.sPanel7->width() > views + 200);
  QVERIFY(w.Photos->Column()->width() > photos);
  QVERIFY(w.Photos->ImageEnMView1->height() > 400);

  // The splitter is dragged: the next window opens at the size and positions left.
  w.Splitter1->setSizes({400, w.Splitter1->width() - 400 - w.Splitter1->handleWidth()});
  const QList<int> kept = w.Splitter1->sizes();
  const QList<int> keptPhotos = w.SplitterPhotos->sizes();
  w.close();
  {
    TFrmMain next(f.dialogs);
    next.SetDataModule(f.dm.get());
    next.show();
    QTest::qWait(1);
    QCOMPARE(next.size(), QSize(1600, 1000));
    QCOMPARE(next.Splitter1->sizes(), kept);
    QCOMPARE(next.SplitterPhotos->sizes(), keptPhotos);
    next.SetDataModule(nullptr);
  }
  w.SetDataModule(f.dm.get());
}

void AccessibilityTest::chartsSayWhatTheyShow() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  f.Open(f.WriteLog("a.nav", kLog));
  QTreeWidget* tree = w.Tree->TreeView1;
  tree->setCurrentItem(
      tree->findItems("005.2008/05/17 12:00:00", Qt::MatchExactly | Qt::MatchRecursive).front());
  TChartsView& charts = *w.Charts;
  w.ButtonSpeedClick();

  // Three days of points.
  const DateTime start = EncodeDateTime(2008, 6, 1, 8, 0, 0);
  charts.Begin();
  for (int h = 0; h <= 72; ++h) charts.Add(start + h * 3600, 10 + h, 100 - h);
  charts.End();
  QChart* speed = charts.ChartSpeed->chart();
  QCOMPARE(speed->title(), QString("Speed \u2014 Sport, journey 5, 2008/06/01 08:00:00 \u2013 "
                                   "2008/06/04 08:00:00"));
  auto* x = qobject_cast<QDateTimeAxis*>(speed->axes(Qt::Horizontal).front());
  auto* y = qobject_cast<QValueAxis*>(speed->axes(Qt::Vertical).front());
  QVERIFY(x->format().contains("yyyy/MM/dd"));
  QVERIFY(x->format().contains("HH:mm"));
  QCOMPARE(x->titleText(), QString("Date and time"));
  QCOMPARE(y->titleText(), QString("Speed (KMs/h)"));
  QCOMPARE(qobject_cast<QValueAxis*>(charts.ChartAltitude->chart()->axes(Qt::Vertical).front())
               ->titleText(),
           QString("Altitude (Meters)"));
  QCOMPARE(charts.ChartSpeed->accessibleDescription(),
           QString("Speed of Sport, journey 5, 2008/06/01 08:00:00 \u2013 2008/06/04 08:00:00: 73 "
                   "points, minimum 10, maximum 82 KMs/h"));

  // Every time label fits between its ticks, on a narrow and on a wide chart.
  for (const int width : {1012, 1800}) {
    w.resize(width, 716);
    QTest::qWait(20);
    const double plot = speed->plotArea().width();
    QVERIFY(plot > 100);
    const double room = plot / (x->tickCount() - 1);
    QVERIFY2(TimeLabelWidth(x) < room,
             qPrintable(QString("%1 px labels, %2 px apart").arg(TimeLabelWidth(x)).arg(room)));
  }

  // The context menu with "Save as..." is reached from the keyboard.
  QVERIFY(charts.ChartSpeed->focusPolicy() & Qt::TabFocus);
  const QPoint at = charts.ChartSpeed->rect().center();
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, charts.ChartSpeed->mapToGlobal(at));
  QApplication::sendEvent(charts.ChartSpeed, &menuKey);
  QTRY_VERIFY(charts.PopupMenu1->isVisible());
  charts.PopupMenu1->hide();

  // Within a day the clock alone; the title still names the day.
  charts.Begin();
  charts.Add(start, 1, 1);
  charts.Add(start + 7200, 2, 2);
  charts.End();
  QCOMPARE(x->format(), QString("HH:mm:ss"));
  QVERIFY(speed->title().endsWith("2008/06/01 08:00:00 \u2013 10:00:00"));

  // A mode name is shown as written, never as markup (the chart draws its title as rich text).
  f.dm->ModeNames[4] = "<img src=/dev/zero>";
  charts.Begin();
  charts.Add(start, 1, 1);
  charts.End();
  QVERIFY2(speed->title().contains("&lt;img src=/dev/zero&gt;, journey 5"),
           qPrintable(speed->title()));
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
