// Photo time options: the camera clock offset, the camera's time zone, positions between fixes,
// the altitude and time tags, the settings that keep them and the line each photo gets.
#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "PhotoFixtures.h"
#include "photo/PhotoExif.h"
#include "photo/PhotoOptions.h"
#include "store/DataModuleGeolark.h"

namespace geolark {
namespace {

using namespace geolark::test;
using Kind = TPhotoPlacement::Kind;

// Parses a nav-format time. `.value()` throws if the text does not parse, so a mistyped time in a
// table fails the test loudly instead of quietly becoming a null time.
DateTime At(const char* navTime) {
  return ParseNavDateTime(navTime).value();
}

// Selecting all modes puts every loaded record into the view. The placement cases rely on this,
// since "first" and "last" below mean the view's first and last records.
void Load(TdmGeolark& dm, const std::string& nav) {
  dm.LoadData(ParseNav(nav, "test.nav"));
  dm.SelectAllModes();
}

// Accepted form: an optional sign, optional days followed by a dot, then exactly two digits each
// for hours, minutes and seconds. Zero formats without a sign and any other value with one.
// Example: "1.02:03:04" is 86400 + 7200 + 180 + 4 = 93784 seconds. The limit is 9999 days, so
// 10000 days is refused.
TEST(PhotoClockOffset, TextForms) {
  const struct {
    const char* text;
    std::optional<std::int64_t> seconds;
    const char* formatted;  // the text form of the value read
  } cases[] = {
      {"00:00:00", 0, "00:00:00"},
      {"00:02:05", 125, "+00:02:05"},
      {"+00:02:05", 125, "+00:02:05"},
      {"-00:02:05", -125, "-00:02:05"},
      {"1.02:03:04", 93784, "+1.02:03:04"},
      {"-400.23:59:59", -(400 * 86400 + 86399), "-400.23:59:59"},
      {"9999.23:59:59", kMaxClockOffset, "+9999.23:59:59"},
      {"10000.00:00:00", std::nullopt, nullptr},
      {"0:02:05", std::nullopt, nullptr},  // hours of two digits
      {"00:02", std::nullopt, nullptr},
      {"24:00:00", std::nullopt, nullptr},
      {"00:60:00", std::nullopt, nullptr},
      {"00:00:60", std::nullopt, nullptr},
      {".01:00:00", std::nullopt, nullptr},
      {"--00:01:00", std::nullopt, nullptr},
      {"00:01:00 ", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseClockOffset(c.text), c.seconds);
    // Formatting is checked only for texts that parsed, and gives the canonical signed form, so
    // "00:02:05" comes back as "+00:02:05".
    if (c.seconds) {
      EXPECT_EQ(FormatClockOffset(*c.seconds), c.formatted);
    }
  }
}

// Worked zone case: camera 15:45:30 with zone +05:30 gives 10:15:30 universal, plus a log
// difference of 0 hours. The 999 s offset is ignored whenever a zone is used. A missing,
// malformed, blank or beyond-+14:00 zone falls back to the offset and reports no zone. The last
// case, 1900/01/01 00:01:00 less two days and 120 s, lands before the calendar and is unusable.
TEST(PhotoClockOffset, CorrectedTimes) {
  // Camera time + offset, or with the camera zone: camera time - zone + TimeZoneDifferent.
  const struct {
    const char* name;
    const char* camera;
    std::int64_t offset;
    bool cameraZone;
    const char* zone;
    int timeZoneDifferent;
    // A null expectation is compared against kNullDateTime.
    const char* corrected;  // nullptr: unusable
    // The zone actually applied, in seconds: +05:30 is 19800 and -03:00 is -10800. It stays empty
    // when the offset was applied instead.
    std::optional<int> zoneUsed;
  } cases[] = {
      {"no option", "2009/07/14 10:15:30", 0, false, "+05:30", 8, "2009/07/14 10:15:30", {}},
      {"camera slow, across midnight",
       "2009/07/14 23:59:00",
       125,
       false,
       "",
       0,
       "2009/07/15 00:01:05",
       {}},
      {"camera fast, back across a month end",
       "2009/08/01 00:00:30",
       -3600,
       false,
       "",
       0,
       "2009/07/31 23:00:30",
       {}},
      {"leap day", "2008/02/28 23:00:00", 7200, false, "", 0, "2008/02/29 01:00:00", {}},
      {"days", "2009/12/31 12:00:00", -(2 * 86400 + 1), false, "", 0, "2009/12/29 11:59:59", {}},
      {"zone +05:30 to a log at universal time", "2009/07/14 15:45:30", 999, true, "+05:30", 0,
       "2009/07/14 10:15:30", 19800},
      {"zone -03:00 to a log at +8", "2009/07/13 23:15:30", 0, true, "-03:00", 8,
       "2009/07/14 10:15:30", -10800},
      {"zone -03:00 to a log at -5", "2009/07/14 10:15:30", 0, true, "-03:00", -5,
       "2009/07/14 08:15:30", -10800},
      {"no zone tag: the offset",
       "2009/07/14 10:15:30",
       60,
       true,
       "",
       8,
       "2009/07/14 10:16:30",
       {}},
      {"malformed zone: the offset",
       "2009/07/14 10:15:30",
       60,
       true,
       "+5:30",
       8,
       "2009/07/14 10:16:30",
       {}},
      {"zone past +14:00: the offset",
       "2009/07/14 10:15:30",
       60,
       true,
       "+15:00",
       8,
       "2009/07/14 10:16:30",
       {}},
      {"zone of blanks: the offset",
       "2009/07/14 10:15:30",
       60,
       true,
       "   :  ",
       8,
       "2009/07/14 10:16:30",
       {}},
      {"before the calendar", "1900/01/01 00:01:00", -2 * 86400 - 120, false, "", 0, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPhotoOptions options;
    options.ClockOffset = c.offset;
    options.CameraZone = c.cameraZone;
    // The camera time is returned unchanged beside the corrected time, which lets a placement line
    // show both.
    const TPhotoTime t = CorrectPhotoTime(At(c.camera), c.zone, options, c.timeZoneDifferent);
    EXPECT_EQ(t.camera, At(c.camera));
    EXPECT_EQ(t.corrected, c.corrected ? At(c.corrected) : kNullDateTime);
    EXPECT_EQ(t.zone, c.zoneUsed);
  }
  // A null camera time stays null whatever the options.
  EXPECT_EQ(CorrectPhotoTime(kNullDateTime, "", TPhotoOptions{}, 0).corrected, kNullDateTime);
}

// The offset is record time minus camera time. 10:15:30 - 10:13:30 = 120; 23:59:10 - 00:00:10 on
// the next day = -60. A null camera time, or a pair decades apart, gives no offset.
TEST(PhotoClockOffset, FromAPhotoAndItsRecord) {
  EXPECT_EQ(OffsetFromPair(At("2009/07/14 10:13:30"), At("2009/07/14 10:15:30")), 120);
  EXPECT_EQ(OffsetFromPair(At("2009/07/15 00:00:10"), At("2009/07/14 23:59:10")), -60);
  EXPECT_EQ(OffsetFromPair(kNullDateTime, At("2009/07/14 23:59:10")), std::nullopt);
  EXPECT_EQ(OffsetFromPair(At("1950/01/01 00:00:00"), At("2009/07/14 23:59:10")), std::nullopt);
}

// Settings held in memory; a value of another type than asked throws as a real storage does.
class MemoryStorage : public ISettingsStorage {
 public:
  std::map<std::string, std::variant<int, std::string>> values;
  std::optional<int> ReadInteger(std::string_view n) override {
    const auto it = values.find(std::string(n));
    if (it == values.end()) return std::nullopt;
    if (!std::holds_alternative<int>(it->second)) throw SettingsTypeError(std::string(n));
    return std::get<int>(it->second);
  }
  // Only integers are kept. Double and string reads find nothing and their writes are dropped, so
  // the round trip below passes only if the photo options go through integer reads and writes.
  std::optional<double> ReadDouble(std::string_view) override { return std::nullopt; }
  std::optional<std::string> ReadString(std::string_view) override { return std::nullopt; }
  void WriteInteger(std::string_view n, int v) override { values[std::string(n)] = v; }
  void WriteDouble(std::string_view, double) override {}
  void WriteString(std::string_view, std::string_view) override {}
};

TEST(PhotoOptionsSettings, KeptInThePhotosGroup) {
  MemoryStorage storage;
  TPhotoOptions options;
  LoadPhotoOptions(storage, options);
  EXPECT_EQ(options, TPhotoOptions{});  // nothing stored: every option off
  options = {-93784, true, false, true};
  SavePhotoOptions(storage, options);
  // The offset is kept as whole seconds under the Photos group.
  EXPECT_EQ(std::get<int>(storage.values.at("Photos/ClockOffset")), -93784);
  TPhotoOptions read;
  LoadPhotoOptions(storage, read);
  EXPECT_EQ(read, options);
  // A value of another type or out of range keeps its default; the others are read.
  storage.values["Photos/ClockOffset"] = std::string("+00:02:00");
  storage.values["Photos/Interpolate"] = 1;
  read = {};
  LoadPhotoOptions(storage, read);
  EXPECT_EQ(read, (TPhotoOptions{0, true, true, true}));
  // 1000000000 s is past 9999.23:59:59 = 863999999 s, so it is out of range and ClockOffset stays
  // 0.
  storage.values["Photos/ClockOffset"] = 1000000000;
  read = {};
  LoadPhotoOptions(storage, read);
  EXPECT_EQ(read.ClockOffset, 0);
}

// Records 60 s apart with different positions and altitudes, a gap of an hour, and the last one.
const char* const kTrack =
    "2009/07/14 10:00:00,121.5,E,25.0,N,100,5,1,1,,,\r\n"
    "2009/07/14 10:01:00,121.6,E,25.3,N,160,6,1,1,,,\r\n"
    "2009/07/14 11:01:00,121.7,E,25.4,N,200,7,1,2,,,\r\n"
    "2009/07/14 11:01:30,0.1,W,0.2,S,,8,2,3,,,\r\n";

// Renders a record together with its photo folder and file name as one nav line, so a single
// string comparison covers position, altitude and photo.
std::string NavLine(TdmGeolark& dm, const LogRecord& r) {
  std::string line;
  AppendNavLine(line, r, dm.CDSGeolark.TextsOf(r));
  return line;
}

// Worked case: at 10:00:20, a third of the 60 s step, longitude is 121.5 + 0.1/3 = 121.5333333,
// latitude is 25.0 + 0.3/3 = 25.1 and altitude is 100 + 60/3 = 120. Halfway from 121.7 E, 25.4 N
// to 0.1 W, 0.2 S gives 60.8 E, 12.6 N, with no altitude because one end has none. Across the
// hour-long gap, or outside the view, the photo goes on an existing record.
TEST(PhotoInterpolation, PlacesBetweenFixesOnly) {
  const struct {
    const char* name;
    const char* photo;
    Kind kind;
    const char* line;  // the record the photo went on, as a nav line
  } cases[] = {
      {"a third of the way", "2009/07/14 10:00:20", Kind::Interpolated,
       "2009/07/14 10:00:20,121.5333333,E,25.1,N,120,6,1,1,/p,a.jpg,\r\n"},
      {"at a fix: that record", "2009/07/14 10:01:00", Kind::Placed,
       "2009/07/14 10:01:00,121.6,E,25.3,N,160,6,1,1,/p,a.jpg,\r\n"},
      {"across a gap of an hour: the next record, as without the option", "2009/07/14 10:01:01",
       Kind::Placed, "2009/07/14 11:01:00,121.7,E,25.4,N,200,7,1,2,/p,a.jpg,\r\n"},
      {"across the equator and the prime meridian, one altitude missing", "2009/07/14 11:01:15",
       Kind::Interpolated, "2009/07/14 11:01:15,60.8,E,12.6,N,,8,2,3,/p,a.jpg,\r\n"},
      {"before the view's first record", "2009/07/14 09:59:00", Kind::Placed,
       "2009/07/14 10:00:00,121.5,E,25,N,100,5,1,1,/p,a.jpg,\r\n"},
      {"after the view's last record", "2009/07/14 11:02:00", Kind::Placed,
       "2009/07/14 11:01:30,0.1,W,0.2,S,,8,2,3,/p,a.jpg,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TdmGeolark dm;
    dm.PhotoOptions.Interpolate = true;
    Load(dm, kTrack);
    const TPhotoPlacement p = dm.AddPicturePath("/p/a.jpg", At(c.photo));
    EXPECT_EQ(p.kind, c.kind);
    // Only an interpolated placement adds a record; every other kind reuses one of the four.
    EXPECT_EQ(dm.CDSGeolark.TotalCount(), c.kind == Kind::Interpolated ? 5u : 4u);
    if (!c.line) continue;
    EXPECT_EQ(NavLine(dm, dm.CDSGeolark.Current()), c.line);
  }
}

// From 179.9 E to 179.9 W the track crosses 180°, spanning 0.2° rather than 359.8°. Three quarters
// of the way, 179.9 + 0.15 = 180.05 wraps to 179.95 W. Latitude goes from 10.0 S to 10.4 S, giving
// 10.3 S.
TEST(PhotoInterpolation, AcrossTheAntimeridianAndOffByDefault) {
  const char* const nav =
      "2009/07/14 10:00:00,179.9,E,10.0,S,0,5,1,1,,,\r\n"
      "2009/07/14 10:00:40,179.9,W,10.4,S,0,5,1,1,,,\r\n";
  TdmGeolark dm;
  dm.PhotoOptions.Interpolate = true;
  Load(dm, nav);
  const TPhotoPlacement p = dm.AddPicturePath("/p/a.jpg", At("2009/07/14 10:00:30"));
  ASSERT_EQ(p.kind, Kind::Interpolated);
  // /p/a.jpg does not exist, so no tags are written, yet the new record and its photo names
  // remain.
  EXPECT_EQ(PlacementText(p),
            "2009/07/14 10:00:30 -> new record 2009/07/14 10:00:30 interpolated between records "
            "2009/07/14 10:00:00 and 2009/07/14 10:00:40, GPS tags not written (photo left "
            "untouched: the photo does not exist)");
  EXPECT_EQ(NavLine(dm, dm.CDSGeolark.Current()),
            "2009/07/14 10:00:30,179.95,W,10.3,S,0,5,1,1,/p,a.jpg,\r\n");

  // Without Interpolate the photo lands on the next record and no record is added.
  TdmGeolark parts;  // without the option: the next record, as always
  Load(parts, nav);
  EXPECT_EQ(parts.AddPicturePath("/p/a.jpg", At("2009/07/14 10:00:30")).kind, Kind::Placed);
  EXPECT_EQ(parts.CDSGeolark.TotalCount(), 2u);
}

class PhotoPassTest : public ::testing::Test {
 protected:
  fs::path Photo(const std::string& name, const PhotoSpec& shape) {
    const fs::path p = folder_ / name;
    WriteBytes(p, MakePhoto(shape));
    return p;
  }
  TempFolder folder_;
};

// Worked times with the log at +8. slow: 10:13:00 + 120 s = 10:15:00, exactly the first record.
// zoned: OffsetTimeOriginal +05:30 wins over OffsetTime, and the offset is ignored, so 07:45:10
// gives 02:15:10 universal, which is 10:15:10 at +8 and goes to the next record, 10:16:00.
// otherTag: 23:15:40 at -03:00 gives 10:15:40 at +8. Its next record already holds zoned.jpg, so a
// copy record is made.
TEST_F(PhotoPassTest, OffsetAndZoneChooseTheRecord) {
  // The log at +8 hours; three cameras: one 2 minutes slow, one on universal time with a zone
  // tag, one with a zone tag in OffsetTime only.
  PhotoSpec slow, zoned, otherTag;
  slow.dateTimeOriginal = "2009:07:14 10:13:00";
  zoned.dateTimeOriginal = "2009:07:14 07:45:10";  // +05:30: 02:15:10 universal, 10:15:10 at +8
  zoned.offsetTimeOriginal = "+05:30";
  zoned.offsetTime = "+01:00";                        // OffsetTimeOriginal comes first
  otherTag.dateTimeOriginal = "2009:07:13 23:15:40";  // -03:00: 02:15:40 universal
  otherTag.offsetTime = "-03:00";
  const std::vector<std::string> photos = {Photo("slow.jpg", slow).string(),
                                           Photo("zoned.jpg", zoned).string(),
                                           Photo("other.jpg", otherTag).string()};
  TdmGeolark dm;
  dm.Settings.TimeZoneDifferent = 8;
  dm.PhotoOptions.ClockOffset = 120;
  dm.PhotoOptions.CameraZone = true;
  Load(dm,
       "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,,,\r\n"
       "2009/07/14 10:16:00,121.6,E,25.1,N,11,6,1,1,,,\r\n");
  dm.PhotoMappingActive = true;
  std::vector<std::string> lines;
  dm.PhotoGPSMapping(
      photos, [&](std::size_t, const TPhotoPlacement& p) { lines.push_back(PlacementText(p)); });
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "camera 2009/07/14 10:13:00, corrected 2009/07/14 10:15:00 -> record 2009/07/14 "
                "10:15:00, GPS tags written",
                "camera 2009/07/14 07:45:10 +05:30, corrected 2009/07/14 10:15:10 -> record "
                "2009/07/14 10:16:00, GPS tags written",
                "camera 2009/07/13 23:15:40 -03:00, corrected 2009/07/14 10:15:40 -> new copy "
                "record 2009/07/14 10:15:40 with the position of record 2009/07/14 10:16:00, GPS "
                "tags written"}));
  // The copy record carries the position of 10:16:00, so the photo gets latitude 25.1.
  EXPECT_EQ(ExifTool(photos[2])["GPS:GPSLatitude"], "25.1");
}

// The log time 2009/07/13 10:15:30 at -6 hours is 16:15:30 universal on the same date. Below sea
// level, -12 m is written as 12 with ref 1. An imperial log's 1000 ft becomes 1000 × 0.3048 =
// 304.8 m with ref 0. With the option off, the photo's own altitude and stamps stay.
TEST_F(PhotoPassTest, AltitudeAndTimeTagsWhenAsked) {
  PhotoSpec withGps;
  withGps.gps = true;  // altitude 1234.5 above sea level, time stamp 08:15:30, date 2009:07:14
  const struct {
    const char* name;
    bool option;
    int unit;
    const char* altitudeText;
    const char* altitude;
    const char* altitudeRef;
    const char* time;
    const char* date;
  } cases[] = {
      {"off: the photo's own tags stay", false, 0, "-12", "1234.5", "1", "08:15:30", "2009:07:14"},
      {"metres, below sea level", true, 0, "-12", "12", "1", "16:15:30", "2009:07:13"},
      {"feet of an imperial log", true, 1, "1000", "304.8", "0", "16:15:30", "2009:07:13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = Photo("a.jpg", withGps);
    TdmGeolark dm;
    dm.PhotoOptions.WriteAltitudeTime = c.option;
    dm.Settings.MesureUnit = c.unit;
    dm.Settings.TimeZoneDifferent = -6;  // the log's 10:15:30 is 16:15:30 universal time
    Load(dm, "2009/07/13 10:15:30," + std::string("121.5,E,25.0,N,") + c.altitudeText +
                 ",5,1,1,,,\r\n");
    dm.CDSGeolark.First();
    ASSERT_TRUE(dm.WriteGPSInfoToPicture(p.string()));
    auto tags = ExifTool(p);
    EXPECT_EQ(tags["GPS:GPSAltitude"], c.altitude);
    EXPECT_EQ(tags["GPS:GPSAltitudeRef"], c.altitudeRef);
    EXPECT_EQ(tags["GPS:GPSTimeStamp"], c.time);
    EXPECT_EQ(tags["GPS:GPSDateStamp"], c.date);
    // Rewriting altitude and time leaves the photo's other GPS tags in place.
    EXPECT_EQ(tags["GPS:GPSSatellites"], "07");  // other GPS tags kept
    EXPECT_EQ(tags["GPS:GPSLatitude"], "25");
  }
  // A photo without GPS tags gets them, in either byte order.
  for (const bool big : {false, true}) {
    PhotoSpec plain;
    plain.bigEndian = big;
    const fs::path p = Photo("plain.jpg", plain);
    TdmGeolark dm;
    dm.PhotoOptions.WriteAltitudeTime = true;
    // The written stamps show no zone shift here: the last second of the year keeps both its time
    // and its date.
    Load(dm, "2009/12/31 23:59:59,121.5,E,25.0,N,7,5,1,1,,,\r\n");
    dm.CDSGeolark.First();
    ASSERT_TRUE(dm.WriteGPSInfoToPicture(p.string()));
    auto tags = ExifTool(p);
    EXPECT_EQ(tags["GPS:GPSAltitude"], "7");
    EXPECT_EQ(tags["GPS:GPSAltitudeRef"], "0");
    EXPECT_EQ(tags["GPS:GPSTimeStamp"], "23:59:59");
    EXPECT_EQ(tags["GPS:GPSDateStamp"], "2009:12:31");
  }
}

}  // namespace
}  // namespace geolark
