// What a photo mapping did to each photo, shown after the automatic pass, and after a single or
// manual mapping that could not place or tag its photo: one row per photo with the same text
// the geotag command prints.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "photo/PhotoPlacement.h"

class QLabel;
class QTreeWidget;

namespace geolark {

// One photo of a report: its placement, or (when it was not dealt with) why not.
struct TPhotoReportEntry {
  QString photo;              // the file name shown
  TPhotoPlacement placement;  // valid when `notMapped` is empty
  QString notMapped;          // "not mapped: ..." for a photo the pass did not finish
  bool byHand = false;        // placed on the current record by the manual mapping
};

// The text of one entry: PlacementText, or "placed by hand on record ..." for a manual mapping.
QString PhotoReportText(const TPhotoReportEntry& entry);
// "3 photos: 1 placed and tagged, 1 placed but not tagged, 1 skipped."
QString PhotoReportSummary(const std::vector<TPhotoReportEntry>& entries);

class TPhotoReportDialog final : public QDialog {
 public:
  TPhotoReportDialog(QWidget* parent, const std::vector<TPhotoReportEntry>& entries);

  QLabel* Summary;
  QTreeWidget* Photos;  // columns "Photo" and "What happened"
};

}  // namespace geolark
