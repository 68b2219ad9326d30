// The in-place GPS writer on real-camera photos and on damaged EXIF blocks: after a write every
// tag but the GPS ones reads back the same in exiftool, every segment but the EXIF one and the
// image data are byte for byte the same, and inside the TIFF block only the one pointer to the
// new data changed. A photo that cannot be written safely is left as it was, with the reason.
#include <gtest/gtest.h>

#include <functional>

#include "PhotoFixtures.h"
#include "photo/ExifInPlace.h"
#include "photo/PhotoExif.h"

namespace geolark {
namespace {

using namespace geolark::test;

const fs::path kCameras = fs::path(PHOTO_TEST_DATA) / "cameras";

TGpsPosition Position() {
  TGpsPosition p;
  p.LatitudeRef = "N";
  p.Latitude[0] = 48, p.Latitude[1] = 51, p.Latitude[2] = 29.88;
  p.LongitudeRef = "W";
  p.Longitude[0] = 121, p.Longitude[1] = 33, p.Longitude[2] = 48.24;
  return p;
}

// A JPEG cut into its segments before the scan (marker included), the EXIF APP1 segment apart,
// and the rest from the start-of-scan marker on (image data and any trailer).
struct Cut {
  std::vector<std::string> segments;
  std::string exif;  // the TIFF block of the EXIF segment
  std::string rest;
};

Cut CutJpeg(const std::string& jpeg) {
  Cut cut;
  std::size_t i = 2;
  while (i + 4 <= jpeg.size()) {
    while (static_cast<unsigned char>(jpeg[i + 1]) == 0xFF) ++i;
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (marker == 0xDA) break;
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
    const std::string segment = jpeg.substr(i, 2 + length);
    if (cut.exif.empty() && marker == 0xE1 &&
        segment.compare(4, 6, std::string("Exif\0\0", 6)) == 0) {
      cut.exif = segment.substr(10);
    } else {
      cut.segments.push_back(segment);
    }
    i += 2 + length;
  }
  cut.rest = jpeg.substr(i);
  return cut;
}

// exiftool -j -G1 -a -u -b as "Group:Tag" -> JSON value text (one tag a line in its output).
std::map<std::string, std::string> TagsOf(const fs::path& file) {
  std::map<std::string, std::string> tags;
  std::istringstream lines(RunCommand("exiftool -j -G1 -a -u -b " + Quote(file.string())));
  std::string line;
  while (std::getline(lines, line)) {
    const auto open = line.find('"');
    const auto close = line.find("\": ", open + 1);
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string value = line.substr(close + 3);
    if (!value.empty() && value.back() == ',') value.pop_back();
    tags[line.substr(open + 1, close - open - 1)] = value;
  }
  return tags;
}

// The tags a GPS write may change: the GPS group, what exiftool derives from it, the file's own,
// and the file positions of the further images of a multi-picture file, which move with the
// grown EXIF segment (their offsets count from the MPF header, which moves as much; the images
// themselves are compared as data).
bool ChangesWithGps(const std::string& key) {
  const auto ends = [&](std::string_view end) {
    return key.size() >= end.size() && key.compare(key.size() - end.size(), end.size(), end) == 0;
  };
  return key == "SourceFile" || key.rfind("GPS:", 0) == 0 || key.rfind("System:", 0) == 0 ||
         key.rfind("Composite:GPS", 0) == 0 || ends(":MPImageStart");
}

// Offsets in the common length of two blocks at which they differ.
std::vector<std::size_t> Differences(const std::string& a, const std::string& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) at.push_back(i);
  }
  return at;
}

