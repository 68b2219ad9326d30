// The filter bar sPanel4: the date-time and speed range, the time zone and record interval lists
// and the "Filtering" button; with the handlers of the range and points-of-interest selections.
#pragma once

#include <QWidget>
#include <functional>

#include "store/DateTime.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;
class QToolButton;

namespace geolark {

class TdmGeolark;

class TFilterBar final : public QWidget {
 public:
  explicit TFilterBar(QWidget* parent);
  void SetDataModule(TdmGeolark* dm) { dm_ = dm; }

  QLabel* LabelFrom;
  QLabel* LabelTo;
  QDateEdit* DatePickerStart;
  QTimeEdit* TimePickerStart;
  QDateEdit* DatePickerEnd;
  QTimeEdit* TimePickerEnd;
  QLabel* Image4;
  QLabel* Label1;
  QLabel* Label29;
  QComboBox* ComboBoxSpeedOver;
  QComboBox* ComboBoxSpeedLower;
  QLabel* Image5;
  QLabel* ImageTimeZone;
  QComboBox* ComboBoxTimeZone;
  QLabel* ImageRecordInterval;
  QComboBox* ComboBoxRecordInterval;
  QToolButton* ButtonFiltering;
  QToolButton* BitButtonSetting;

  // Applies the date-time and speed range of the bar to the whole log.
  void ButtonFilteringClick();
  // Shows the points of interest.
  void ButtonPOIClick();
  // A speed box's text that is not a 32-bit integer becomes "0" (over) or "200" (lower).
  void ComboBoxSpeedOverChange();
  void ComboBoxSpeedLowerChange();

  // Picture 0 (range selection off) or 1 (on) on the Filtering button.
  void ShowFilterPicture(int index);
  int FilterPicture() const { return filterPicture_; }
  // Sets the four pickers to the view's first and last times (only those above 0).
  void ShowRange(DateTime start, DateTime end);
  // FormShow: both dates today, times kept.
  void SetDatesToday();

  // Told after a selection was applied: the range (summary refresh wanted) or the points of
  // interest (not).
  std::function<void(bool refreshSummary)> SelectionApplied;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TdmGeolark* dm_ = nullptr;
  int filterPicture_ = 0;
};

// Date-time values of the log to and from Qt's.
QDateTime ToQDateTime(DateTime value);
DateTime FromQDateTime(const QDate& date, const QTime& time);

}  // namespace geolark
