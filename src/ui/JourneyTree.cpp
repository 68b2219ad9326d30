#include "ui/JourneyTree.h"
#include "ui/Translations.h"

#include <QHeaderView>
#include <QTimer>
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
  TreeView1->setAccessibleName(UiText("NameJourneys", "Journeys"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  // The hidden header still names the column to a screen reader.
  TreeView1->setHeaderLabel(UiText("NameJourneys", "Journeys"));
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
  // A screen reader selects a node without making it current: the node it selected becomes
  // current once the selection has settled, which applies that node as a click does.
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] {
    QTimer::singleShot(0, this, [this] {
      const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
      if (selected.size() == 1 && selected.front() != TreeView1->currentItem()) {
        TreeView1->setCurrentItem(selected.front());
      }
    });
  });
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
    // The items are built apart from the widget and handed over at once, so that the widget
    // measures and lays out its rows once rather than for every item.
    std::function<QTreeWidgetItem*(const TTreeNode&, int)> build = [&](const TTreeNode& node,
                                                                       int level) {
      auto* item = new QTreeWidgetItem();
      item->setText(0, QString::fromStdString(node.text));
      item->setData(0, Qt::UserRole, QVariant::fromValue<const void*>(&node));
      item->setIcon(0, NodeIcon(level, node.text));
      if (&node == selected) toSelect = item;
      QList<QTreeWidgetItem*> children;
      children.reserve(static_cast<qsizetype>(node.children.size()));
      for (const auto& child : node.children) children.push_back(build(*child, level + 1));
      item->addChildren(children);
      return item;
    };
    QList<QTreeWidgetItem*> top;
    for (const auto& node : tree_.TopLevel()) top.push_back(build(*node, 0));
    TreeView1->addTopLevelItems(top);
    if (QTreeWidgetItem* root = TreeView1->topLevelItem(0)) root->setExpanded(true);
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
    if (Failed) Failed(ErrorText(e));
    return;
  }
  if (SelectionApplied) SelectionApplied();
}

void TJourneyTreeView::TreeView1Click() {
  if (!dm_) return;
  if (dm_->FilterType != kFilterPoi && !dm_->RangeFilterActive) return;
  if (QTreeWidgetItem* node = TreeView1->currentItem()) TreeView1Change(node);
}

int TJourneyTreeView::TreeView1GetImageIndex(const QTreeWidgetItem* node, bool selected) const {
  return ImageIndex(Level(node), node->text(0).toStdString(), selected);
}

int TJourneyTreeView::ImageIndex(int level, const std::string& text, bool selected) const {
  if (level == 2) return 5;
  if (level == 1 && !selected && dm_) {
    const int mode = dm_->ModeOfName(text);
    if (mode > 0) return mode;
  }
  return 0;
}

QIcon TJourneyTreeView::NodeIcon(int level, const std::string& text) const {
  // A node's picture by its level and mode; a mode node shows picture 0 while it is selected.
  const int normal = ImageIndex(level, text, false);
  const int chosen = ImageIndex(level, text, true);
  const bool cached = normal < kImages && chosen < kImages;
  QIcon uncached;
  QIcon& icon = cached ? icons_[static_cast<std::size_t>(normal * kImages + chosen)] : uncached;
  if (icon.isNull()) {
    icon.addPixmap(TreeImage(normal), QIcon::Normal);
    icon.addPixmap(TreeImage(chosen), QIcon::Selected);
  }
  return icon;
}

}  // namespace geolark
