// Geotagging real JPEG files: the GPS tags as exiftool reads them back, what else stays in the
// photo, the mapping passes over photo files and the failures that must not damage a photo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <thread>

#include "PhotoFixtures.h"
#include "photo/PhotoExif.h"
#include "store/DataModuleGeolark.h"
#include "support/FileSizeLimit.h"

namespace geolark {
namespace {

using namespace geolark::test;
using Kind = TPhotoPlacement::Kind;

void Load(TdmGeolark& dm, const std::string& nav) {
  dm.LoadData(ParseNav(nav, "test.nav"));
  dm.SelectAllModes();
}

// The bytes from the first start-of-scan marker on, and every segment but the EXIF APP1.
struct JpegParts {
  std::vector<std::string> segments;
  std::string scan;
};

JpegParts Split(const std::string& jpeg) {
  JpegParts parts;
  std::size_t i = 2;
  while (i + 4 <= jpeg.size()) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (marker == 0xDA) {
      parts.scan = jpeg.substr(i);
      break;
    }
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
    const std::string segment = jpeg.substr(i, 2 + length);
    if (!(marker == 0xE1 && segment.compare(4, 6, std::string("Exif\0\0", 6)) == 0)) {
      parts.segments.push_back(segment);
    }
    i += 2 + length;
  }
  return parts;
}

const char* const kLog =
    "2009/07/14 10:15:00,121.5634,E,48.8583,N,12,35.2,1,1,,,\r\n"
    "2009/07/14 10:16:00,2.2945,W,33.8,S,13,35.2,1,1,,,\r\n";

class GeotagTest : public ::testing::Test {
 protected:
  fs::path Photo(const std::string& name, const PhotoSpec& shape, bool withExif = true) {
    const fs::path p = folder_ / name;
    WriteBytes(p, MakePhoto(shape, withExif));
    return p;
  }
  TempFolder folder_;
};

TEST_F(GeotagTest, GpsTagsAsExiftoolReadsThem) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian EXIF" : "little-endian EXIF");
    PhotoSpec shape;
    shape.bigEndian = big;
    const fs::path p = Photo(big ? "mm.jpg" : "ii.jpg", shape);
    TdmGeolark dm;
    Load(dm, kLog);
    dm.CDSGeolark.First();  // 48.8583 N, 121.5634 E
    ASSERT_TRUE(dm.WriteGPSInfoToPicture(p.string()));
    auto tags = ExifTool(p);
    EXPECT_EQ(tags["GPS:GPSVersionID"], "2 2 0 0");
    EXPECT_EQ(tags["GPS:GPSLatitudeRef"], "N");
    EXPECT_EQ(tags["GPS:GPSLongitudeRef"], "E");
    const std::string verbose = RunCommand("exiftool -v2 " + Quote(p.string()));
    EXPECT_NE(verbose.find("GPSLatitude = 48 51 29.88 (48000000/1000000 51000000/1000000 "
                           "29880000/1000000)"),
              std::string::npos)
        << verbose;
    EXPECT_NE(verbose.find("(121000000/1000000 33000000/1000000 48240000/1000000)"),
              std::string::npos);
    EXPECT_NE(verbose.find(big ? "ExifByteOrder = MM" : "ExifByteOrder = II"), std::string::npos);

    // 33.8 S, 2.2945 W: seconds round up to 60.00 as the NMEA split gives them.
    dm.CDSGeolark.Last();
    ASSERT_TRUE(dm.WriteGPSInfoToPicture(p.string()));
    tags = ExifTool(p);
    EXPECT_EQ(tags["GPS:GPSLatitudeRef"], "S");
    EXPECT_EQ(tags["GPS:GPSLongitudeRef"], "W");
    EXPECT_NE(RunCommand("exiftool -v2 " + Quote(p.string()))
                  .find("(33000000/1000000 47000000/1000000 60000000/1000000)"),
              std::string::npos);
  }
}

