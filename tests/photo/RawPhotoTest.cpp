// Raw camera files: capture time per format, embedded previews, and the XMP sidecar that takes
// their position (read back by exiv2 and by exiftool), the raw file itself never changing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "PhotoFixtures.h"
#include "photo/RawPhoto.h"
#include "photo/XmpSidecar.h"
#include "store/NavFile.h"

namespace geolark::test {
namespace {

// Sample files sit in the raw folder of the test data directory; tests that write first copy a
// sample into a temporary folder, so the samples themselves stay unchanged.
const fs::path kRaw = fs::path(PHOTO_TEST_DATA) / "raw";

// 22°18'21.6" N, 114°10'30.12" E
TGpsPosition Hongkong() {
  // Later tests check exiftool's decimal form of this position: 22 + 18/60 + 21.6/3600 = 22.306
  // for latitude, and 114 + 10/60 + 30.12/3600 = 114.1750333… for longitude.
  TGpsPosition p;
  p.LatitudeRef = "N";
  p.Latitude[0] = 22;
  p.Latitude[1] = 18;
  p.Latitude[2] = 21.6;
  p.LongitudeRef = "E";
  p.Longitude[0] = 114;
  p.Longitude[1] = 10;
  p.Longitude[2] = 30.12;
  return p;
}

// 33°48'0" S, 70°36'0" W
TGpsPosition Santiago() {
  TGpsPosition p;
  p.LatitudeRef = "S";
  p.Latitude[0] = 33;
  p.Latitude[1] = 48;
  p.LongitudeRef = "W";
  p.Longitude[0] = 70;
  p.Longitude[1] = 36;
  return p;
}

// Returns a tag as a number, or -999 when the tag is absent, so a missing coordinate fails the
// EXPECT_NEAR calls instead of throwing; a value that is present but not numeric still makes
// std::stod throw.
double Number(const std::map<std::string, std::string>& tags, const std::string& key) {
  const auto it = tags.find(key);
  return it == tags.end() ? -999 : std::stod(it->second);
}

// For each sample, the capture time is read and the file's bytes must be the same afterwards,
// because reading a raw file must never write to it.
TEST(RawPhoto, CaptureTimePerFormat) {
  struct Case {
    const char* file;
    const char* dateTimeOriginal;  // empty: the library does not read the format
  };
  const Case cases[] = {
      {"CanonRaw.cr2", "2005:08:03 18:59:18"},
      {"CanonRaw.cr3", "2018:02:21 12:08:56"},
      {"DNG.dng", "2005:08:03 18:59:18"},
      {"FujiFilm.raf", "2007:05:22 13:58:30"},
      {"Minolta.mrw", "2004:11:18 23:14:58"},
      {"Nikon.nef", "2004:06:09 16:02:35"},
      {"Panasonic.rw2", "2008:08:06 15:21:56"},
      {"PhaseOne.iiq", "2013:06:19 15:44:21"},
      {"Sigma.x3f", ""},
      {"SigmaDP2.x3f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (kRaw / c.file).string();
    EXPECT_TRUE(IsRawPhotoName(path));
    const std::string before = ReadBytes(path);
    UserText reason;
    const auto params = ReadRawExifParams(path, &reason);
    if (*c.dateTimeOriginal == 0) {
      EXPECT_FALSE(params);
      EXPECT_EQ(reason.English(), "its format is not one the EXIF library reads");
    } else {
      ASSERT_TRUE(params) << reason.English();
      EXPECT_TRUE(params->HasExif);
      EXPECT_EQ(params->DateTimeOriginal, c.dateTimeOriginal);
      EXPECT_TRUE(params->GPSLatitudeRef.empty());
      // Only the CR3 sample yields a zone offset ("+00:00"); every other readable format leaves it
      // empty.
      EXPECT_EQ(params->ZoneOffset, std::string(c.file) == "CanonRaw.cr3" ? "+00:00" : "");
    }
    EXPECT_EQ(ReadBytes(path), before);
  }
  EXPECT_FALSE(IsRawPhotoName("/a/b.jpg"));
  // A folder named like a raw file does not count, because only the last path component's
  // extension is checked; the next line shows the extension is matched regardless of case.
  EXPECT_FALSE(IsRawPhotoName("/a.nef/b"));
  EXPECT_TRUE(IsRawPhotoName("/a/B.NEF"));
}

TEST(RawPhoto, UnreadableFiles) {
  TempFolder folder;
  // A file that is not there stops the caller with its name; a damaged one is a reason.
  const std::string missing = (folder / "gone.nef").string();
  // With no reason argument, a missing file throws a GeolarkError whose message contains the path,
  // rather than returning empty.
  try {
    ReadRawExifParams(missing);
    FAIL() << "no error";
  } catch (const GeolarkError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  // The first 300 bytes of a real NEF give a file that starts like a raw file but is cut off.
  const std::string cut = ReadBytes(kRaw / "Nikon.nef").substr(0, 300);
  WriteBytes(folder / "cut.nef", cut);
  WriteBytes(folder / "text.cr2", "not a raw file at all");
  UserText reason;
  EXPECT_FALSE(ReadRawExifParams((folder / "text.cr2").string(), &reason));
  EXPECT_FALSE(reason.Empty());
  reason = {};
  const auto params = ReadRawExifParams((folder / "cut.nef").string(), &reason);
  // A truncated file may either fail to read or read without a capture time; both outcomes are
  // accepted, but a made-up date is not.
  EXPECT_TRUE(!params || params->DateTimeOriginal.empty());
  // Neither a missing file nor a truncated one has a preview, and both give an empty string
  // instead of an error.
  EXPECT_TRUE(RawJpegPreview(missing).empty());
  EXPECT_TRUE(RawJpegPreview((folder / "cut.nef").string()).empty());
}

TEST(RawPhoto, EmbeddedJpegPreviews) {
  // exiftool -b writes the named embedded image as raw bytes, so the result can be compared byte
  // for byte with RawJpegPreview's output.
  const auto extract = [](const char* file, const char* tag) {
    return RunCommand("exiftool -b -" + std::string(tag) + " " + Quote((kRaw / file).string()));
  };
  // FujiFilm: an 8 x 8 preview and a 160 x 120 thumbnail; the largest by pixels is the thumbnail.
  const std::string thumbnail = extract("FujiFilm.raf", "ThumbnailImage");
  const std::string small = extract("FujiFilm.raf", "PreviewImage");
  ASSERT_GT(thumbnail.size(), 1000u);
  EXPECT_EQ(RawJpegPreview((kRaw / "FujiFilm.raf").string()), thumbnail);
  // The second argument selects which preview comes back: with 93 it is still the 160 x 120
  // thumbnail, and with 8 it is the 8 x 8 preview.
  EXPECT_EQ(RawJpegPreview((kRaw / "FujiFilm.raf").string(), 93), thumbnail);
  EXPECT_EQ(RawJpegPreview((kRaw / "FujiFilm.raf").string(), 8), small);
  EXPECT_EQ(RawJpegPreview((kRaw / "Panasonic.rw2").string()),
            extract("Panasonic.rw2", "JpgFromRaw"));
  // TIFF previews only, a CR3 whose preview boxes hold no picture, and a format not read.
  for (const char* file :
       {"CanonRaw.cr2", "Nikon.nef", "DNG.dng", "CanonRaw.cr3", "SigmaDP2.x3f"}) {
    // Each of these files has no JPEG preview to offer, so each must give an empty string and not
    // a TIFF or empty-box payload.
    EXPECT_TRUE(RawJpegPreview((kRaw / file).string()).empty()) << file;
  }
}

TEST(XmpSidecar, CoordinateForms) {
  const double hk[3] = {114, 10, 30.12};
  // Seconds fold into decimal minutes: 30.12 / 60 = 0.502, so 10' 30.12" is written as 10.502.
  EXPECT_EQ(XmpCoordinate(hk, "E"), "114,10.502E");
  const double whole[3] = {33, 48, 0};
  EXPECT_EQ(XmpCoordinate(whole, "S"), "33,48.0S");
  const double fraction[3] = {22.5, 0, 0};
  // A fractional degree carries into minutes: 0.5 × 60 = 30, giving "22,30.0N".
  EXPECT_EQ(XmpCoordinate(fraction, "N"), "22,30.0N");
  const double carry[3] = {10, 59, 59.9999999999};
  // 59.9999999999" is 59.99999999998' once folded, which rounds to 60.0 and carries, so the result
  // is 11 degrees and 0.0 minutes rather than "10,60.0N".
  EXPECT_EQ(XmpCoordinate(carry, "N"), "11,0.0N");

  struct Case {
    const char* text;
    bool ok;
    const char* ref;
    double d, m, s;
  };
  // Accepted forms are degrees plus decimal minutes, or degrees, minutes and seconds, with a
  // reference letter in either case and surrounding spaces allowed. A missing minutes field, a
  // missing letter, a fourth field, a sign or a non-digit must each be rejected.
  const Case cases[] = {
      {"41,24.5N", true, "N", 41, 24, 30}, {"41,24,30.25w", true, "W", 41, 24, 30.25},
      {" 0,0.0S ", true, "S", 0, 0, 0},    {"41N", false, "", 0, 0, 0},
      {"41,24.5", false, "", 0, 0, 0},     {"41,24,30,1N", false, "", 0, 0, 0},
      {"-41,24.5N", false, "", 0, 0, 0},   {"a,24.5N", false, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string ref;
    double dms[3] = {0, 0, 0};
    // ASSERT stops the loop at the first case whose acceptance is wrong, so the field checks below
    // never run on a rejected parse.
    ASSERT_EQ(ParseXmpCoordinate(c.text, ref, dms), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(ref, c.ref);
    EXPECT_DOUBLE_EQ(dms[0], c.d);
    EXPECT_DOUBLE_EQ(dms[1], c.m);
    // Seconds come from decimal minutes, so 24.5' gives 0.5 × 60 = 30"; they are compared with a
    // tolerance because of the floating-point step.
    EXPECT_NEAR(dms[2], c.s, 1e-9);
  }
}

// Each test gets a fresh temporary folder in folder_. Copy puts a sample there, renamed when a
// name is given. fs::copy_file throws if the target already exists, so each name can be copied
// only once per test.
class SidecarTest : public ::testing::Test {
 protected:
  std::string Copy(const char* sample, const std::string& as = {}) {
    const fs::path to = folder_ / (as.empty() ? sample : as);
    fs::copy_file(kRaw / sample, to);
    return to.string();
  }
  TempFolder folder_;
};

TEST_F(SidecarTest, NewSidecarBesideEachRawFile) {
  for (const char* sample : {"CanonRaw.cr2", "CanonRaw.cr3", "DNG.dng", "FujiFilm.raf",
                             "Minolta.mrw", "Nikon.nef", "Panasonic.rw2", "PhaseOne.iiq"}) {
    SCOPED_TRACE(sample);
    const std::string raw = Copy(sample);
    const std::string before = ReadBytes(raw);
    struct stat st {};
    ::stat(raw.c_str(), &st);
    // The modification time is kept so the test can show that writing the sidecar leaves the raw
    // file's timestamp untouched, and not just its bytes.
    const auto mtime = st.st_mtim;
    UserText refusal;
    ASSERT_TRUE(WriteSidecarPosition(raw, Santiago(), &refusal)) << refusal.English();
    EXPECT_EQ(ReadBytes(raw), before);
    ::stat(raw.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
    // The new sidecar is named by appending ".xmp" to the full raw name, and the next checks
    // confirm no extension-replaced name is created.
    const std::string sidecar = raw + ".xmp";
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_FALSE(fs::exists(fs::path(raw).replace_extension(".xmp")));
    // exiftool, and exiv2 as the photo programs read it.
    const auto tags = ExifTool(sidecar);
    // exiftool reports south and west as negative decimals: 33 + 48/60 = 33.8 and 70 + 36/60 =
    // 70.6.
    EXPECT_NEAR(Number(tags, "XMP-exif:GPSLatitude"), -33.8, 1e-9);
    EXPECT_NEAR(Number(tags, "XMP-exif:GPSLongitude"), -70.6, 1e-9);
    EXPECT_EQ(tags.at("XMP-exif:GPSVersionID"), "2.2.0.0");
    const auto props = ReadXmpProperties(ReadBytes(sidecar));
    ASSERT_TRUE(props);
    // exiv2 sees the XMP text form "degrees,decimal-minutes plus letter" that XmpCoordinate
    // produces.
    EXPECT_EQ(props->at("Xmp.exif.GPSLatitude"), "XmpText: 33,48.0S");
    EXPECT_EQ(props->at("Xmp.exif.GPSLongitude"), "XmpText: 70,36.0W");
    const auto read = ReadSidecarGps(raw);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GPSLatitudeRef, "S");
    EXPECT_DOUBLE_EQ(read->GPSLatitudeMinutes, 48);
    EXPECT_EQ(read->GPSVersion, "2.2.0.0");
    // A second write replaces the position: one of each property.
    ASSERT_TRUE(WriteSidecarPosition(raw, Hongkong(), &refusal)) << refusal.English();
    const auto again = ExifTool(sidecar, "-u");
    EXPECT_NEAR(Number(again, "XMP-exif:GPSLatitude"), 22.306, 1e-9);
    EXPECT_NEAR(Number(again, "XMP-exif:GPSLongitude"), 114.1750333333333, 1e-9);
    const std::string text = ReadBytes(sidecar);
    // When the first and last occurrence of "GPSLatitude" coincide, the second write replaced the
    // property rather than adding another.
    EXPECT_EQ(text.find("GPSLatitude"), text.rfind("GPSLatitude"));
    EXPECT_EQ(ReadBytes(raw), before);
  }
}

TEST_F(SidecarTest, ExtrasAndExiftoolGroups) {
  const std::string raw = Copy("Nikon.nef");
  TGpsPosition position = Hongkong();
  // A negative altitude has to come out as Below Sea Level with a positive 12.5 m, and the UTC
  // time as the GPS date/time.
  position.AltitudeMetres = -12.5;
  position.UniversalTime = EncodeDateTime(2009, 5, 12, 6, 3, 7);
  ASSERT_TRUE(WriteSidecarPosition(raw, position));
  const std::string out = RunCommand("exiftool -G1 -a " + Quote(raw + ".xmp"));
  EXPECT_NE(out.find("[XMP-exif]      GPS Latitude                    : 22 deg 18' 21.60\" N"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("GPS Altitude Ref                : Below Sea Level"), std::string::npos);
  EXPECT_NE(out.find("GPS Altitude                    : 12.5 m"), std::string::npos);
  EXPECT_NE(out.find("GPS Date/Time                   : 2009:05:12 06:03:07Z"), std::string::npos);
}

// An existing sidecar is edited as text: the new description is the only difference.
TEST_F(SidecarTest, ExistingSidecarsKeepEveryProperty) {
  struct Case {
    const char* sample;
    const char* as;  // the name beside the raw file NEF.nef
  };
  for (const Case& c :
       {Case{"XMP.xmp", "NEF.xmp"}, Case{"XMP5.xmp", "NEF.nef.xmp"}, Case{"XMP.xmp", "NEF.XMP"}}) {
    SCOPED_TRACE(c.as);
    TempFolder folder;
    const fs::path raw = folder / "NEF.nef";
    fs::copy_file(kRaw / "Nikon.nef", raw);
    fs::copy_file(kRaw / c.sample, folder / c.as);
    const std::string old = ReadBytes(folder / c.as);
    const auto oldProps = ReadXmpProperties(old);
    ASSERT_TRUE(oldProps);
    auto oldTags = ExifTool(folder / c.as, "-u");
    UserText refusal;
    ASSERT_TRUE(WriteSidecarPosition(raw.string(), Hongkong(), &refusal)) << refusal.English();
    // Two entries, the raw file and its existing sidecar, prove the writer did not create a second
    // sidecar next to the one it found.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
    const std::string now = ReadBytes(folder / c.as);
    // Cut the added description out: the old text comes back byte for byte.
    const std::size_t added = now.rfind("\n  <rdf:Description rdf:about=");
    ASSERT_NE(added, std::string::npos);
    const std::size_t end = now.find("/>", added);
    EXPECT_EQ(now.substr(0, added) + now.substr(end + 2), old);
    auto newProps = *ReadXmpProperties(now);
    // Each erase returns 1 only if the property exists, so a total of 3 means each of the three
    // GPS properties appears exactly once.
    EXPECT_EQ(newProps.erase("Xmp.exif.GPSLatitude") + newProps.erase("Xmp.exif.GPSLongitude") +
                  newProps.erase("Xmp.exif.GPSVersionID"),
              3u);
    EXPECT_EQ(newProps, *oldProps);
    auto newTags = ExifTool(folder / c.as, "-u");
    EXPECT_NEAR(Number(newTags, "XMP-exif:GPSLatitude"), 22.306, 1e-9);
    for (auto* tags : {&oldTags, &newTags}) {
      // File-system tags, any GPS tag and composite tags change legitimately when a position is
      // added, so they are removed before the old and new tag sets are compared.
      std::erase_if(*tags, [](const auto& kv) {
        return kv.first.starts_with("System:") || kv.first.rfind(":GPS") != std::string::npos ||
               kv.first.starts_with("Composite:");
      });
    }
    EXPECT_EQ(newTags, oldTags);
  }
}

TEST_F(SidecarTest, GpsPropertiesReplacedWhereverTheyStand) {
  const std::string raw = Copy("Nikon.nef", "a.nef");
  // Latitude as an attribute, longitude as an element, the version in single quotes; a
  // latitude inside a structure is not the photo's and stays.
  const std::string old =
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\r\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\r\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\r\n"
      " <!-- a comment with <exif:GPSLatitude> in it -->\r\n"
      " <rdf:Description rdf:about='uuid:1' xmlns:e='http://ns.adobe.com/exif/1.0/'\r\n"
      "   xmlns:dc='http://purl.org/dc/elements/1.1/'\r\n"
      "   e:GPSLatitude='1,2.5N' e:GPSVersionID='2.0.0.0' e:GPSAltitude='7/1' dc:format='raw'>\r\n"
      "  <e:GPSLongitude>3,4.5E</e:GPSLongitude>\r\n"
      "  <dc:source rdf:parseType='Resource'>\r\n"
      "   <e:GPSLatitude>9,9.0S</e:GPSLatitude>\r\n"
      "  </dc:source>\r\n"
      " </rdf:Description>\r\n"
      "</rdf:RDF>\r\n"
      "</x:xmpmeta>\r\n"
      "<?xpacket end='w'?>";
  // The extension-replaced sidecar name "a.xmp" is what the writer must find for "a.nef"; the text
  // uses CRLF line ends, the prefix "e" for the exif namespace, and single quotes.
  WriteBytes(folder_ / "a.xmp", old);
  UserText refusal;
  ASSERT_TRUE(WriteSidecarPosition(raw, Santiago(), &refusal)) << refusal.English();
  const std::string now = ReadBytes(folder_ / "a.xmp");
  const auto props = ReadXmpProperties(now);
  ASSERT_TRUE(props) << now;
  EXPECT_EQ(props->at("Xmp.exif.GPSLatitude"), "XmpText: 33,48.0S");
  EXPECT_EQ(props->at("Xmp.exif.GPSLongitude"), "XmpText: 70,36.0W");
  EXPECT_EQ(props->at("Xmp.exif.GPSVersionID"), "XmpText: 2.2.0.0");
  EXPECT_EQ(props->at("Xmp.exif.GPSAltitude"), "XmpText: 7/1");  // not written: kept
  EXPECT_EQ(props->at("Xmp.dc.format"), "XmpText: raw");
  EXPECT_EQ(props->at("Xmp.dc.source/e:GPSLatitude"), "XmpText: 9,9.0S");
  // The document's own prefix of the namespace, in a description about the same resource.
  EXPECT_NE(now.find("<rdf:Description rdf:about=\"uuid:1\"\n    xmlns:e="), std::string::npos)
      << now;
  // Text inside a comment is not a property, so the comment survives, while the old latitude and
  // longitude values are gone.
  EXPECT_NE(now.find("a comment with <exif:GPSLatitude> in it"), std::string::npos);
  EXPECT_EQ(now.find("1,2.5N"), std::string::npos);
  EXPECT_EQ(now.find("3,4.5E"), std::string::npos);
}

TEST_F(SidecarTest, BothSidecarNamesAreUpdated) {
  const std::string raw = Copy("FujiFilm.raf", "IMG_1.RAF");
  // Both sidecar names exist for one raw file, and the next line expects a single write to update
  // both.
  WriteBytes(folder_ / "IMG_1.xmp", ReadBytes(kRaw / "XMP.xmp"));
  WriteBytes(folder_ / "IMG_1.RAF.xmp", ReadBytes(kRaw / "XMP5.xmp"));
  ASSERT_TRUE(WriteSidecarPosition(raw, Hongkong()));
  for (const char* name : {"IMG_1.xmp", "IMG_1.RAF.xmp"}) {
    EXPECT_NEAR(Number(ExifTool(folder_ / name), "XMP-exif:GPSLatitude"), 22.306, 1e-9) << name;
  }
}

TEST_F(SidecarTest, SidecarsThatCannotBeEditedStayAsTheyAre) {
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  };
  const std::string good = ReadBytes(kRaw / "XMP.xmp");
  const Case cases[] = {
      {"control character", ReadBytes(kRaw / "XMP2.xmp"), "byte 0x1A"},
      {"document type", "<!DOCTYPE x [<!ENTITY a 'b'>]>" + good, "document type"},
      {"unclosed", good.substr(0, good.size() - 40), "well-formed"},
      {"crossed", "<a><b></a></b>", "well-formed"},
      {"no rdf", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", "no rdf:RDF"},
      // The XMP toolkit reads nothing of an RDF element under another prefix.
      {"rdf prefix", "<r:RDF xmlns:r='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>",
       "does not read back"},
      {"not utf-8", "<a b='\xFF'/>", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path raw = folder / "x.dng";
    fs::copy_file(kRaw / "DNG.dng", raw);
    // The other sidecar is valid, and stays untouched too.
    WriteBytes(folder / "x.dng.xmp", good);
    // The broken sidecar sits next to a valid one, and the write must refuse as a whole. The
    // refusal names the broken file and gives its reason, and both files stay byte-identical.
    WriteBytes(folder / "x.xmp", c.text);
    UserText refusal;
    EXPECT_FALSE(WriteSidecarPosition(raw.string(), Hongkong(), &refusal));
    const std::string text = refusal.English();
    EXPECT_NE(text.find("its sidecar x.xmp cannot be edited safely"), std::string::npos) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(folder / "x.xmp"), c.text);
    EXPECT_EQ(ReadBytes(folder / "x.dng.xmp"), good);
    // Reading the GPS back also fails, because one of the raw file's sidecars cannot be read.
    EXPECT_FALSE(ReadSidecarGps(raw.string()));
  }
}

TEST_F(SidecarTest, ReadOnlySidecarStopsWithItsName) {
  const std::string raw = Copy("Nikon.nef", "r.nef");
  const fs::path sidecar = folder_ / "r.nef.xmp";
  WriteBytes(sidecar, ReadBytes(kRaw / "XMP.xmp"));
  // Without owner write permission, rewriting the sidecar fails; that failure is thrown rather
  // than returned as a refusal, and the file keeps its bytes.
  fs::permissions(sidecar, fs::perms::owner_read | fs::perms::group_read);
  try {
    WriteSidecarPosition(raw, Hongkong());
    FAIL() << "no error";
  } catch (const GeolarkError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot write sidecar \"" + sidecar.string() + "\""),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadBytes(sidecar), ReadBytes(kRaw / "XMP.xmp"));
}

}  // namespace
}  // namespace geolark::test

namespace geolark::test {
namespace {

// Raw files through geolark-cli geotag: the same lines, sidecars beside them, raw + JPEG pairs on
// one record, a format the library does not read skipped with its reason.
TEST(RawGeotag, PairsSidecarsAndReportLines) {
  TempFolder folder;
  WriteBytes(folder / "log.nav",
             "2004/06/09 16:02:00,10.5,E,50.25,N,100,5,1,1,,,\r\n"
             "2004/06/09 16:03:00,10.6,E,50.3,N,110,6,1,1,,,\r\n"
             "2007/05/22 13:58:30,11.0,W,40.5,S,20,0,1,2,,,\r\n");
  fs::copy_file(kRaw / "Nikon.nef", folder / "DSC_1.NEF");
  fs::copy_file(kRaw / "Nikon.nef", folder / "DSC_2.NEF");
  fs::copy_file(kRaw / "FujiFilm.raf", folder / "F.RAF");
  fs::copy_file(kRaw / "Sigma.x3f", folder / "S.X3F");
  // Both NEF copies have the capture time 16:02:35. dsc_1.jpg matches that time, so it pairs with
  // DSC_1.NEF, while DSC_2.JPG at 16:02:40 does not match DSC_2.NEF.
  PhotoSpec same, other;
  same.dateTimeOriginal = "2004:06:09 16:02:35";
  other.dateTimeOriginal = "2004:06:09 16:02:40";
  WriteBytes(folder / "dsc_1.jpg", MakePhoto(same));
  WriteBytes(folder / "DSC_2.JPG", MakePhoto(other));
  const std::string nef = ReadBytes(kRaw / "Nikon.nef");

  int status = 0;
  const std::string out = RunCommand("cd " + Quote(folder.path().string()) +
                                         " && " GEOLARK_CLI
                                         " geotag log.nav --save out.nav DSC_1.NEF dsc_1.jpg F.RAF "
                                         "S.X3F DSC_2.NEF DSC_2.JPG",
                                     &status);
  EXPECT_EQ(status, 0);
  // 16:02:35 is 35 s after 16:02:00 and 25 s before 16:03:00, so the pair takes the later record.
  // DSC_2.JPG at 16:02:40 is 20 s from 16:03:00. DSC_2.NEF then takes the position of the 16:02:40
  // copy, which is 5 s away.
  EXPECT_EQ(out,
            "dsc_1.jpg: 2004/06/09 16:02:35 -> record 2004/06/09 16:03:00, GPS tags written\n"
            "DSC_1.NEF: 2004/06/09 16:02:35 -> record 2004/06/09 16:03:00 (one record with "
            "dsc_1.jpg), GPS tags written\n"
            "F.RAF: 2007/05/22 13:58:30 -> record 2007/05/22 13:58:30, GPS tags written\n"
            "S.X3F: skipped: its format is not one the EXIF library reads\n"
            "DSC_2.JPG: 2004/06/09 16:02:40 -> new copy record 2004/06/09 16:02:40 with the "
            "position of record 2004/06/09 16:03:00, GPS tags written\n"
            "DSC_2.NEF: 2004/06/09 16:02:35 -> new copy record 2004/06/09 16:02:35 with the "
            "position of record 2004/06/09 16:02:40, GPS tags written\n");
  const std::string dir = fs::canonical(folder.path()).string();
  // The saved log is in time order. Each used record carries the canonical folder and the file
  // name, the untouched first record keeps its empty fields, and 11.0 is written back as 11.
  EXPECT_EQ(ReadBytes(folder / "out.nav"),
            "2004/06/09 16:02:00,10.5,E,50.25,N,100,5,1,1,,,\r\n"
            "2004/06/09 16:02:35,10.6,E,50.3,N,110,6,1,1," +
                dir +
                ",DSC_2.NEF,\r\n"
                "2004/06/09 16:02:40,10.6,E,50.3,N,110,6,1,1," +
                dir +
                ",DSC_2.JPG,\r\n"
                "2004/06/09 16:03:00,10.6,E,50.3,N,110,6,1,1," +
                dir +
                ",dsc_1.jpg,\r\n"
                "2007/05/22 13:58:30,11,W,40.5,S,20,0,1,2," +
                dir + ",F.RAF,\r\n");
  // The JPEG in place, the raw file in its sidecar, at the same position.
  EXPECT_NEAR(Number(ExifTool(folder / "dsc_1.jpg"), "GPS:GPSLatitude"), 50.3, 1e-6);
  const auto pairSidecar = ExifTool(folder / "DSC_1.NEF.xmp");
  EXPECT_NEAR(Number(pairSidecar, "XMP-exif:GPSLatitude"), 50.3, 1e-6);
  EXPECT_NEAR(Number(pairSidecar, "XMP-exif:GPSLongitude"), 10.6, 1e-6);
  const auto fuji = ExifTool(folder / "F.RAF.xmp");
  EXPECT_NEAR(Number(fuji, "XMP-exif:GPSLatitude"), -40.5, 1e-6);
  EXPECT_NEAR(Number(fuji, "XMP-exif:GPSLongitude"), -11, 1e-6);
  // Geotagging a raw file writes only its sidecar; the raw bytes stay the same as the sample.
  EXPECT_EQ(ReadBytes(folder / "DSC_1.NEF"), nef);
  EXPECT_EQ(ReadBytes(folder / "DSC_2.NEF"), nef);
  EXPECT_EQ(ReadBytes(folder / "F.RAF"), ReadBytes(kRaw / "FujiFilm.raf"));
  // A skipped file gets no sidecar.
  EXPECT_FALSE(fs::exists(folder / "S.X3F.xmp"));
}

}  // namespace
}  // namespace geolark::test