TEST(CameraPhotos, OnlyTheGpsTagsChange) {
  // Photos this writer refuses, with the reason.
  const std::map<std::string, std::string> refused = {
      {"AFCP.jpg", "it has no EXIF segment"},
      {"CasioQVCI.jpg", "it has no EXIF segment"},
      {"ExtendedXMP.jpg", "it has no EXIF segment"},
      {"FotoStation.jpg", "it has no EXIF segment"},
      {"IPTC.jpg", "it has no EXIF segment"},
      {"PhotoMechanic.jpg", "it has no EXIF segment"},
      {"Writer.jpg", "it has no EXIF segment"},
      // Its maker note finds the preview (the second image of the file) past the EXIF segment:
      // a grown segment would move it away from that offset.
      {"npm-Sony-ILCE6000.jpg",
       "its EXIF block cannot be walked safely (its maker note points past the EXIF segment) and "
       "it has no unused bytes at its end for the new GPS tags"}};
  TempFolder folder;
  int photos = 0;
  for (const auto& entry : fs::directory_iterator(kCameras)) {
    if (entry.path().extension() != ".jpg") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++photos;
    const std::string before = ReadBytes(entry.path());
    UserText refusal;
    const auto written = RewriteGpsPosition(before, Position(), &refusal);
    if (refused.count(name)) {
      EXPECT_FALSE(written);
      EXPECT_EQ(refusal.English(), refused.at(name));
      continue;
    }
    ASSERT_TRUE(written) << refusal.English();
    const fs::path copy = folder / name;
    WriteBytes(copy, *written);

    // Every segment but the EXIF one, the image data and the trailer stay.
    const Cut was = CutJpeg(before), now = CutJpeg(*written);
    EXPECT_EQ(now.segments, was.segments);
    EXPECT_EQ(now.rest, was.rest);
    // In the TIFF block only one 4-byte pointer changed; the rest was appended, or went into the
    // zero bytes that end the block.
    ASSERT_GE(now.exif.size(), was.exif.size());
    auto diff = Differences(was.exif, now.exif);
    const std::size_t zeros = was.exif.find_last_not_of('\0') + 1;
    std::erase_if(diff, [&](std::size_t at) { return at >= zeros; });
    ASSERT_FALSE(diff.empty());
    EXPECT_LE(diff.back() - diff.front(), 3u);

    auto old = TagsOf(entry.path()), tags = TagsOf(copy);
    EXPECT_EQ(tags["GPS:GPSVersionID"], "\"2.2.0.0\"");
    EXPECT_EQ(tags["GPS:GPSLatitudeRef"], "\"North\"");
    EXPECT_EQ(tags["GPS:GPSLongitude"], "\"121 deg 33' 48.24\\\"\"");
    EXPECT_EQ(tags["GPS:GPSLongitudeRef"], "\"West\"");
    // The photo's other GPS tags are kept.
    for (const auto& [key, value] : old) {
      if (key.rfind("GPS:", 0) != 0 || key.compare(4, 11, "GPSLatitude") == 0 ||
          key.compare(4, 12, "GPSLongitude") == 0 || key == "GPS:GPSVersionID" || value == "\"\"" ||
          value == "\"Unknown ()\"") {  // an empty text is left out
        continue;
      }
      EXPECT_EQ(tags[key], value) << key;
    }
    std::erase_if(old, [](const auto& t) { return ChangesWithGps(t.first); });
    std::erase_if(tags, [](const auto& t) { return ChangesWithGps(t.first); });
    for (const auto& [key, value] : old) EXPECT_EQ(tags[key], value) << key;
    for (const auto& [key, value] : tags) EXPECT_TRUE(old.count(key)) << key << " appeared";

    // A second write replaces the GPS IFD of the first instead of adding another.
    const auto again = RewriteGpsPosition(*written, Position(), &refusal);
    ASSERT_TRUE(again) << refusal.English();
    EXPECT_EQ(again->size(), written->size());
  }
  EXPECT_EQ(photos, 50);
}

// The photo from the test fixture: IFD0 at 8 with Make, Model, ExifIFD (and GPSInfo), the
// thumbnail IFD after it; the TIFF block starts at byte 12 of the photo.
constexpr std::size_t kTiff = 12;

void Put32(std::string& jpeg, std::size_t tiffOffset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    jpeg[kTiff + tiffOffset + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  }
}

