// The summary view spnlSummary: the logger's memory usage and the journey statistics of the view.
#pragma once

#include <QWidget>

class QLabel;

namespace geolark {

class TdmGeolark;
class TFilterBar;

class TSummaryView final : public QWidget {
 public:
  TSummaryView(QWidget* parent, TFilterBar& filterBar);

  QLabel* LabelMemoryUsage;
  QLabel* slblUsage;
  QLabel* LabelTotalDistance;
  QLabel* slblTotalDistance;
  QLabel* LabelTotalTripTime;
  QLabel* slblTotalTime;
  QLabel* LabelTotalMovedTime;
  QLabel* slblTotalMoveTime;
  QLabel* LabelMaxElevation;
  QLabel* slblMaxHeight;
  QLabel* LabelMinElevation;
  QLabel* slblMinHeight;
  QLabel* LabelMaxSpeed;
  QLabel* slblMaxSpeed;
  QLabel* LabelAvgSpeed;
  QLabel* slblAvgSpeed;

  // Writes the statistics of the last filtering into the value labels in the unit of measure,
  // and puts the view's first and last times into the filter bar's pickers.
  void ShowParameters(const TdmGeolark& dm);

 private:
  TFilterBar& filterBar_;
};

}  // namespace geolark
