/*
 * Builds a grid of bold caption labels beside right-aligned value labels from one table of rows.
 * The constructor stores each created label into the public member pointer the row names, so other
 * code can reach the labels by those names. ShowParameters later fills the value labels from the
 * computed summary lines, matched by object name, and passes the filter times on to the filter bar
 * it was given.
 */
#include "ui/SummaryView.h"

#include <QGridLayout>
#include <QLabel>

#include "store/DataModuleGeolark.h"
#include "ui/FilterBar.h"
#include "ui/Translations.h"

namespace geolark {

TSummaryView::TSummaryView(QWidget* parent, TFilterBar& filterBar)
    : QWidget(parent), filterBar_(filterBar) {
  setObjectName(QStringLiteral("spnlSummary"));
  setAccessibleName(UiText("NameSummary", "Summary"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(40, 30, 40, 30);
  grid->setHorizontalSpacing(40);
  grid->setVerticalSpacing(14);
  // Each row holds the addresses of two member pointers, so the loop below can fill them in.
  struct Row {
    QLabel** caption;
    const char* captionName;
    const char* text;
    QLabel** value;
    const char* valueName;
  };
  // The table order is the grid's row order, top to bottom.
  const Row rows[] = {
      {&LabelMemoryUsage, "LabelMemoryUsage", "Memory Usage:", &slblUsage, "slblUsage"},
      {&LabelTotalDistance, "LabelTotalDistance", "Total Distance:", &slblTotalDistance,
       "slblTotalDistance"},
      {&LabelTotalTripTime, "LabelTotalTripTime", "Total trip Time:", &slblTotalTime,
       "slblTotalTime"},
      {&LabelTotalMovedTime, "LabelTotalMovedTime", "Total Moved Time:", &slblTotalMoveTime,
       "slblTotalMoveTime"},
      {&LabelMaxElevation, "LabelMaxElevation", "Max elevation (per trip ):", &slblMaxHeight,
       "slblMaxHeight"},
      {&LabelMinElevation, "LabelMinElevation", "Min elevation (per trip ):", &slblMinHeight,
       "slblMinHeight"},
      {&LabelMaxSpeed, "LabelMaxSpeed", "Max Speed:", &slblMaxSpeed, "slblMaxSpeed"},
      {&LabelAvgSpeed, "LabelAvgSpeed", "Avg. Spd.:", &slblAvgSpeed, "slblAvgSpeed"},
  };
  int r = 0;
  for (const Row& row : rows) {
    // The caption text is built from the Latin-1 text in the table.
    auto* c = new QLabel(QString::fromLatin1(row.text), this);
    c->setObjectName(QString::fromLatin1(row.captionName));
    QFont bold = c->font();
    bold.setBold(true);
    // For example, a 10 pt font becomes 12.5 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    c->setFont(bold);
    MarkKind(c, TextKind::Label);
    auto* v = new QLabel(QStringLiteral("0"), this);
    v->setObjectName(QString::fromLatin1(row.valueName));
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = v->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    v->setFont(big);
    // Values can be selected, so a figure can be copied.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    MarkKind(v, TextKind::Label);
    // The buddy ties each caption to its value label, for example for accessibility.
    c->setBuddy(v);
    grid->addWidget(c, r, 0);
    grid->addWidget(v, r, 1);
    *row.caption = c;
    *row.value = v;
    ++r;
  }
  // The empty third column and the row after the last one take all spare space, so the grid stays
  // packed at the top left.
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(r, 1);
}

void TSummaryView::ShowParameters(const TdmGeolark& dm) {
  const auto lines = SummaryTexts(dm.Stats, dm.Settings.MesureUnit);
  // slblUsage is not in this list, so this method never changes the memory usage.
  QLabel* const targets[] = {slblTotalDistance, slblTotalTime, slblTotalMoveTime, slblMaxHeight,
                             slblMinHeight,     slblMaxSpeed,  slblAvgSpeed};
  for (const auto& line : lines) {
    for (QLabel* t : targets) {
      // A summary line is shown only where its label equals a value label's object name; lines
      // with no such label are skipped.
      if (t->objectName() ==
          QLatin1String(line.label.data(), static_cast<qsizetype>(line.label.size()))) {
        t->setText(QString::fromStdString(line.value));
      }
    }
  }
  // The filter bar is updated on every call, even when no line matched.
  filterBar_.ShowRange(dm.FilterStart, dm.FilterEnd);
}

}  // namespace geolark