TEST(CameraPhotos, UnsafeBlocksAreRefused) {
  PhotoSpec shape;
  shape.gps = true;
  const std::string photo = MakePhoto(shape);
  const std::size_t ifd0Entries = 4;  // Make, Model, ExifIFD, GPSInfo
  const std::size_t nextLink = 8 + 2 + 12 * ifd0Entries;
  auto get32 = [&](std::size_t tiffOffset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) |
          static_cast<unsigned char>(photo[kTiff + tiffOffset + static_cast<std::size_t>(i)]);
    }
    return v;
  };
  const std::uint32_t ifd1 = get32(nextLink);
  const std::uint32_t exifIfd = get32(8 + 2 + 12 * 2 + 8);
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;
  } cases[] = {
      {"IFD0 past the end", [](std::string& j) { Put32(j, 4, 0xFFFFFF00u); },
       "IFD0 lies outside the block"},
      {"IFD0 entry count too large",
       [](std::string& j) { j[kTiff + 8] = '\xFF', j[kTiff + 9] = '\x7F'; },
       "IFD0 is cut short by the end of the block"},
      {"IFD0 value offset past the end",
       [](std::string& j) { Put32(j, 8 + 2 + 8, 0xFFFFFFF0u); },  // Make "Canon" is out of line
       "an entry in IFD0 points outside the block"},
      {"GPS IFD is IFD0", [&](std::string& j) { Put32(j, 8 + 2 + 12 * 3 + 8, 8); },
       "its IFDs form a loop"},
      {"Exif IFD is the GPS IFD",
       [&](std::string& j) {
         std::string g = j.substr(kTiff + 8 + 2 + 12 * 3 + 8, 4);
         j.replace(kTiff + 8 + 2 + 12 * 2 + 8, 4, g);
       },
       "its IFDs form a loop"},
      {"thumbnail IFD links to itself", [&](std::string& j) { Put32(j, ifd1 + 2 + 12 * 2, ifd1); },
       "its IFDs form a loop"},
      {"Exif IFD value past the end",  // ExposureTime, the first entry, is out of line
       [&](std::string& j) { Put32(j, exifIfd + 2 + 8, 0xFFF0); },
       "an entry in the Exif IFD points outside the block"},
      {"thumbnail cut short", [&](std::string& j) { Put32(j, ifd1 + 2 + 12 + 8, 0xFFFF); },
       "the thumbnail reaches past the end of the block"},
      {"GPSInfo with two values", [&](std::string& j) { Put32(j, 8 + 2 + 12 * 3 + 4, 2); },
       "its GPSInfo entry is not a single offset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = photo;
    c.damage(damaged);
    const TExifEdit edit = WriteGpsInPlace(damaged, Position());
    EXPECT_FALSE(edit.written);
    // Values found past the block would be taken over by data appended there.
    EXPECT_EQ(edit.refusal.English().rfind(
                  std::string("its EXIF block cannot be walked safely (") + c.reason + ")", 0),
              0u)
        << edit.refusal.English();
  }
  EXPECT_TRUE(WriteGpsInPlace(photo, Position()).written);
  // Found by fuzzing: the thumbnail IFD starts inside IFD0, its next link being the GPSInfo
  // offset; pointing that at a new GPS IFD would change the thumbnail IFD too.
  const std::string overlapping(
      "\xFF\xD8\xFF\xE1\x00\x22"
      "Exif\0\0"
      "II\x2A\0\x08\0\0\0"                // header, IFD0 at 8
      "\x01\0"                            // IFD0: one entry
      "\x25\x88\x04\0\x01\0\0\0\0\0\0\0"  // GPSInfo, LONG, 1, offset 0
      "\x10\0\0\0"                        // next IFD at 16, inside IFD0
      "\xFF\xDA\x00\x02\xFF\xD9",
      44);
  EXPECT_EQ(WriteGpsInPlace(overlapping, Position()).refusal.English(),
            "its EXIF block cannot be walked safely (its IFDs overlap)");
  // A GPSInfo offset of 0 is no GPS IFD: the entry is pointed at the new one.
  std::string noGps = photo;
  Put32(noGps, 8 + 2 + 12 * 3 + 8, 0);
  const TExifEdit edit = WriteGpsInPlace(noGps, Position());
  ASSERT_TRUE(edit.written) << edit.refusal.English();
  const auto read = ReadExifParams(edit.jpeg);
  EXPECT_EQ(read->GPSLatitudeRef, "N");
  EXPECT_EQ(read->DateTimeOriginal, "2009:07:14 10:15:30");
  EXPECT_EQ(WriteGpsInPlace(MakePhoto(shape, false), Position()).refusal.English(),
            "it has no EXIF segment");
  EXPECT_EQ(WriteGpsInPlace("GIF89a", Position()).refusal.English(), "it is not a JPEG");
  // Around the EXIF segment: a second one (readers differ in the one they take), bytes that are
  // no segment, no image data.
  const std::size_t exifEnd =
      4 + ((static_cast<unsigned char>(photo[4]) << 8) | static_cast<unsigned char>(photo[5]));
  std::string twice = photo;
  twice.insert(exifEnd, photo.substr(2, exifEnd - 2));
  EXPECT_EQ(WriteGpsInPlace(twice, Position()).refusal.English(),
            "it has more than one EXIF segment");
  std::string junk = photo;
  junk.insert(exifEnd, "junk");
  EXPECT_EQ(WriteGpsInPlace(junk, Position()).refusal.English(),
            "its JPEG segments cannot be walked to the image data");
  EXPECT_EQ(WriteGpsInPlace(photo.substr(0, exifEnd) + "\xFF\xD9", Position()).refusal.English(),
            "its JPEG segments cannot be walked to the image data");
}

