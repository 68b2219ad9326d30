/*
 * Checks which records each selection on TdmGeolark shows from a loaded nav log: all modes, one
 * mode, one journey, points of interest, and a time and speed range. Each selection also resets
 * the view bounds, the statistics and the cursor, and the tests check those too. Times() reads the
 * shown records through CDSGeolark in view order and drops the year.
 */
#include <gtest/gtest.h>

#include "store/DataModuleGeolark.h"

namespace geolark {
namespace {

// Parses a nav-form date and time; the result is dereferenced unchecked, so only well-formed text
// is passed.
DateTime T(const char* text) {
  return *ParseNavDateTime(text);
}

// A small log: mode 1 journey 3, mode 3 journey 12, points of interest and an unnamed mode.
const char* const kLog =
    "2008/05/17 10:00:00,121.1,E,25.1,N,10,0,1,3\n"
    "2008/05/17 11:00:00,121.2,E,25.2,N,11,59.5,1,3\n"
    "2008/05/17 12:00:00,121.3,E,25.3,N,12,60.5,1,3\n"
    "2008/05/17 12:00:01,121.4,E,25.4,N,13,61.5,1,3\n"
    "2008/05/17 11:30:00,121.5,E,25.5,N,14,5,-1,3\n"
    "2008/05/18 09:00:00,70.6,W,33.8,S,15,20,3,12\n"
    "2008/05/18 09:00:05,70.7,W,33.9,S,16,21,3,12\n"
    "2008/05/18 09:00:06,70.7,W,33.9,S,16,21,0,12\n"
    "2008/05/18 09:00:07,70.7,W,33.9,S,16,21,7,12\n";

class Selection : public ::testing::Test {
 protected:
  // Every fixture test starts from kLog with all modes selected, which shows the seven records
  // whose mode is above zero.
  void SetUp() override {
    dm.LoadData(ParseNav(kLog, "t.nav"));
    dm.SelectAllModes();
  }
  std::vector<std::string> Times() {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < dm.CDSGeolark.RecordCount(); ++i) {
      v.push_back(FormatNavDateTime(dm.CDSGeolark.ViewRecord(i).dateTime).substr(5));
    }
    return v;
  }
  TdmGeolark dm;
};

TEST_F(Selection, Kinds) {
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 7u);  // MODE > 0, unnamed mode 7 included
  dm.SelectMode(3);
  EXPECT_EQ(Times(), (std::vector<std::string>{"05/18 09:00:00", "05/18 09:00:05"}));
  // Journey 3 exists only under mode 1, so the same number under mode 3 selects nothing.
  dm.SelectJourney(1, 3);
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 4u);
  dm.SelectJourney(3, 3);
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 0u);
  dm.SelectPointsOfInterest();
  EXPECT_EQ(Times(), (std::vector<std::string>{"05/17 11:30:00"}));
}

TEST_F(Selection, RangeIncludesBothEndsAndRoundsSpeedHalfToEven) {
  // Both ends are inclusive: 12:00:00 is shown, 12:00:01 is not, and the point of interest at
  // 11:30 falls inside and appears in time order.
  dm.SelectRange(T("2008/05/17 10:00:00"), T("2008/05/17 12:00:00"), 0, 200);
  EXPECT_EQ(Times(), (std::vector<std::string>{"05/17 10:00:00", "05/17 11:00:00", "05/17 11:30:00",
                                               "05/17 12:00:00"}));
  EXPECT_TRUE(dm.RangeFilterActive);
  dm.SelectRange(T("2008/05/17 00:00:00"), T("2008/05/19 00:00:00"), 0, 60);
  // 59.5 and 60.5 give 60 and pass, 61.5 gives 62; the point of interest and modes 0 and 7 pass.
  EXPECT_EQ(Times(), (std::vector<std::string>{"05/17 10:00:00", "05/17 11:00:00", "05/17 11:30:00",
                                               "05/17 12:00:00", "05/18 09:00:00", "05/18 09:00:05",
                                               "05/18 09:00:06", "05/18 09:00:07"}));
  // The bounds become the first and last times actually shown, not the requested 00:00 bounds.
  EXPECT_EQ(dm.FilterStart, T("2008/05/17 10:00:00"));
  EXPECT_EQ(dm.FilterEnd, T("2008/05/18 09:00:07"));
}

TEST_F(Selection, EmptyRangeResetsStatisticsAndKeepsBounds) {
  // A speed minimum of 70 above the maximum of 10 matches nothing, so the bounds keep the
  // requested times and the statistics fall back to their empty values.
  dm.SelectRange(T("2008/05/17 00:00:00"), T("2008/05/19 00:00:00"), 70, 10);
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 0u);
  EXPECT_EQ(dm.FilterStart, T("2008/05/17 00:00:00"));
  EXPECT_EQ(dm.FilterEnd, T("2008/05/19 00:00:00"));
  EXPECT_EQ(dm.Stats.TotalDistance, 0);
  EXPECT_EQ(dm.Stats.TotalTripTimeText, "0:0:0");
  EXPECT_EQ(dm.Stats.MinAltitude, 99999);
}

TEST_F(Selection, ViewBoundsFollowEveryApplication) {
  dm.SelectMode(3);
  EXPECT_EQ(dm.FilterStart, T("2008/05/18 09:00:00"));
  EXPECT_EQ(dm.FilterEnd, T("2008/05/18 09:00:05"));
  // After showing mode 3's two records, the cursor reads 1.
  EXPECT_EQ(dm.CDSGeolark.RecNo(), 1u);
}

TEST_F(Selection, PointsOfInterestDoNotFeedStatistics) {
  dm.SelectPointsOfInterest();
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 1u);
  // The point of interest has altitude 14, yet MaxAltitude stays 0.
  EXPECT_EQ(dm.Stats.MaxAltitude, 0);
  EXPECT_FALSE(dm.RangeFilterActive);
}

TEST(SelectionWithoutLog, DoesNothing) {
  TdmGeolark dm;
  // With no log loaded, the selection leaves the dataset inactive and the bounds at zero.
  dm.SelectMode(1);
  EXPECT_FALSE(dm.CDSGeolark.Active());
  EXPECT_EQ(dm.FilterStart, 0);
}

TEST(SelectionNulls, NullModeNeverPassesAllModesOrPoi) {
  TdmGeolark dm;
  // The empty mode field makes the mode null.
  dm.LoadData(ParseNav("2008/05/17 10:00:00,1,E,1,N,1,1,,1\n", "t.nav"));
  dm.SelectAllModes();
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 0u);
  dm.SelectPointsOfInterest();
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 0u);
}

}  // namespace
}  // namespace geolark