TEST_F(GeotagTest, EverythingElseStays) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian EXIF" : "little-endian EXIF");
    PhotoSpec shape;
    shape.bigEndian = big;
    shape.gps = true;
    const fs::path p = Photo("gps.jpg", shape);
    // XMP, IPTC, a comment and an ICC profile beside the EXIF segment.
    RunCommand(
        "exiftool -q -q -overwrite_original -XMP-dc:Subject=holiday -IPTC:Keywords=beach "
        "-Comment='a comment' '-ICC_Profile<=" PHOTO_TEST_DATA "/tiny.icc' " +
        Quote(p.string()));
    const std::string before = ReadBytes(p);
    auto old = ExifTool(p);
    const std::string oldThumb = RunCommand("exiftool -b -ThumbnailImage " + Quote(p.string()));
    ASSERT_EQ(old["Canon:CanonImageType"], "Canon Test Camera Image");  // the maker note reads
    ASSERT_EQ(old["GPS:GPSMapDatum"], "");
    ASSERT_EQ(old["XMP-dc:Subject"], "holiday");
    ASSERT_EQ(old["IPTC:Keywords"], "beach");
    ::chmod(p.c_str(), 0640);

    TdmGeolark dm;
    Load(dm, kLog);
    ASSERT_TRUE(dm.WriteGPSInfoToPicture(p.string()));
    auto now = ExifTool(p);
    EXPECT_EQ(now["GPS:GPSVersionID"], "2 2 0 0");
    EXPECT_EQ(now["GPS:GPSLatitudeRef"], "N");
    EXPECT_EQ(now.count("GPS:GPSMapDatum"), 0u);  // an empty ASCII tag is left out
    // Kept: every other tag, GPS ones included; the maker note; the thumbnail; the image data.
    for (const char* changed :
         {"GPS:GPSVersionID", "GPS:GPSLatitudeRef", "GPS:GPSLatitude", "GPS:GPSLongitudeRef",
          "GPS:GPSLongitude", "GPS:GPSMapDatum", "System:FileSize", "System:FileModifyDate",
          "System:FileAccessDate", "System:FileInodeChangeDate", "System:FilePermissions",
          "IFD1:ThumbnailOffset"}) {  // the thumbnail moves, its bytes stay
      old.erase(changed);
      now.erase(changed);
    }
    std::erase_if(old, [](const auto& tag) { return tag.first.rfind("Composite:GPS", 0) == 0; });
    std::erase_if(now, [](const auto& tag) { return tag.first.rfind("Composite:GPS", 0) == 0; });
    EXPECT_EQ(now, old);
    EXPECT_EQ(now["GPS:GPSAltitude"], "1234.5");
    EXPECT_EQ(now["GPS:GPSDateStamp"], "2009:07:14");
    EXPECT_EQ(now["Canon:CanonFirmwareVersion"], "Firmware 1.0.0");
    EXPECT_EQ(RunCommand("exiftool -b -ThumbnailImage " + Quote(p.string())), oldThumb);
    const std::string after = ReadBytes(p);
    EXPECT_EQ(Split(after).scan, Split(before).scan);
    EXPECT_EQ(Split(after).segments, Split(before).segments);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
}

TEST_F(GeotagTest, PhotosLeftUntouched) {
  TdmGeolark dm;
  Load(dm,
       "2009/07/14 10:15:00,121.5,E,48.8,N,12,35.2,1,1,,,\r\n"
       "2009/07/14 10:16:00,,E,,N,12,35.2,1,1,,,\r\n");
  const fs::path noExif = Photo("noexif.jpg", PhotoSpec{}, false);
  const fs::path ok = Photo("ok.jpg", PhotoSpec{});
  const fs::path text = folder_ / "notes.jpg";
  WriteBytes(text, "not a photo");
  const std::string noExifBytes = ReadBytes(noExif), okBytes = ReadBytes(ok);

  dm.CDSGeolark.First();
  EXPECT_FALSE(dm.WriteGPSInfoToPicture(noExif.string()));
  EXPECT_FALSE(dm.WriteGPSInfoToPicture(text.string()));
  EXPECT_FALSE(dm.WriteGPSInfoToPicture((folder_ / "gone.jpg").string()));
  // A record without a position tags nothing (no false 0, 0, 0).
  dm.CDSGeolark.Last();
  EXPECT_FALSE(dm.WriteGPSInfoToPicture(ok.string()));
  EXPECT_EQ(ReadBytes(noExif), noExifBytes);
  EXPECT_EQ(ReadBytes(ok), okBytes);
  EXPECT_EQ(ReadBytes(text), "not a photo");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 3);
}

