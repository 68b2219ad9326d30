// geolark-cli geotag end to end.
#include <gtest/gtest.h>

#include "PhotoFixtures.h"

namespace geolark {
namespace {

using namespace geolark::test;

// The third record belongs to journey 2, so with --journey 1 the view holds only the first two
// records, and the first one's old photo is removed before any placement. P1 at 10:00:10 goes on
// the next record, 10:00:30. P2 at 10:00:20 finds that record already holding P1, so it gets a
// copy record at its own time. far.jpg is 90 minutes past the last record in the view, and
// plain.jpg has no EXIF.
TEST(GeotagCommand, PlacesTagsReportsAndSaves) {
  TempFolder folder;
  const char* const nav =
      "2009/07/14 10:00:00,121.5,E,25.0,N,10,5,1,1,/old,old.jpg,\r\n"
      "2009/07/14 10:00:30,121.6,E,25.1,N,11,6,1,1,,,\r\n"
      "2009/07/14 10:00:40,121.7,E,25.2,N,12,7,1,2,,,\r\n";
  WriteBytes(folder / "log.nav", nav);
  PhotoSpec s1, s2, far;
  s1.dateTimeOriginal = "2009:07:14 10:00:10";
  s2.dateTimeOriginal = "2009:07:14 10:00:20";
  far.dateTimeOriginal = "2009:07:14 12:00:00";
  WriteBytes(folder / "P1.jpg", MakePhoto(s1));
  WriteBytes(folder / "P2.jpg", MakePhoto(s2));
  WriteBytes(folder / "far.jpg", MakePhoto(far));
  WriteBytes(folder / "plain.jpg", MakePhoto({}, false));
  // Kept so the test can check that a skipped photo's file is left byte for byte unchanged.
  const std::string farBytes = ReadBytes(folder / "far.jpg");

  int status = 0;
  // The command runs inside the folder, so the photos are named relative to it; the report repeats
  // those names as given.
  const std::string out = RunCommand("cd " + Quote(folder.path().string()) +
                                         " && " GEOLARK_CLI
                                         " geotag log.nav --mode 1 --journey 1 --save out.nav "
                                         "P1.jpg P2.jpg far.jpg plain.jpg",
                                     &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "P1.jpg: 2009/07/14 10:00:10 -> record 2009/07/14 10:00:30, GPS tags written\n"
            "P2.jpg: 2009/07/14 10:00:20 -> new copy record 2009/07/14 10:00:20 with the position "
            "of record 2009/07/14 10:00:30, GPS tags written\n"
            "far.jpg: 2009/07/14 12:00:00 -> skipped: 60 minutes or more from record 2009/07/14 "
            "10:00:30\n"
            "plain.jpg: skipped: no EXIF data\n");
  // The saved path field holds the folder with symlinks resolved, so the expected text is built
  // from the canonical path, not from the temporary path as created.
  const std::string dir = fs::canonical(folder.path()).string();
  // The view (journey 1 only), its earlier mapping removed first, written as nav.
  EXPECT_EQ(ReadBytes(folder / "out.nav"),
            "2009/07/14 10:00:00,121.5,E,25,N,10,5,1,1,,,\r\n"
            "2009/07/14 10:00:20,121.6,E,25.1,N,11,6,1,1," +
                dir +
                ",P2.jpg,\r\n"
                "2009/07/14 10:00:30,121.6,E,25.1,N,11,6,1,1," +
                dir + ",P1.jpg,\r\n");
  // The copy record took the position of the 10:00:30 record, and that longitude reached P2's GPS
  // tags.
  EXPECT_EQ(ExifTool(folder / "P2.jpg")["GPS:GPSLongitude"], "121.6");
  EXPECT_EQ(ReadBytes(folder / "far.jpg"), farBytes);
}

TEST(GeotagCommand, ReadOnlyPhotoIsAnError) {
  TempFolder folder;
  WriteBytes(folder / "log.nav", "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,,,\r\n");
  WriteBytes(folder / "ro.jpg", MakePhoto({}));
  // Write permission is removed; TempFolder's destructor adds the owner's permissions back so the
  // folder can still be deleted.
  fs::permissions(folder / "ro.jpg", fs::perms::owner_read | fs::perms::group_read);
  const std::string cmd =
      "cd " + Quote(folder.path().string()) + " && " GEOLARK_CLI " geotag log.nav ro.jpg 2>&1";
  int status = 0;
  const std::string out = RunCommand(cmd, &status);
  // A photo that cannot be written gives exit status 1, while the usage error below, with no photo
  // given, gives 2.
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("ro.jpg\": the file is read-only."), std::string::npos) << out;
  EXPECT_NE(RunCommand(GEOLARK_CLI " geotag log.nav 2>&1", &status).find("give at least one photo"),
            std::string::npos);
  EXPECT_EQ(status, 2);
}

// known.jpg's camera time 09:58:00 against its true 10:00:00 gives +2 minutes, so other.jpg's
// 09:58:20 becomes 10:00:20, a third of the way from 10:00:00 to 10:01:00. Latitude 25.0 + 0.3/3 =
// 25.1; altitude 100 + 60/3 = 120 feet.
TEST(GeotagCommand, TimeOptions) {
  // A camera 2 minutes slow: the offset taken from one photo whose true time is known puts the
  // other on its record, interpolated; the log is at +8 hours and in feet.
  TempFolder folder;
  WriteBytes(folder / "log.nav",
             "2009/07/14 10:00:00,121.5,E,25.0,N,100,5,1,1,,,\r\n"
             "2009/07/14 10:01:00,121.6,E,25.3,N,160,6,1,1,,,\r\n");
  PhotoSpec known, other;
  known.dateTimeOriginal = "2009:07:14 09:58:00";
  other.dateTimeOriginal = "2009:07:14 09:58:20";
  WriteBytes(folder / "known.jpg", MakePhoto(known));
  WriteBytes(folder / "other.jpg", MakePhoto(other));
  const std::string cd = "cd " + Quote(folder.path().string()) + " && " GEOLARK_CLI " geotag ";
  int status = 0;
  std::string out = RunCommand(cd + "log.nav --offset-from known.jpg \"2009/07/14 10:00:00\" "
                                    "--interpolate --write-altitude-time --timezone 8 --unit "
                                    "imperial other.jpg",
                               &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "camera clock offset +00:02:00, taken from known.jpg\n"
            "other.jpg: camera 2009/07/14 09:58:20, corrected 2009/07/14 10:00:20 -> new record "
            "2009/07/14 10:00:20 interpolated between records 2009/07/14 10:00:00 and 2009/07/14 "
            "10:01:00, GPS tags written\n");
  auto tags = ExifTool(folder / "other.jpg");
  EXPECT_EQ(tags["GPS:GPSLatitude"], "25.1");
  EXPECT_EQ(tags["GPS:GPSAltitude"], "36.576");  // 120 feet
  // The GPS time is 10:00:20 less the 8-hour zone.
  EXPECT_EQ(tags["GPS:GPSTimeStamp"], "02:00:20");
  EXPECT_EQ(tags["GPS:GPSDateStamp"], "2009:07:14");

  // A typed offset, negative, and the camera's zone (the photo has none here: the offset holds).
  out = RunCommand(cd + "log.nav --offset -00:00:30 --camera-zone known.jpg", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "known.jpg: camera 2009/07/14 09:58:00, corrected 2009/07/14 09:57:30 -> record "
            "2009/07/14 10:00:00, GPS tags written\n");

  const struct {
    const char* args;
    const char* error;
  } mistakes[] = {
      {"--offset 2:00 known.jpg", "--offset takes [-][D.]HH:MM:SS"},
      {"--offset 00:02:00 --offset-from known.jpg \"2009/07/14 10:00:00\" known.jpg",
       "give --offset or --offset-from, not both"},
      {"--offset-from known.jpg 2009/07/14 known.jpg", "--offset-from takes a photo and its true"},
      {"--offset-from log.nav \"2009/07/14 10:00:00\" known.jpg",
       "\"log.nav\": it has no usable EXIF DateTimeOriginal"},
      {"--timezone 13 known.jpg", "--timezone must be -12 to 12"},
  };
  for (const auto& m : mistakes) {
    SCOPED_TRACE(m.args);
    // Errors are looked for in the merged output, because RunCommand reads stdout only; any
    // nonzero status is accepted.
    out = RunCommand(cd + "log.nav " + m.args + " 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(m.error), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace geolark
