/*
 * Builds the photo mapping report. OutcomeOf sorts each entry into one of three kinds: tagged,
 * placed but not tagged, or skipped. Both the summary counts and the dialog's bold rows rest on
 * that sorting. PhotoReportText gives each row's text, and a photo's notMapped reason takes
 * precedence over its placement. The dialog stacks the summary label, a two-column list and an OK
 * button.
 */
#include "ui/PhotoReport.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "store/DateTime.h"
#include "ui/Translations.h"

namespace geolark {

namespace {

enum class Outcome { Tagged, NotTagged, Skipped };

// A non-empty notMapped wins over any placement, so an unfinished photo is Skipped even if its
// placement reads as placed and tagged.
Outcome OutcomeOf(const TPhotoReportEntry& e) {
  if (!e.notMapped.isEmpty() || !e.placement.IsPlaced()) return Outcome::Skipped;
  return e.placement.tagged ? Outcome::Tagged : Outcome::NotTagged;
}

}  // namespace

QString PhotoReportText(const TPhotoReportEntry& e) {
  if (!e.notMapped.isEmpty()) return e.notMapped;
  const TPhotoPlacement& p = e.placement;
  // The automatic pass and single mappings share the placement message; only a manual mapping
  // names the record's time and the tags written.
  if (!e.byHand) return UiText(PlacementMessage(p));
  return UiText(UserText("PhotoPlacedByHand", "placed by hand on record %1, %2",
                         {FormatNavDateTime(p.recordTime), PlacementTags(p)}));
}

QString PhotoReportSummary(const std::vector<TPhotoReportEntry>& entries) {
  int tagged = 0, untagged = 0, skipped = 0;
  for (const auto& e : entries) {
    switch (OutcomeOf(e)) {
      case Outcome::Tagged:
        ++tagged;
        break;
      case Outcome::NotTagged:
        ++untagged;
        break;
      case Outcome::Skipped:
        ++skipped;
        break;
    }
  }
  // %1 is the entry count, so the three counts always add up to it. For example, one tagged, one
  // untagged and one unfinished photo give 3, 1, 1, 1.
  return UiText("MessagePhotoReportSummary",
                "Photos: %1. Placed and tagged: %2. Placed but not tagged: %3. Not placed: %4.")
      .arg(entries.size())
      .arg(tagged)
      .arg(untagged)
      .arg(skipped);
}

TPhotoReportDialog::TPhotoReportDialog(QWidget* parent,
                                       const std::vector<TPhotoReportEntry>& entries)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PhotoReport"));
  setWindowTitle(UiText("CaptionPhotoReport", "Photo mapping"));
  setAccessibleName(UiText("NamePhotoReport", "Photo mapping report"));
  Summary = new QLabel(PhotoReportSummary(entries), this);
  Summary->setObjectName(QStringLiteral("PhotoReportSummary"));
  Summary->setTextFormat(Qt::PlainText);
  Summary->setWordWrap(true);
  Photos = new QTreeWidget(this);
  Photos->setObjectName(QStringLiteral("PhotoReportList"));
  Photos->setAccessibleName(UiText("NamePhotoReportList", "Photos and what happened to them"));
  Photos->setRootIsDecorated(false);
  Photos->setUniformRowHeights(true);
  Photos->setHeaderLabels(
      {UiText("PhotoReportPhoto", "Photo"), UiText("PhotoReportWhat", "What happened")});
  Photos->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  Photos->header()->setStretchLastSection(true);
  QList<QTreeWidgetItem*> rows;
  rows.reserve(static_cast<qsizetype>(entries.size()));
  for (const auto& e : entries) {
    // Item texts are plain text: a file name never becomes markup.
    auto* row = new QTreeWidgetItem({e.photo, PhotoReportText(e)});
    // The tooltip repeats the text, so a reason cut off by the column width can still be read.
    row->setToolTip(1, row->text(1));
    // Every row that is not both placed and tagged is bold, including skipped ones.
    if (OutcomeOf(e) != Outcome::Tagged) {
      QFont bold = row->font(1);
      bold.setBold(true);
      row->setFont(1, bold);
    }
    rows << row;
  }
  // The rows are built first and added in one call.
  Photos->addTopLevelItems(rows);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Summary);
  layout->addWidget(Photos, 1);
  layout->addWidget(buttons);
  resize(760, 420);
}

}  // namespace geolark
