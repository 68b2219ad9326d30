/*
 * Orders and builds the journey tree. CompareTreeText defines the text order, SortLevel and Sort
 * apply it level by level with a stable sort, and AddTreePath walks from the top level downwards,
 * creating any missing nodes and optionally re-sorting the list it added to. NodeAt counts nodes
 * depth first through ForEach.
 */
#include "store/TreeFunc.h"

#include <algorithm>

namespace geolark {

namespace {

// Primary weight: other signs < digits < letters (case folded); secondary: lower case first.
int Primary(unsigned char c) {
  // Letters get even weights from 1000 ('a' and 'A' both 1000, 'z' 1050). Digits get 548 to 557.
  // Every other byte keeps its own value from 0 to 255, which places it below the digits.
  if (c >= 'a' && c <= 'z') return 1000 + (c - 'a') * 2;
  if (c >= 'A' && c <= 'Z') return 1000 + (c - 'A') * 2;
  if (c >= '0' && c <= '9') return 500 + c;
  return c;  // signs, blanks, control characters and bytes above 127 in byte order
}

void SortLevel(std::vector<std::unique_ptr<TTreeNode>>& nodes) {
  // Stable, so nodes with equal text keep their order. The recursion then sorts every level
  // beneath.
  std::stable_sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
    return CompareTreeText(a->text, b->text) < 0;
  });
  for (auto& n : nodes) SortLevel(n->children);
}

}  // namespace

// Primary weights are compared over the common length first, then the shorter text comes first,
// and only then does the first case difference decide, lower case first. "ab" precedes "B" because
// 'a' is below 'b'; "apple" precedes "Apple" on the case tie.
int CompareTreeText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int pa = Primary(static_cast<unsigned char>(a[i]));
    const int pb = Primary(static_cast<unsigned char>(b[i]));
    if (pa != pb) return pa < pb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const bool la = a[i] >= 'a' && a[i] <= 'z';
    const bool lb = b[i] >= 'a' && b[i] <= 'z';
    if (la != lb) return la ? -1 : 1;
  }
  return 0;
}

void TJourneyTree::Sort() {
  SortLevel(top_);
}

const TTreeNode* TJourneyTree::NodeAt(std::size_t index) const {
  const TTreeNode* found = nullptr;
  std::size_t i = 0;
  // The walk visits every node even after a match, so the cost grows with the size of the tree.
  ForEach([&](const TTreeNode& node) {
    if (i++ == index) found = &node;
  });
  return found;
}

TTreeNode* FindChildByText(TJourneyTree& tree, TTreeNode* parent, std::string_view text) {
  // A null parent means the top level.
  auto& list = parent ? parent->children : tree.TopLevel();
  for (auto& n : list) {
    if (n->text == text) return n.get();
  }
  return nullptr;
}

TTreeNode* AddTreePath(TJourneyTree& tree, const std::vector<std::string>& path, void* data,
                       bool sortParent) {
  TTreeNode* current = nullptr;
  for (std::size_t i = 0; i < path.size(); ++i) {
    TTreeNode* found = FindChildByText(tree, current, path[i]);
    if (!found) {
      auto node = std::make_unique<TTreeNode>();
      node->text = path[i];
      node->level = current ? current->level + 1 : 0;
      node->parent = current;
      // `data` is set only on a newly created last node; a path that already exists keeps its
      // node's data. An empty path returns null.
      if (i + 1 == path.size()) node->data = data;
      found = node.get();
      auto& list = current ? current->children : tree.TopLevel();
      list.push_back(std::move(node));
      if (sortParent) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
          return CompareTreeText(a->text, b->text) < 0;
        });
      }
    }
    current = found;
  }
  return current;
}

}  // namespace geolark
