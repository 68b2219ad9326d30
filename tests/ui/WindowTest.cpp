// The main window driven through its real handlers with scripted dialogs.
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "WindowFixture.h"
#include "ui/FilterBar.h"
#include "ui/JourneyTree.h"
#include "ui/LogGrid.h"

using namespace geolark;
using namespace geolark::test;

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startState();
};

void WindowTest::startState() {
  WindowFixture f;
  TFrmMain& w = *f.frmMain;
  QCOMPARE(w.FrontView(), w.spnlGPSData);
  QCOMPARE(w.dbgrd1->model()->rowCount(), 0);
  QCOMPARE(w.Tree->TreeView1->topLevelItemCount(), 0);
  QCOMPARE(w.FilterBar->DatePickerStart->date(), QDate::currentDate());
  QCOMPARE(w.FilterBar->DatePickerEnd->date(), QDate::currentDate());
  QCOMPARE(w.FilterBar->TimePickerEnd->time(), QTime(23, 59, 59));
  QCOMPARE(w.FilterBar->ComboBoxSpeedOver->currentText(), QString("0"));
  QCOMPARE(w.FilterBar->ComboBoxSpeedLower->currentText(), QString("200"));
  QCOMPARE(w.FilterBar->ComboBoxTimeZone->currentText(), QString("0"));
  QCOMPARE(w.FilterBar->ComboBoxRecordInterval->currentText(), QString("1"));
  QVERIFY(!w.ComboBoxComport->isEnabled());
  QVERIFY(w.windowTitle().endsWith(" 2.1.1.26"));
  QCOMPARE(w.FilterBar->FilterPicture(), 0);
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
