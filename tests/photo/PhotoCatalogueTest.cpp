// Placing photos on the log by time, the lookups and the undoing of mappings. Photo paths here
// name no file, so the GPS writer answers false and only the log is exercised.
#include <gtest/gtest.h>

#include "store/DataModuleGeolark.h"

namespace geolark {
namespace {

using Kind = TPhotoPlacement::Kind;

DateTime At(const char* navTime) {
  return ParseNavDateTime(navTime).value();
}

// A log from nav lines; the selection is all named modes.
void Load(TdmGeolark& dm, const std::string& nav) {
  dm.LoadData(ParseNav(nav, "test.nav"));
  dm.SelectAllModes();
}

// "time PATH/FILENAME" of every record of the view.
std::vector<std::string> ViewPhotos(TdmGeolark& dm) {
  std::vector<std::string> out;
  auto& log = dm.CDSGeolark;
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    const RecordTexts& t = log.TextsOf(r);
    out.push_back(FormatNavDateTime(r.dateTime).substr(11) + " " + t.path + "|" + t.filename);
  }
  return out;
}

std::string CurrentTime(TdmGeolark& dm) {
  return FormatNavDateTime(dm.CDSGeolark.Current().dateTime).substr(11);
}

TEST(PhotoTime, ConvertEXIFDateTimeToDateTime) {
  TdmGeolark dm;
  const struct {
    const char* text;
    DateTime expected;
  } cases[] = {
      {"2009:07:14 08:05:09", EncodeDateTime(2009, 7, 14, 8, 5, 9)},
      {"2009-07-14 08-05-09", EncodeDateTime(2009, 7, 14, 8, 5, 9)},  // separators not examined
      {"2008:02:29 23:59:59", EncodeDateTime(2008, 2, 29, 23, 59, 59)},
      {"", 0},
      {"2009:07:14 08:05:09 ", 0},  // 20 characters
      {"2009:07:14 08:05", 0},
      {"0000:00:00 00:00:00", 0},  // all-zero date
      {"    :  :     :  :  ", 0},  // blank date of some cameras
      {"2009:02:29 10:00:00", 0},  // no such day
      {"2009:07:14 24:00:00", 0},
      {"2009:07:14 08:60:00", 0},
      {"2009:7:14 08:05:09x", 0},  // a part that is not a number
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dm.ConvertEXIFDateTimeToDateTime(c.text), c.expected) << '"' << c.text << '"';
  }
}

const char* const kTwoRecords =
    "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,,,\r\n"
    "2009/07/14 10:16:00,121.6,E,25.1,N,11,6,1,1,,,\r\n";

