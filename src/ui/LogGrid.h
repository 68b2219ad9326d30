// The log grid dbgrd1: the view of the in-memory log, one row per record, answered straight from
// the view (no per-row objects), the current record highlighted as a whole row.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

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

  // The grid lets go of the log while a walk runs (the view shows no rows) and takes it up again.
  void DisableControls() override;
  void EnableControls() override;
  bool Detached() const { return detached_; }
  // The log changed in place (a record edited, inserted or deleted): redraw from the view.
  void Reload();

  static constexpr int kColumns = 12;
  static constexpr int kReservedColumn = 9;

 private:
  TdmGeolark* dm_ = nullptr;
  bool detached_ = false;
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
