/*
 * Checks the journey tree that CreateDBTree builds from the shown records: a root "All", a node
 * per named mode, and under it one node per journey, texted as padded journey number, a dot and
 * the journey's first time. Opened loads a log, selects all modes, builds the tree and applies the
 * node it returns, as opening a log does. Dump prints each node indented by its level and marks
 * the returned node.
 */
#include <gtest/gtest.h>

#include "store/DataModuleGeolark.h"

namespace geolark {
namespace {

// The tree as "text/level" lines, the selected node marked with "*".
std::string Dump(const TJourneyTree& tree, const TTreeNode* selected) {
  // Nodes come in ForEach order, taken here as display order, with two spaces per level.
  std::string out;
  tree.ForEach([&](const TTreeNode& n) {
    out += std::string(static_cast<std::size_t>(n.level) * 2, ' ') + n.text +
           (&n == selected ? " *" : "") + "\n";
  });
  return out;
}

struct Opened {
  TdmGeolark dm;
  TJourneyTree tree;
  // Null when CreateDBTree picks no node; the constructor then applies nothing.
  const TTreeNode* selected = nullptr;
  explicit Opened(std::string_view nav) {
    dm.LoadData(ParseNav(nav, "t.nav"));
    dm.SelectAllModes();
    selected = dm.CreateDBTree(tree);
    if (selected) dm.ApplyTreeNode(*selected);
  }
};

TEST(JourneyTree, NodesTextsAndOrder) {
  Opened o(
      "2008/05/17 14:03:09,1,E,1,N,1,1,1,105\n"
      "2008/05/17 14:00:00,1,E,1,N,1,1,1,12\n"
      "2008/05/17 13:00:00,1,E,1,N,1,1,1,3\n"
      "2008/05/17 13:00:01,1,E,1,N,1,1,1,3\n"
      "2008/05/16 08:00:00,1,E,1,N,1,1,4,0\n");
  // Journey nodes sort by their text, so padded numbers order 003, 012, 105; mode 4's journey 0
  // sits under Sport.
  EXPECT_EQ(Dump(o.tree, o.selected),
            "All\n"
            "  General *\n"
            "    003.2008/05/17 13:00:00\n"
            "    012.2008/05/17 14:00:00\n"
            "    105.2008/05/17 14:03:09\n"
            "  Sport\n"
            "    000.2008/05/16 08:00:00\n");
  // Opening selects the first mode: the grid shows only mode 1.
  EXPECT_EQ(o.dm.FilterType, kFilterMode);
  EXPECT_EQ(o.dm.FilterMode, 1);
  EXPECT_EQ(o.dm.CDSGeolark.RecordCount(), 4u);
}

TEST(JourneyTree, JourneySwitchingModesAndReturningJourneys) {
  Opened o(
      "2008/05/17 10:00:00,1,E,1,N,1,1,1,5\n"
      "2008/05/17 10:00:01,1,E,1,N,1,1,3,5\n"
      "2008/05/17 10:00:02,1,E,1,N,1,1,1,5\n"
      "2008/05/17 11:00:00,1,E,1,N,1,1,1,6\n"
      "2008/05/17 12:00:00,1,E,1,N,1,1,1,5\n");
  // Journey 5 under General appears twice because a mode 3 record and then journey 6 break its
  // run; each run is its own node, texted with the run's first time.
  EXPECT_EQ(Dump(o.tree, o.selected),
            "All\n"
            "  General *\n"
            "    005.2008/05/17 10:00:00\n"
            "    005.2008/05/17 12:00:00\n"
            "    006.2008/05/17 11:00:00\n"
            "  Traveling\n"
            "    005.2008/05/17 10:00:00\n");
  // TopLevel()[0] is "All"; its second child, in sorted order, is Traveling.
  const TTreeNode* traveling = o.tree.TopLevel()[0]->children[1].get();
  o.dm.ApplyTreeNode(*traveling->children[0]);
  EXPECT_EQ(o.dm.FilterType, kFilterJourney);
  EXPECT_EQ(o.dm.FilterMode, 3);
  EXPECT_EQ(o.dm.FilterJourney, 5);
  // Only the mode 3 record of journey 5 is shown, not the mode 1 records with the same number.
  EXPECT_EQ(o.dm.CDSGeolark.RecordCount(), 1u);
}

TEST(JourneyTree, NoNamedModesGiveAnEmptyTree) {
  // Modes -1 and 0 have no names, so no node exists and nothing is selected or shown.
  Opened o("2008/05/17 10:00:00,1,E,1,N,1,1,-1,5\n2008/05/17 10:00:01,1,E,1,N,1,1,0,5\n");
  EXPECT_TRUE(o.tree.Empty());
  EXPECT_EQ(o.selected, nullptr);
  EXPECT_EQ(o.dm.CDSGeolark.RecordCount(), 0u);
}

TEST(JourneyTree, OneRecordSelectsNothing) {
  Opened o("2008/05/17 10:00:00,1,E,1,N,1,1,2,5\n");
  // With a single record the Working node exists but none is marked.
  EXPECT_EQ(Dump(o.tree, o.selected), "All\n  Working\n    005.2008/05/17 10:00:00\n");
}

TEST(JourneyTree, ModesAlikeShareOneNodeShowingTheLowerMode) {
  TdmGeolark dm;
  dm.ModeNames[3] = "General";
  dm.LoadData(ParseNav("2008/05/17 10:00:00,1,E,1,N,1,1,3,1\n2008/05/17 10:00:01,1,E,1,N,1,1,1,1\n",
                       "t.nav"));
  dm.SelectAllModes();
  TJourneyTree tree;
  const TTreeNode* selected = dm.CreateDBTree(tree);
  // Mode 3 renamed to General merges with mode 1 into one node; its journey text takes the earlier
  // 10:00:00 of mode 3's record.
  EXPECT_EQ(Dump(tree, selected), "All\n  General *\n    001.2008/05/17 10:00:00\n");
  dm.ApplyTreeNode(*selected);
  // Applying the merged node selects the lower mode, 1, which shows only its own record.
  EXPECT_EQ(dm.FilterMode, 1);
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 1u);
}

TEST(JourneyTree, NegativeJourneyNodeFailsAndKeepsTheSelection) {
  Opened o("2008/05/17 10:00:00,1,E,1,N,1,1,1,-5\n2008/05/17 10:00:01,1,E,1,N,1,1,1,-5\n");
  // Path root, General, first journey; the text is checked as it stands.
  const TTreeNode* journey = o.tree.TopLevel()[0]->children[0]->children[0].get();
  EXPECT_EQ(journey->text, "00-5.2008/05/17 10:00:00");
  // Applying the negative journey throws, and the mode selection made on opening stays.
  EXPECT_THROW(o.dm.ApplyTreeNode(*journey), GeolarkError);
  EXPECT_EQ(o.dm.FilterType, kFilterMode);
}

TEST(JourneyTree, RootSelectsAllModes) {
  Opened o("2008/05/17 10:00:00,1,E,1,N,1,1,1,1\n2008/05/17 10:00:01,1,E,1,N,1,1,4,1\n");
  // The root node selects all modes, showing modes 1 and 4 together.
  o.dm.ApplyTreeNode(*o.tree.TopLevel()[0]);
  EXPECT_EQ(o.dm.FilterType, kFilterAll);
  EXPECT_EQ(o.dm.CDSGeolark.RecordCount(), 2u);
}

TEST(JourneyTree, TextOrder) {
  EXPECT_LT(CompareTreeText("General", "Sport"), 0);
  EXPECT_LT(CompareTreeText("apple", "Banana"), 0);  // letters without regard to case
  // Zero-padded journey numbers compared as text order as numbers.
  EXPECT_LT(CompareTreeText("099.x", "100.x"), 0);
  EXPECT_LT(CompareTreeText("1", "A"), 0);  // digits before letters
  EXPECT_LT(CompareTreeText("a", "A"), 0);  // lower case first on a tie
}

}  // namespace
}  // namespace geolark