TEST(PhotoPlacement, NextRecordWithinTheHour) {
  const struct {
    const char* name;
    const char* photoTime;
    Kind kind;
    const char* recordTime;
  } cases[] = {
      {"between two records: the next one, not the nearest", "2009/07/14 10:15:05", Kind::Placed,
       "10:16:00"},
      {"exact second", "2009/07/14 10:15:00", Kind::Placed, "10:15:00"},
      {"59:59 before the first record", "2009/07/14 09:15:01", Kind::Placed, "10:15:00"},
      {"60:00 before the first record", "2009/07/14 09:15:00", Kind::TooFar, "10:15:00"},
      {"59:59 after the last record", "2009/07/14 11:15:59", Kind::Placed, "10:16:00"},
      {"60:00 after the last record", "2009/07/14 11:16:00", Kind::TooFar, "10:16:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TdmGeolark dm;
    Load(dm, kTwoRecords);
    const TPhotoPlacement p = dm.AddPicturePath("/photos/p.jpg", At(c.photoTime));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(FormatNavDateTime(p.recordTime).substr(11), c.recordTime);
    EXPECT_FALSE(p.tagged);  // no such file
    EXPECT_EQ(dm.CDSGeolark.RecordCount(), 2u);
    const bool placed = c.kind == Kind::Placed;
    const std::string onRecord = std::string(c.recordTime) + " /photos|p.jpg";
    const auto photos = ViewPhotos(dm);
    EXPECT_EQ(photos[0] == onRecord || photos[1] == onRecord, placed);
    if (placed) {
      EXPECT_EQ(CurrentTime(dm), c.recordTime);
    }
  }
}

TEST(PhotoPlacement, CopyRecordOnlyWithinTheHour) {
  // The next record already carries a photo: a copy record at the photo's time takes its
  // position, mode and journey, but only within the hour (a copy hours away would tag the
  // photo with a position far from where it was taken).
  const char* const nav =
      "2009/07/14 10:00:00,121.5,E,25.0,N,10,5,1,1,,,\r\n"
      "2009/07/14 12:00:00,121.6,W,25.1,S,11,6,2,7,/old,old.jpg,keep\r\n";
  {
    TdmGeolark dm;
    Load(dm, nav);
    const auto p = dm.AddPicturePath("/photos/new.jpg", At("2009/07/14 11:00:01"));
    EXPECT_EQ(p.kind, Kind::Copied);
    ASSERT_EQ(dm.CDSGeolark.RecordCount(), 3u);
    EXPECT_EQ(CurrentTime(dm), "11:00:01");
    const LogRecord& copy = dm.CDSGeolark.Current();
    EXPECT_EQ(FieldAsText(copy, dm.CDSGeolark.CurrentTexts(), Field::RESERVED), "");
    std::string line;
    AppendNavLine(line, copy, dm.CDSGeolark.CurrentTexts());
    EXPECT_EQ(line, "2009/07/14 11:00:01,121.6,W,25.1,S,11,6,2,7,/photos,new.jpg,\r\n");
  }
  {
    TdmGeolark dm;
    Load(dm, nav);
    const auto p = dm.AddPicturePath("/photos/new.jpg", At("2009/07/14 11:00:00"));
    EXPECT_EQ(p.kind, Kind::TooFar);
    EXPECT_EQ(dm.CDSGeolark.RecordCount(), 2u);
  }
}

TEST(PhotoPlacement, ExactSecondReplacesThePhotoThere) {
  TdmGeolark dm;
  Load(dm, "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,/old,old.jpg,\r\n");
  const auto p = dm.AddPicturePath("/photos/new.jpg", At("2009/07/14 10:15:00"));
  EXPECT_EQ(p.kind, Kind::Placed);
  EXPECT_EQ(ViewPhotos(dm), std::vector<std::string>{"10:15:00 /photos|new.jpg"});
}

TEST(PhotoPlacement, RecordsOutsideTheViewAreNeverCandidates) {
  TdmGeolark dm;
  Load(dm,
       "2009/07/14 10:00:00,121.5,E,25.0,N,10,5,1,1,,,\r\n"
       "2009/07/14 10:10:00,121.6,E,25.1,N,11,6,1,2,,,\r\n"  // another journey
       "2009/07/14 10:40:00,121.7,E,25.2,N,12,7,1,1,,,\r\n");
  dm.SelectJourney(1, 1);
  const auto p = dm.AddPicturePath("/photos/p.jpg", At("2009/07/14 10:05:00"));
  EXPECT_EQ(p.kind, Kind::Placed);
  EXPECT_EQ(FormatNavDateTime(p.recordTime).substr(11), "10:40:00");
}

TEST(PhotoPlacement, CopyOutsideARangeSelectionKeepsTheNextRecordCurrent) {
  // The copy record's time lies after the range's end, so the view does not show it; the record
  // it was copied from stays current (the tags come from the same position either way).
  TdmGeolark dm;
  Load(dm, "2009/07/14 10:00:00,121.5,E,25.0,N,10,5,1,1,/old,old.jpg,\r\n");
  dm.SelectRange(At("2009/07/14 09:00:00"), At("2009/07/14 10:00:00"), 0, 200);
  const auto p = dm.AddPicturePath("/photos/p.jpg", At("2009/07/14 10:30:00"));
  EXPECT_EQ(p.kind, Kind::Copied);
  EXPECT_EQ(dm.CDSGeolark.TotalCount(), 2u);
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 1u);
  EXPECT_EQ(CurrentTime(dm), "10:00:00");
}

