// The log grid dbgrd1: the view of the in-memory log, one row per record, answered straight from
// the view (no per-row objects), the current record highlighted as a whole row.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

#include "store/LogDataSet.h"

namespace geolark {

class TdmGeolark;

class TLogGridModel final : public QAbstractTableModel, public ILogDisplay {
 public:
  explicit TLogGridModel(QObject* parent) : QAbstractTableModel(parent) {}
  void SetDataModule(TdmGeolark* dm);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The grid lets go of the log while a walk runs and takes it up again. Meanwhile it goes on
  // showing the rows it showed (as they were when it let go: a worker may change the log), so
  // that the data does not seem to vanish; the window greys it out.
  void DisableControls() override;
  void EnableControls() override;
  bool Detached() const { return detached_; }
  // The log changed in place (a record edited, inserted or deleted): redraw from the view.
  void Reload();

  static constexpr int kColumns = 12;
  static constexpr int kReservedColumn = 9;

  // The rows on screen (first, last), kept while the grid has let go of the log.
  std::function<std::pair<int, int>()> VisibleRows;

 private:
  struct FrozenRow {
    QVariant cells[kColumns];
    bool photo = false;
  };
  QVariant LiveData(int row, int column, int role) const;

  TdmGeolark* dm_ = nullptr;
  bool detached_ = false;
  int frozenCount_ = 0;
  int frozenFirst_ = 0;
  int frozenCurrent_ = -1;
  std::vector<FrozenRow> frozen_;
};

class TLogGrid final : public QTableView {
 public:
  explicit TLogGrid(QWidget* parent);
  void SetDataModule(TdmGeolark* dm);
  TLogGridModel* Model() const { return model_; }

  // Selects the row of the log's current record and scrolls to it.
  void ShowCurrentRecord();
  // Asked before a record is deleted (Ctrl+Delete); true deletes.
  std::function<bool()> ConfirmDelete;
  // Told after a record was deleted.
  std::function<void()> RecordDeleted;
  // A click on a cell, after the record became current (the photo panel ties rows to photos).
  std::function<void()> CellClicked;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnCurrentRowChanged(const QModelIndex& current);

  TdmGeolark* dm_ = nullptr;
  TLogGridModel* model_;
  bool syncing_ = false;
};

}  // namespace geolark
