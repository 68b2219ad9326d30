// The journey tree as a model: "All", one node per mode, one node per journey run.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace geolark {

struct TTreeNode {
  std::string text;
  int level = 0;
  // A mode node: the lowest mode number of the records listed under it (0 for other nodes).
  int mode = 0;
  TTreeNode* parent = nullptr;
  void* data = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> children;
};

class TJourneyTree {
 public:
  std::vector<std::unique_ptr<TTreeNode>>& TopLevel() { return top_; }
  const std::vector<std::unique_ptr<TTreeNode>>& TopLevel() const { return top_; }
  void Clear() { top_.clear(); }
  bool Empty() const { return top_.empty(); }
  // Sorts every level by node text with the tree's text comparison.
  void Sort();
  // Node at `index`, counting every node depth first from the first top-level node; null if none.
  const TTreeNode* NodeAt(std::size_t index) const;
  // Every node depth first, with the callback's return value ignored.
  template <typename F>
  void ForEach(F&& visit) const {
    for (const auto& n : top_) Walk(*n, visit);
  }

 private:
  template <typename F>
  static void Walk(const TTreeNode& node, F& visit) {
    visit(node);
    for (const auto& c : node.children) Walk(*c, visit);
  }
  std::vector<std::unique_ptr<TTreeNode>> top_;
};

// The tree's text order, modelled on the desktop's word sort: letters alphabetically without
// regard to case (lower case first on a tie), digits before letters, other signs before digits.
int CompareTreeText(std::string_view a, std::string_view b);

TTreeNode* FindChildByText(TJourneyTree& tree, TTreeNode* parent, std::string_view text);
TTreeNode* AddTreePath(TJourneyTree& tree, const std::vector<std::string>& path, void* data,
                       bool sortParent = false);

}  // namespace geolark
