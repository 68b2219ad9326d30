#include "ui/JourneyTree.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "store/DataModuleGeolark.h"
#include "ui/Icons.h"

namespace geolark {
namespace {

const TTreeNode* NodeOf(const QTreeWidgetItem* item) {
  return item ? static_cast<const TTreeNode*>(item->data(0, Qt::UserRole).value<const void*>())
              : nullptr;
}

int Level(const QTreeWidgetItem* item) {
  int level = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
  return level;
}

}  // namespace

TJourneyTreeView::TJourneyTreeView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sPanel6"));
  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setAccessibleName(QStringLiteral("Journeys"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setIconSize(QSize(32, 32));
  TreeView1->setIndentation(35);
  TreeView1->setRootIsDecorated(false);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeView1->setAllColumnsShowFocus(true);
  TreeView1->setUniformRowHeights(true);
  // Long journey texts scroll sideways rather than being cut.
  TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TreeView1->header()->setStretchLastSection(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TreeView1);
  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { TreeView1Change(current); });
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
}

void TJourneyTreeView::Clear() {
  const QSignalBlocker block(TreeView1);
  TreeView1->clear();
  expanded_ = nullptr;
  tree_.Clear();
}

void TJourneyTreeView::CreateDBTree() {
  if (!dm_) return;
  const TTreeNode* selected = nullptr;
  {
    const QSignalBlocker block(TreeView1);
    TreeView1->setUpdatesEnabled(false);
    TreeView1->clear();
    expanded_ = nullptr;
    selected = dm_->CreateDBTree(tree_);
    QTreeWidgetItem* toSelect = nullptr;
    std::function<void(const TTreeNode&, QTreeWidgetItem*)> add = [&](const TTreeNode& node,
                                                                      QTreeWidgetItem* parent) {
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
      item->setText(0, QString::fromStdString(node.text));
      item->setData(0, Qt::UserRole, QVariant::fromValue<const void*>(&node));
      if (&node == selected) toSelect = item;
      for (const auto& child : node.children) add(*child, item);
    };
    for (const auto& top : tree_.TopLevel()) add(*top, nullptr);
    if (QTreeWidgetItem* root = TreeView1->topLevelItem(0)) root->setExpanded(true);
    UpdateImages();
    TreeView1->setUpdatesEnabled(true);
    if (toSelect) {
      TreeView1->setCurrentItem(toSelect);
    } else {
      TreeView1->setCurrentItem(nullptr);
      TreeView1->clearSelection();
    }
  }
  // Selecting the node runs its change handler, which applies that mode's selection.
  if (QTreeWidgetItem* current = TreeView1->currentItem()) TreeView1Change(current);
}

void TJourneyTreeView::TreeView1Change(QTreeWidgetItem* node) {
  if (!dm_ || !node) return;
  const TTreeNode* model = NodeOf(node);
  if (!model) return;
  // Selecting a node expands it and collapses the branch chosen before.
  if (expanded_ && expanded_ != node && !expanded_->isSelected()) {
    bool ancestor = false;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ancestor |= p == expanded_;
    if (!ancestor && Level(expanded_) > 0) expanded_->setExpanded(false);
  }
  node->setExpanded(true);
  expanded_ = node;
  try {
    dm_->ApplyTreeNode(*model);
  } catch (const std::exception& e) {
    if (Failed) Failed(QString::fromStdString(e.what()));
    return;
  }
  UpdateImages();
  if (SelectionApplied) SelectionApplied();
}

void TJourneyTreeView::TreeView1Click() {
  if (!dm_) return;
  if (dm_->FilterType != kFilterPoi && !dm_->RangeFilterActive) return;
  if (QTreeWidgetItem* node = TreeView1->currentItem()) TreeView1Change(node);
}

int TJourneyTreeView::TreeView1GetImageIndex(const QTreeWidgetItem* node, bool selected) const {
  const int level = Level(node);
  if (level == 2) return 5;
  if (level == 1 && !selected && dm_) {
    const int mode = dm_->ModeOfName(node->text(0).toStdString());
    if (mode > 0) return mode;
  }
  return 0;
}

void TJourneyTreeView::UpdateImages() {
  std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
    // A mode node shows picture 0 while it is selected.
    QIcon icon;
    icon.addPixmap(TreeImage(TreeView1GetImageIndex(item, false)), QIcon::Normal);
    icon.addPixmap(TreeImage(TreeView1GetImageIndex(item, true)), QIcon::Selected);
    item->setIcon(0, icon);
    for (int i = 0; i < item->childCount(); ++i) visit(item->child(i));
  };
  for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) visit(TreeView1->topLevelItem(i));
}

}  // namespace geolark
