// The journey tree TreeView1 in its panel sPanel6: "All", the modes and their journeys, built
// after every load; choosing a node selects that mode or journey.
#pragma once

#include <QIcon>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "store/TreeFunc.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace geolark {

class TdmGeolark;

class TJourneyTreeView final : public QWidget {
 public:
  explicit TJourneyTreeView(QWidget* parent);
  void SetDataModule(TdmGeolark* dm) { dm_ = dm; }

  QTreeWidget* TreeView1;

  // Rebuilds the tree from the view (CreateDBTree) and selects the node a load selects.
  void CreateDBTree();
  // Removes every node (a download starts so).
  void Clear();

  // A node was chosen: its selection is applied.
  void TreeView1Change(QTreeWidgetItem* node);
  // A click on the tree: returns from the points of interest or a range to the node's own
  // selection.
  void TreeView1Click();
  // The picture of a node by its level and text.
  int TreeView1GetImageIndex(const QTreeWidgetItem* node, bool selected) const;

  // Told after a node's selection was applied.
  std::function<void()> SelectionApplied;
  // Told when applying a node failed (the selection stays as it was).
  std::function<void(const QString&)> Failed;

  const TJourneyTree& Model() const { return tree_; }

 private:
  static constexpr int kImages = 6;
  int ImageIndex(int level, const std::string& text, bool selected) const;
  QIcon NodeIcon(int level, const std::string& text) const;

  TdmGeolark* dm_ = nullptr;
  TJourneyTree tree_;
  QTreeWidgetItem* expanded_ = nullptr;
  mutable std::array<QIcon, kImages * kImages> icons_;
};

}  // namespace geolark