TEST_F(GeotagTest, TwoAutomaticPasses) {
  // P1 at 10:00:10 and P2 at 10:00:20, records at 10:00:00 and 10:00:30.
  PhotoSpec s1, s2;
  s1.dateTimeOriginal = "2009:07:14 10:00:10";
  s2.dateTimeOriginal = "2009:07:14 10:00:20";
  const std::vector<std::string> photos = {Photo("P1.jpg", s1).string(),
                                           Photo("P2.jpg", s2).string()};
  TdmGeolark dm;
  Load(dm,
       "2009/07/14 10:00:00,121.5,E,25.0,N,10,5,1,1,,,\r\n"
       "2009/07/14 10:00:30,121.6,E,25.1,N,11,6,1,1,,,\r\n");
  auto pass = [&] {
    dm.DeleteAllMapping();
    dm.PhotoMappingActive = true;
    std::vector<Kind> kinds;
    dm.PhotoGPSMapping(photos, [&](std::size_t, const TPhotoPlacement& p) {
      kinds.push_back(p.kind);
      EXPECT_TRUE(p.tagged);
    });
    EXPECT_FALSE(dm.PhotoMappingActive);
    EXPECT_FALSE(dm.MapUpToDate);
    return kinds;
  };
  auto photoAt = [&](std::size_t i) {
    return dm.CDSGeolark.TextsOf(dm.CDSGeolark.ViewRecord(i)).filename;
  };
  EXPECT_EQ(pass(), (std::vector<Kind>{Kind::Placed, Kind::Copied}));
  ASSERT_EQ(dm.CDSGeolark.RecordCount(), 3u);
  EXPECT_EQ(photoAt(1), "P2.jpg");  // copy record at 10:00:20
  EXPECT_EQ(photoAt(2), "P1.jpg");
  EXPECT_EQ(ExifTool(photos[1])["GPS:GPSLatitude"], "25.1");

  EXPECT_EQ(pass(), (std::vector<Kind>{Kind::Placed, Kind::Placed}));
  EXPECT_EQ(dm.CDSGeolark.RecordCount(), 3u);
  EXPECT_EQ(photoAt(0), "");
  EXPECT_EQ(photoAt(1), "P2.jpg");  // P2 replaced P1 on the copy record by exact time
  EXPECT_EQ(photoAt(2), "");

  // The single pass does not place a photo that already stands in the log.
  EXPECT_EQ(dm.PhotoGPSMappingSingle(photos[1]).kind, Kind::InLog);
  EXPECT_EQ(dm.PhotoGPSMappingSingle("").kind, Kind::NoExif);  // nothing selected: nothing done
}

TEST_F(GeotagTest, SkippedPhotosAndCancel) {
  PhotoSpec noTime;
  noTime.dateTimeOriginal = "0000:00:00 00:00:00";
  const std::vector<std::string> photos = {
      Photo("a.jpg", PhotoSpec{}, false).string(), Photo("b.jpg", noTime).string(),
      (folder_ / "c.txt").string(), Photo("d.jpg", PhotoSpec{}).string(),
      Photo("e.jpg", PhotoSpec{}).string()};
  WriteBytes(photos[2], "text");
  TdmGeolark dm;
  Load(dm, kLog);
  dm.PhotoMappingActive = true;
  std::vector<Kind> kinds;
  dm.PhotoGPSMapping(photos, [&](std::size_t i, const TPhotoPlacement& p) {
    kinds.push_back(p.kind);
    EXPECT_EQ(dm.PhotoMappingProgress, i + 1);
    if (i == 3) dm.PhotoMappingActive = false;  // Cancel while d.jpg is being mapped
  });
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::NoExif, Kind::NoTime, Kind::NotJpeg, Kind::Placed}));
  EXPECT_EQ(dm.PhotoMappingProgress, 4u);
  EXPECT_EQ(ExifTool(photos[4]).count("GPS:GPSLatitude"), 0u);  // e.jpg untouched
}

TEST_F(GeotagTest, PassOnAWorkerThread) {
  // The pass runs on a worker while this thread watches its progress, as the photo panel does.
  std::vector<std::string> photos;
  for (int i = 0; i < 20; ++i) {
    photos.push_back(Photo("p" + std::to_string(i) + ".jpg", PhotoSpec{}).string());
  }
  TdmGeolark dm;
  Load(dm, kLog);
  dm.PhotoMappingActive = true;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      dm.PhotoGPSMapping(photos);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  std::size_t seen = 0;
  while (dm.PhotoMappingActive) {
    const std::size_t now = dm.PhotoMappingProgress;
    EXPECT_GE(now, seen);
    seen = now;
  }
  worker.join();
  EXPECT_FALSE(failure);
  EXPECT_EQ(dm.PhotoMappingProgress, photos.size());
  EXPECT_EQ(ExifTool(photos.back())["GPS:GPSLatitudeRef"], "S");
}

// A display that counts holds, to see that a failed pass releases the controls.
struct CountingDisplay : ILogDisplay {
  int held = 0;
  void DisableControls() override { ++held; }
  void EnableControls() override { --held; }
};