TEST(PhotoPlacement, PhotoFieldsFromTheFullPath) {
  const struct {
    std::string path;
    Kind kind;
    std::string fields;
  } cases[] = {
      {"/photos/2009/p.jpg", Kind::Placed, "/photos/2009|p.jpg"},
      {"/p.jpg", Kind::Placed, "/|p.jpg"},  // a root keeps its separator
      {"/" + std::string(250, 'a') + "/p.jpg", Kind::PathTooLong, "|"},  // 257 characters
  };
  for (const auto& c : cases) {
    TdmGeolark dm;
    Load(dm, "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,,,\r\n");
    EXPECT_EQ(dm.AddPicturePath(c.path, At("2009/07/14 10:15:00")).kind, c.kind);
    EXPECT_EQ(ViewPhotos(dm)[0], "10:15:00 " + c.fields);
  }
  TdmGeolark dm;
  Load(dm, "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,,,\r\n");
  EXPECT_THROW(dm.AddPicturePathManually("/" + std::string(300, 'a') + ".jpg"), GeolarkError);
}

TEST(PhotoLookups, RangeFileNameAndTime) {
  TdmGeolark dm;
  Load(dm,
       "2009/07/14 10:00:00,121.5,E,25.0,N,10,5,1,1,,,\r\n"
       "2009/07/14 10:05:00,121.5,E,25.0,N,10,5,1,1,/a,IMG_1.JPG,\r\n"
       "2009/07/14 10:10:00,121.5,E,25.0,N,10,5,1,1,,,\r\n");
  EXPECT_TRUE(dm.ISEXIFDateTimeInDataRange(At("2009/07/14 10:00:00")));
  EXPECT_TRUE(dm.ISEXIFDateTimeInDataRange(At("2009/07/14 10:10:00")));
  EXPECT_FALSE(dm.ISEXIFDateTimeInDataRange(At("2009/07/14 10:10:01")));
  EXPECT_EQ(CurrentTime(dm), "10:10:00");  // left on the last record

  EXPECT_TRUE(dm.IsFileExistInDB("/elsewhere/img_1.jpg"));  // name only, case ignored
  EXPECT_EQ(CurrentTime(dm), "10:05:00");
  dm.CDSGeolark.First();
  EXPECT_FALSE(dm.IsFileExistInDB("/a/IMG_2.JPG"));
  EXPECT_EQ(CurrentTime(dm), "10:00:00");

  dm.FindPictureInDB(At("2009/07/14 10:10:00"));
  EXPECT_EQ(CurrentTime(dm), "10:10:00");
  dm.FindPictureInDB(At("2009/07/14 10:10:01"));  // no such record: stays
  EXPECT_EQ(CurrentTime(dm), "10:10:00");
}

TEST(PhotoUndo, DeleteMappingsOfTheViewOnly) {
  TdmGeolark dm;
  Load(dm,
       "2009/07/14 10:00:00,121.5,E,25.0,N,10,5,1,1,/a,1.jpg,r1\r\n"
       "2009/07/14 10:05:00,121.5,E,25.0,N,10,5,1,2,/a,2.jpg,\r\n"
       "2009/07/14 10:10:00,121.5,E,25.0,N,10,5,1,1,/a,3.jpg,\r\n"
       "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,,,\r\n");
  dm.SelectJourney(1, 1);
  dm.CDSGeolark.MoveTo(2);
  dm.DeleteAllMapping();
  EXPECT_EQ(CurrentTime(dm), "10:10:00");  // back on the remembered record
  EXPECT_EQ(ViewPhotos(dm), (std::vector<std::string>{"10:00:00 |", "10:10:00 |", "10:15:00 |"}));
  EXPECT_EQ(dm.CDSGeolark.TextsOf(dm.CDSGeolark.ViewRecord(0)).reserved, "r1");
  dm.SelectAllModes();
  EXPECT_EQ(ViewPhotos(dm)[1], "10:05:00 /a|2.jpg");  // the other journey keeps its photo

  dm.CDSGeolark.MoveTo(2);
  dm.DeleteSingleMapping();
  EXPECT_EQ(ViewPhotos(dm)[1], "10:05:00 |");
  EXPECT_EQ(dm.CDSGeolark.TotalCount(), 4u);
}

}  // namespace
}  // namespace geolark
