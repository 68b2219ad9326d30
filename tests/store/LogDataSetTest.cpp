/*
 * Tests the in-memory log table opened from parsed nav text. Records are kept sorted by date-time
 * with nulls first and ties in file order, and a cursor (RecNo counting from 1) walks them. Edit
 * or Insert fills a buffer that Post writes back into its sorted place, while Cancel drops it.
 * Modified reports changes since Open or MarkSaved. A predicate with SetFiltered hides records
 * from RecordCount while TotalCount still counts them all.
 */
#include <gtest/gtest.h>

#include "store/LogDataSet.h"

namespace geolark {
namespace {

TLogDataSet Open(std::string_view nav) {
  TLogDataSet log;
  log.Open(ParseNav(nav, "t.nav"));
  return log;
}

std::vector<double> Longitudes(const TLogDataSet& log) {
  std::vector<double> v;
  for (std::size_t i = 0; i < log.RecordCount(); ++i) v.push_back(log.ViewRecord(i).longitude);
  return v;
}

TEST(LogDataSet, TimeOrderKeepsFileOrderOfEqualTimesAndNullsFirst) {
  auto log = Open(
      "2008/05/17 14:03:10,1\n"
      "2008/05/17 14:03:09,2\n"
      "2008/05/17 14:03:10,3\n"
      "bad date,4\n"
      "2008/05/17 14:03:09,5\n");
  // "bad date" reads as the null date-time and sorts before every real time; the two 14:03:09 rows
  // keep file order 2 then 5, and the two 14:03:10 rows 1 then 3.
  EXPECT_EQ(Longitudes(log), (std::vector<double>{4, 2, 5, 1, 3}));
  EXPECT_EQ(log.RecNo(), 1u);
  ASSERT_TRUE(log.Locate("2008/05/17 14:03:10"));
  EXPECT_EQ(log.Current().longitude, 1);
  // Locate moves to the first record with that time, here the fourth; a failed Locate leaves the
  // cursor where it was.
  EXPECT_EQ(log.RecNo(), 4u);
  EXPECT_FALSE(log.Locate("2008/05/17 14:03:11"));
  EXPECT_EQ(log.RecNo(), 4u);  // unchanged
}

TEST(LogDataSet, ChangesSinceOpenedOrSaved) {
  auto log = Open("2008/05/17 14:03:09,1\n2008/05/17 14:03:10,2\n");
  EXPECT_FALSE(log.Modified());
  log.Edit();
  // Cancel drops the buffer, so an Edit without a Post is no change.
  log.Cancel();
  EXPECT_FALSE(log.Modified());
  log.Edit();
  log.BufferTexts().filename = "a.jpg";
  log.Post();
  EXPECT_TRUE(log.Modified());
  log.MarkSaved();
  EXPECT_FALSE(log.Modified());
  log.Delete();
  EXPECT_TRUE(log.Modified());
  // Opening new data clears Modified even after an unsaved Delete.
  log.Open(ParseNav("2008/05/17 14:03:09,1\n", "u.nav"));
  EXPECT_FALSE(log.Modified());
}

TEST(LogDataSet, WalkAndBookmarks) {
  auto log = Open("2008/05/17 14:03:09,1\n2008/05/17 14:03:10,2\n2008/05/17 14:03:11,3\n");
  int seen = 0;
  // Eof turns true only once Next passes the last record, so the loop counts all three.
  for (log.First(); !log.Eof(); log.Next()) ++seen;
  EXPECT_EQ(seen, 3);
  log.MoveTo(2);
  const auto mark = log.GetBookmark();
  log.Last();
  EXPECT_EQ(log.Current().longitude, 3);
  ASSERT_TRUE(log.GotoBookmark(mark));
  EXPECT_EQ(log.Current().longitude, 2);
}

TEST(LogDataSet, PostedRecordsTakeTheirPlaceInTimeOrder) {
  auto log = Open("2008/05/17 14:03:09,1\n2008/05/17 14:03:10,2\n2008/05/17 14:03:12,3\n");
  log.Insert();
  log.Buffer().dateTime = *ParseNavDateTime("2008/05/17 14:03:10");
  log.Buffer().longitude = 9;
  log.BufferTexts().filename = "IMG_1.JPG";
  log.Post();
  // The inserted 14:03:10 record lands after the existing equal time, at position 3, and stays
  // current.
  EXPECT_EQ(Longitudes(log), (std::vector<double>{1, 2, 9, 3}));  // after the equal time
  EXPECT_EQ(log.RecNo(), 3u);
  EXPECT_EQ(log.CurrentTexts().filename, "IMG_1.JPG");

  // Moving a record in time moves it in the order; it stays current.
  log.MoveTo(1);
  log.Edit();
  log.Buffer().dateTime = *ParseNavDateTime("2008/05/17 14:03:11");
  log.BufferTexts().path = "/home/ann";
  log.Post();
  EXPECT_EQ(Longitudes(log), (std::vector<double>{2, 9, 1, 3}));
  EXPECT_EQ(log.RecNo(), 3u);
  EXPECT_EQ(log.CurrentTexts().path, "/home/ann");

  // Clearing the texts of a record.
  log.Edit();
  // Assigning default texts clears every text field of the record.
  log.BufferTexts() = RecordTexts{};
  log.Post();
  EXPECT_TRUE(log.CurrentTexts().Empty());

  log.Delete();
  EXPECT_EQ(Longitudes(log), (std::vector<double>{2, 9, 3}));
  // After Delete the cursor rests on the record that followed the deleted one.
  EXPECT_EQ(log.Current().longitude, 3);
  EXPECT_EQ(log.TotalCount(), 3u);
}

TEST(LogDataSet, FilterAppliesToInsertedRecords) {
  auto log = Open("2008/05/17 14:03:09,1,E,1,N,1,1,1\n2008/05/17 14:03:10,2,E,1,N,1,1,2\n");
  log.SetPredicate([](const LogRecord& r) { return r.mode == 1; });
  log.SetFiltered(true);
  EXPECT_EQ(log.RecordCount(), 1u);
  log.Insert();
  log.Buffer().dateTime = *ParseNavDateTime("2008/05/17 14:03:11");
  log.Buffer().mode = 2;
  log.Post();
  // The mode-2 record is stored but stays hidden while the filter is on.
  EXPECT_EQ(log.RecordCount(), 1u);
  EXPECT_EQ(log.TotalCount(), 3u);
  log.SetFiltered(false);
  EXPECT_EQ(log.RecordCount(), 3u);
}

}  // namespace
}  // namespace geolark
