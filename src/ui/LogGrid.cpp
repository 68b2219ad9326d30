/*
 * Serves the log grid's cells from the data module's log view, or, while detached, from a copy of
 * the rows around the screen taken when it let go. TLogGridModel switches between the two in
 * DisableControls and EnableControls, and both are driven through the ILogDisplay that
 * SetDataModule hands to the log. TLogGrid keeps the selected row and the log's current record in
 * step in both directions: ShowCurrentRecord moves the selection to the record, and
 * OnCurrentRowChanged moves the record to the selection. The syncing_ flag keeps these two from
 * feeding each other, and every model reset reselects the current record.
 */
#include "ui/LogGrid.h"
#include "ui/Translations.h"

#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace geolark {

namespace {
// Columns in grid order; RESERVED stays hidden.
constexpr Field kColumnFields[TLogGridModel::kColumns] = {
    Field::GPS_DATETIME, Field::LONGITUDE, Field::EW,    Field::LATITUDE,
    Field::NS,           Field::ALTITUDE,  Field::SPEED, Field::PATH,
    Field::FILENAME,     Field::RESERVED,  Field::MODE,  Field::JOURNEY_INDEX};
// Column 0's 120 matches the 120 that the scale in the constructor divides by. The reserved column
// gets 0 and is hidden as well.
constexpr int kWidths[TLogGridModel::kColumns] = {120, 100, 28, 100, 64, 64, 64, 64, 64, 0, 64, 64};
}  // namespace

void TLogGridModel::SetDataModule(TdmGeolark* dm) {
  beginResetModel();
  dm_ = dm;
  endResetModel();
}

int TLogGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !dm_) return 0;
  // While detached, the count stays the one taken when the grid let go, so a worker adding or
  // deleting records does not change the rows the view asks for.
  if (detached_) return frozenCount_;
  if (!dm_->CDSGeolark.Active()) return 0;
  return static_cast<int>(dm_->CDSGeolark.RecordCount());
}

int TLogGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TLogGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !dm_) return {};
  if (!detached_) return LiveData(index.row(), index.column(), role);
  // The copied rows start at frozenFirst_: with frozenFirst_ 40, row 45 reads frozen_[5]. Rows
  // outside the copied window come back empty.
  const int at = index.row() - frozenFirst_;
  if (at < 0 || at >= static_cast<int>(frozen_.size())) return {};
  const FrozenRow& r = frozen_[static_cast<std::size_t>(at)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return r.cells[index.column()];
    case Qt::BackgroundRole:
      if (r.photo) return QBrush(QColor(255, 0, 255));
      return {};
    default:
      return {};
  }
}

QVariant TLogGridModel::LiveData(int rowIndex, int column, int role) const {
  const auto& ds = dm_->CDSGeolark;
  if (!ds.Active()) return {};
  const auto row = static_cast<std::size_t>(rowIndex);
  if (row >= ds.RecordCount()) return {};
  const LogRecord& r = ds.ViewRecord(row);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      // columnCount limits column to 0..11, so it always indexes kColumnFields.
      const Field f = kColumnFields[column];
      const std::string text = FieldAsText(r, ds.TextsOf(r), f);
      return QString::fromStdString(IsTextField(f) ? DecodeLogText(text) : text);
    }
    case Qt::BackgroundRole:
      // Rows that carry a photo are drawn in fuchsia.
      if (HasPhotoName(ds.TextsOf(r).filename)) return QBrush(QColor(255, 0, 255));
      return {};
    default:
      return {};
  }
}

QVariant TLogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    // Column 0 is headed DATETIME rather than by its field's name.
    if (section == 0) return QStringLiteral("DATETIME");
    const auto name = FieldName(kColumnFields[section]);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  // The row indicator marks the current record.
  if (detached_) return section == frozenCurrent_ ? QStringLiteral("\u25B6") : QString();
  if (dm_ && dm_->CDSGeolark.Active() &&
      dm_->CDSGeolark.RecNo() == static_cast<std::size_t>(section) + 1) {
    return QStringLiteral("\u25B6");
  }
  return QString();
}