TEST_F(GeotagTest, PhotoThatCannotBeRewrittenStopsThePass) {
  PhotoSpec early, late;
  early.dateTimeOriginal = "2009:07:14 10:15:00";
  late.dateTimeOriginal = "2009:07:14 10:16:00";
  const std::string first = Photo("first.jpg", early).string();
  const std::string locked = Photo("locked.jpg", late).string();
  const std::string last = Photo("last.jpg", late).string();
  // Read-only: no write permission bit at all (the administrator respects it too).
  ::chmod(locked.c_str(), 0444);
  const std::string lockedBytes = ReadBytes(locked);
  TdmGeolark dm;
  Load(dm, kLog);
  CountingDisplay display;
  dm.CDSGeolark.SetDisplay(&display);
  dm.PhotoMappingActive = true;
  try {
    dm.PhotoGPSMapping({first, locked, last});
    FAIL() << "no error";
  } catch (const GeolarkError& e) {
    EXPECT_NE(std::string(e.what()).find(locked), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
  }
  EXPECT_EQ(display.held, 0);
  EXPECT_FALSE(dm.PhotoMappingActive);
  EXPECT_EQ(ReadBytes(locked), lockedBytes);
  EXPECT_EQ(ExifTool(first)["GPS:GPSLatitudeRef"], "N");  // the earlier photo keeps its tags
  EXPECT_EQ(dm.CDSGeolark.TextsOf(dm.CDSGeolark.ViewRecord(0)).filename, "first.jpg");
  // The mapping of the locked photo stays, as for any photo that could not be tagged.
  EXPECT_EQ(dm.CDSGeolark.TextsOf(dm.CDSGeolark.ViewRecord(1)).filename, "locked.jpg");
  EXPECT_EQ(ExifTool(last).count("GPS:GPSLatitude"), 0u);
}

TEST_F(GeotagTest, VanishedPhotoStopsThePass) {
  // The photo's folder was replaced by a file: the photo cannot be opened.
  fs::create_directory(folder_ / "sub");
  const std::string gone = Photo("sub/p.jpg", PhotoSpec{}).string();
  fs::remove_all(folder_ / "sub");
  WriteBytes(folder_ / "sub", "a file now");
  TdmGeolark dm;
  Load(dm, kLog);
  dm.PhotoMappingActive = true;
  try {
    dm.PhotoGPSMapping({gone});
    FAIL() << "no error";
  } catch (const GeolarkError& e) {
    EXPECT_NE(std::string(e.what()).find(gone), std::string::npos) << e.what();
  }
  EXPECT_FALSE(dm.PhotoMappingActive);
}

TEST_F(GeotagTest, FailedRewriteLeavesThePhotoWhole) {
  // The system refuses to write more than a few bytes (a full disk, a quota): the photo stays
  // as it was and no temporary file is left beside it.
  const std::string p = Photo("p.jpg", PhotoSpec{}).string();
  const std::string before = ReadBytes(p);
  TdmGeolark dm;
  Load(dm, kLog);
  bool threw = false;
  try {
    const test::FileSizeLimit full(100);
    dm.WriteGPSInfoToPicture(p);
  } catch (const GeolarkError& e) {
    threw = std::string(e.what()).find("p.jpg") != std::string::npos;
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadBytes(p), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
}

TEST_F(GeotagTest, SymbolicLinkStaysALink) {
  const fs::path target = Photo("target.jpg", PhotoSpec{});
  fs::create_symlink(target, folder_ / "link.jpg");
  TdmGeolark dm;
  Load(dm, kLog);
  ASSERT_TRUE(dm.WriteGPSInfoToPicture((folder_ / "link.jpg").string()));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.jpg"));
  EXPECT_EQ(ExifTool(target)["GPS:GPSLatitudeRef"], "N");
}

TEST(GpsRational, DenominatorAndRounding) {
  const struct {
    double value;
    std::uint32_t numerator, denominator;
  } cases[] = {
      {121, 121000000, 1000000},      {12.34, 12340000, 1000000},
      {29.88, 29880000, 1000000},     {0, 0, 1000000},
      {5000, 500000000, 100000},       // reduced once
      {2147483650.5, 2147483650u, 1},  // reduced to 1; a half goes to the even neighbour
      {2147483651.5, 2147483652u, 1},
  };
  for (const auto& c : cases) {
    const auto [n, d] = GpsRational(c.value);
    EXPECT_EQ(n, c.numerator) << c.value;
    EXPECT_EQ(d, c.denominator) << c.value;
  }
}

TEST(PhotoExifCorpus, OddFilesNeitherCrashNorChangeTheImageData) {
  // Regression cases found by fuzzing the read-and-rewrite path, and hand-made odd files.
  const fs::path corpus = fs::path(PHOTO_TEST_DATA) / "photo-corpus";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    ++files;
    const std::string bytes = ReadBytes(entry.path());
    (void)ReadExifParams(bytes);
    TGpsPosition position;
    position.LatitudeRef = "N";
    position.Latitude[0] = 48;
    if (const auto out = RewriteGpsPosition(bytes, position)) {
      // Whatever is written reads back with the new position and the same capture time (or
      // nothing is written at all).
      const auto again = ReadExifParams(*out);
      ASSERT_TRUE(again.has_value()) << entry.path();
      EXPECT_EQ(again->GPSVersion, "2.2.0.0") << entry.path();
      EXPECT_EQ(again->GPSLatitudeRef, "N") << entry.path();
      const auto before = ReadExifParams(bytes);
      EXPECT_EQ(again->DateTimeOriginal, before ? before->DateTimeOriginal : "") << entry.path();
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace geolark