// A photo whose EXIF segment is padded with `fill` bytes to `data` bytes (after the APP1 length
// field).
std::string Padded(const std::string& photo, std::size_t data, char fill = '\0') {
  std::string jpeg = photo;
  const std::size_t at = jpeg.find(std::string("Exif\0\0", 6)) - 4;
  const std::size_t length =
      (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
  jpeg.insert(at + 2 + length, data + 2 - length, fill);
  jpeg[at + 2] = static_cast<char>((data + 2) >> 8);
  jpeg[at + 3] = static_cast<char>((data + 2) & 0xFF);
  return jpeg;
}

// Pads the EXIF segment of `photo` a byte more each time until a write is refused: the last
// photo written holds 65,532 or 65,533 bytes of data in its segment (the new IFD starts at an even
// offset). The padding is not zero bytes, which would be taken as room for the new data. Answers
// the first refused photo.
std::string FillToTheLimit(const std::string& photo) {
  constexpr char kFill = '\x01';
  const auto grown = RewriteGpsPosition(photo, Position());
  EXPECT_TRUE(grown);
  if (!grown) return {};
  std::size_t data = 65533 - (grown->size() - photo.size()) - 3;
  std::string last;
  for (;; ++data) {
    const auto out = RewriteGpsPosition(Padded(photo, data, kFill), Position());
    if (!out) break;
    last = *out;
  }
  const std::size_t length =
      (static_cast<unsigned char>(last[4]) << 8) | static_cast<unsigned char>(last[5]);
  EXPECT_GE(length - 2, 65532u);
  EXPECT_LE(length - 2, 65533u);
  EXPECT_EQ(ReadExifParams(last)->GPSLatitudeRef, "N");
  const std::string over = Padded(photo, data, kFill);
  UserText refusal;
  EXPECT_FALSE(RewriteGpsPosition(over, Position(), &refusal));
  EXPECT_EQ(refusal.English(), "its EXIF segment would pass 65,533 bytes");
  return over;
}

TEST(CameraPhotos, SegmentLimit) {
  {
    SCOPED_TRACE("Canon EOS-1D Mark III, maker note and thumbnail");
    FillToTheLimit(ReadBytes(kCameras / "Canon1DmkIII.jpg"));
  }
  // The command says why, and the photo stays as it was.
  const std::string over = FillToTheLimit(MakePhoto(PhotoSpec{}));
  TempFolder folder;
  WriteBytes(folder / "log.nav", "2009/07/14 10:15:00,121.5,E,25.0,N,10,5,1,1,,,\r\n");
  WriteBytes(folder / "full.jpg", over);
  int status = 0;
  const std::string out = RunCommand(
      "cd " + Quote(folder.path().string()) + " && " GEOLARK_CLI " geotag log.nav full.jpg",
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "full.jpg: 2009/07/14 10:15:30 -> record 2009/07/14 10:15:00, GPS tags not written "
            "(photo left untouched: its EXIF segment would pass 65,533 bytes)\n");
  EXPECT_EQ(ReadBytes(folder / "full.jpg"), over);
}

// The TIFF block of a photo's EXIF segment, to find and change entries in place.
class TiffIn {
 public:
  explicit TiffIn(std::string& jpeg)
      : j_(jpeg), base_(jpeg.find(std::string("Exif\0\0", 6)) + 6), big_(jpeg[base_] == 'M') {}
  std::uint32_t Get(std::size_t at, int bytes) const {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(j_[base_ + at + static_cast<std::size_t>(i)]);
      v = big_ ? (v << 8) | b : v | (std::uint32_t{b} << (8 * i));
    }
    return v;
  }
  void Set(std::size_t at, int bytes, std::uint32_t v) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
      j_[base_ + at + static_cast<std::size_t>(i)] = static_cast<char>(v >> shift);
    }
  }
  // The TIFF offset of the entry with `tag` in the IFD at `ifd`.
  std::size_t Entry(std::size_t ifd, std::uint16_t tag) const {
    for (std::size_t i = 0, n = Get(ifd, 2); i < n; ++i) {
      if (Get(ifd + 2 + 12 * i, 2) == tag) return ifd + 2 + 12 * i;
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
  }
  std::size_t Ifd0() const { return Get(4, 4); }
  std::size_t Ifd1() const { return Get(Ifd0() + 2 + 12 * Get(Ifd0(), 2), 4); }
  std::size_t ExifIfd() const { return Get(Entry(Ifd0(), 0x8769) + 8, 4); }
  std::size_t BlockSize() const {
    return ((static_cast<unsigned char>(j_[base_ - 8]) << 8) |
            static_cast<unsigned char>(j_[base_ - 7])) -
           8;
  }

 private:
  std::string& j_;
  std::size_t base_;
  bool big_;
};