void TLogGridModel::DisableControls() {
  // The rows on screen (and a screenful around them) are kept as they are now.
  frozen_.clear();
  // rowCount and LiveData still read the live log here, because detached_ is set only at the end.
  // Moving that assignment earlier would copy nothing.
  frozenCount_ = rowCount();
  frozenCurrent_ = -1;
  frozenFirst_ = 0;
  if (frozenCount_ > 0) {
    // Without VisibleRows the window is rows 0..0, so span is 1 and rows 0 and 1 are copied.
    const auto [first, last] = VisibleRows ? VisibleRows() : std::pair<int, int>{0, 0};
    const int span = std::max(0, last - first) + 1;
    // With rows 100..119 on screen, span is 20 and rows 80..139 are copied (capped at the last
    // row). That is 60 rows.
    frozenFirst_ = std::clamp(first - span, 0, frozenCount_ - 1);
    const int end = std::clamp(last + span, frozenFirst_, frozenCount_ - 1);
    frozen_.resize(static_cast<std::size_t>(end - frozenFirst_ + 1));
    for (int row = frozenFirst_; row <= end; ++row) {
      FrozenRow& r = frozen_[static_cast<std::size_t>(row - frozenFirst_)];
      for (int c = 0; c < kColumns; ++c) r.cells[c] = LiveData(row, c, Qt::DisplayRole);
      r.photo = LiveData(row, 0, Qt::BackgroundRole).isValid();
    }
    frozenCurrent_ = static_cast<int>(dm_->CDSGeolark.RecNo()) - 1;
  }
  detached_ = true;
}

void TLogGridModel::EnableControls() {
  // The reset makes the view ask the live log again. Its modelReset signal then reselects the
  // current record.
  beginResetModel();
  detached_ = false;
  frozen_.clear();
  frozenCount_ = 0;
  endResetModel();
}

void TLogGridModel::Reload() {
  beginResetModel();
  endResetModel();
}

TLogGrid::TLogGrid(QWidget* parent) : QTableView(parent), model_(new TLogGridModel(this)) {
  setObjectName(QStringLiteral("dbgrd1"));
  setAccessibleName(UiText("NameGpsData", "GPS data"));
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab and Shift+Tab leave the grid for the next control; the arrow keys move between cells.
  setTabKeyNavigation(false);
  setShowGrid(true);
  setWordWrap(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setFixedWidth(18);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // The widths are those of a small 8-point font; a larger desktop font widens them so that a
  // whole date-time and coordinate still fit.
  const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 12;
  // If the date text plus margin measures 150 pixels, the scale is 1.25 and every column grows by
  // that factor. Below 120 pixels the widths stay as given.
  const double scale = std::max(1.0, dateWidth / 120.0);
  for (int c = 0; c < TLogGridModel::kColumns; ++c) {
    setColumnWidth(c, static_cast<int>(kWidths[c] * scale));
  }
  setColumnHidden(TLogGridModel::kReservedColumn, true);
  model_->VisibleRows = [this] {
    const int first = std::max(0, rowAt(0));
    // rowAt gives -1 below the last row. The last visible row is then estimated from the viewport
    // height divided by the first row's height.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = first + viewport()->height() / std::max(1, rowHeight(first));
    return std::pair<int, int>{first, last};
  };
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { OnCurrentRowChanged(current); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { ShowCurrentRecord(); });
  connect(this, &QTableView::clicked, this, [this] {
    if (CellClicked) CellClicked();
  });
}

void TLogGrid::SetDataModule(TdmGeolark* dm) {
  dm_ = dm;
  model_->SetDataModule(dm);
  if (dm) dm->CDSGeolark.SetDisplay(model_);
}

void TLogGrid::ShowCurrentRecord() {
  // While detached the log may be walked by a worker, so the selection is left alone.
  if (!dm_ || model_->Detached() || !dm_->CDSGeolark.Active() || dm_->CDSGeolark.IsEmpty()) {
    return;
  }
  const int row = static_cast<int>(dm_->CDSGeolark.RecNo()) - 1;
  // The guard stops OnCurrentRowChanged from calling MoveTo on the record that is being shown.
  syncing_ = true;
  const QModelIndex index = model_->index(row, 0);
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
  syncing_ = false;
  // The vertical header is repainted so that the row indicator follows the current record.
  verticalHeader()->viewport()->update();
}

void TLogGrid::OnCurrentRowChanged(const QModelIndex& current) {
  if (syncing_ || !dm_ || !current.isValid() || !dm_->CDSGeolark.Active()) return;
  // View rows are 0-based and record numbers 1-based: row 0 is record 1.
  dm_->CDSGeolark.MoveTo(static_cast<std::size_t>(current.row()) + 1);
  verticalHeader()->viewport()->update();
}

void TLogGrid::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Delete is consumed even when nothing gets deleted. Every other key goes to the table
  // view.
  if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
    event->accept();
    if (!dm_ || !dm_->CDSGeolark.Active() || dm_->CDSGeolark.IsEmpty()) return;
    if (ConfirmDelete && !ConfirmDelete()) return;
    dm_->CDSGeolark.Delete();
    // The row count changed, so the model is reset. That reset also reselects the log's new
    // current record.
    model_->Reload();
    if (RecordDeleted) RecordDeleted();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace geolark