// Real-camera layouts that the writer must tag without changing anything else: Nikon DSLR
// segments padded to 65,534 bytes with zeros, a camcorder thumbnail declared a few bytes past the
// block, an IFD0 entry of a type no reader knows, a Minolta DiMAGE preview found past the EXIF
// segment (written into padding, refused without), each compared in exiftool before and after.
TEST(CameraPhotos, RealCameraLayouts) {
  auto nikonPadding = [](std::string j) { return Padded(j, 65532); };
  auto thumbnailPastTheEnd = [](std::string j) {
    TiffIn t(j);
    const std::size_t length = t.Entry(t.Ifd1(), 0x0202) + 8;
    t.Set(length, 4, t.Get(length, 4) + 5);
    return j;
  };
  auto unknownTypeInIfd0 = [](std::string j) {
    TiffIn t(j);
    t.Set(t.Entry(t.Ifd0(), 0x0112) + 2, 2, 0x0F00);  // Orientation
    return j;
  };
  // The preview of the maker note moved to the bytes after the EXIF segment (its DQT segment).
  auto previewPastTheSegment = [](std::string j) {
    TiffIn t(j);
    const std::size_t note = t.Get(t.Entry(t.ExifIfd(), 0x927C) + 8, 4);
    t.Set(t.Entry(note, 0x0088) + 8, 4, static_cast<std::uint32_t>(t.BlockSize() + 4));
    return j;
  };
  const struct {
    const char* name;
    const char* photo;
    std::function<std::string(std::string)> change;
    bool sameLength;      // the EXIF segment keeps its length (the tags went into padding)
    const char* refusal;  // nullptr: written
  } cases[] = {
      {"Nikon D70 padded, no GPS IFD", "NikonD70.jpg", nikonPadding, true, nullptr},
      {"Nikon D2Hs padded, a GPS IFD of its own", "NikonD2Hs.jpg", nikonPadding, true, nullptr},
      {"Nikon E775 padded, little-endian", "Nikon.jpg", nikonPadding, true, nullptr},
      {"Sony, thumbnail 5 bytes past the block", "Sony.jpg", thumbnailPastTheEnd, false, nullptr},
      {"JVC camcorder, thumbnail 5 bytes past the block", "JVC.jpg", thumbnailPastTheEnd, false,
       nullptr},
      {"Canon, IFD0 entry of unknown type copied", "Canon.jpg", unknownTypeInIfd0, false, nullptr},
      {"Minolta DiMAGE, preview past the segment", "Minolta.jpg", previewPastTheSegment, false,
       "its EXIF block cannot be walked safely (its maker note points past the EXIF segment) "
       "and it has no unused bytes at its end for the new GPS tags"},
      {"Minolta DiMAGE padded, preview past the segment", "Minolta.jpg",
       [&](std::string j) { return previewPastTheSegment(nikonPadding(std::move(j))); }, true,
       nullptr},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = c.change(ReadBytes(kCameras / c.photo));
    const fs::path was = folder / "before.jpg", now = folder / "after.jpg";
    WriteBytes(was, before);
    UserText refusal;
    const auto written = RewriteGpsPosition(before, Position(), &refusal);
    if (c.refusal) {
      EXPECT_FALSE(written);
      EXPECT_EQ(refusal.English(), c.refusal);
      continue;
    }
    ASSERT_TRUE(written) << refusal.English();
    WriteBytes(now, *written);
    const Cut cutWas = CutJpeg(before), cutNow = CutJpeg(*written);
    EXPECT_EQ(cutNow.segments, cutWas.segments);
    EXPECT_EQ(cutNow.rest, cutWas.rest);
    EXPECT_EQ(cutNow.exif.size() == cutWas.exif.size(), c.sameLength);
    auto old = TagsOf(was), tags = TagsOf(now);
    EXPECT_EQ(tags["GPS:GPSLatitudeRef"], "\"North\"");
    EXPECT_EQ(tags["GPS:GPSLongitude"], "\"121 deg 33' 48.24\\\"\"");
    std::erase_if(old, [](const auto& t) { return ChangesWithGps(t.first); });
    std::erase_if(tags, [](const auto& t) { return ChangesWithGps(t.first); });
    EXPECT_EQ(tags, old);
    // A second write fits where the first went.
    const auto again = RewriteGpsPosition(*written, Position(), &refusal);
    ASSERT_TRUE(again) << refusal.English();
    EXPECT_EQ(again->size(), written->size());
  }
}

}  // namespace
}  // namespace geolark
