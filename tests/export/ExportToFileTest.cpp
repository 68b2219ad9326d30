// ExportToFile: thinning, the five formats' text, the appended extension, the current record and
// the rule that a file is written completely or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "ExportTestUtil.h"
#include "support/FileSizeLimit.h"

namespace geolark {
namespace {

using test::TempDir;

// The seconds of the nav lines written (record i is at second i).
std::vector<int> WrittenRecords(const std::string& nav) {
  std::vector<int> seconds;
  for (std::size_t p = 0; (p = nav.find("2009/05/12 14:0", p)) != std::string::npos; p += 19) {
    seconds.push_back(std::stoi(nav.substr(p + 14, 2)) * 60 + std::stoi(nav.substr(p + 17, 2)) -
                      180);
  }
  return seconds;
}

TEST(ExportToFile, ThinsByTheStoredIntervalKeepingPhotosAndTheLastForKml) {
  struct Case {
    int interval;
    int photoAt;
    std::vector<int> nav;
    int kmlTuples;
  };
  const Case cases[] = {
      {5, 0, {1, 5, 10}, 4},     // kml also keeps record 12
      {5, 7, {1, 5, 7, 10}, 5},  // a photo record is kept
      {1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
      {12, 0, {1, 12}, 2},
  };
  for (const auto& c : cases) {
    TempDir dir;
    TdmGeolark dm;
    test::LoadNavText(dm, test::NumberedNav(12, c.photoAt));
    dm.Settings.RecordInterval = c.interval;
    dm.ExportToFile(1, dir / "t");
    EXPECT_EQ(WrittenRecords(test::ReadText(dir / "t.nav")), c.nav) << c.interval;
    dm.ExportToFile(5, dir / "t");
    const std::string kml = test::ReadText(dir / "t.kml");
    EXPECT_EQ(std::count(kml.begin(), kml.end(), '\r') - std::count(kml.begin(), kml.end(), '\n'),
              c.kmlTuples)
        << c.interval;
  }
}

TEST(ExportToFile, LineFormatsAndExtensions) {
  TempDir dir;
  TdmGeolark dm;
  test::LoadNavText(dm,
                    "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n"
                    "2009/05/12 14:03:08,70.6,W,33.8,S,,,1,3,\"/p, q\",a.jpg,r\r\n");
  dm.ExportToFile(1, dir / "track.gpx");
  EXPECT_EQ(test::ReadText(dir / "track.gpx.nav"),
            "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n"
            "2009/05/12 14:03:08,70.6,W,33.8,S,,,1,3,\"/p, q\",a.jpg,r\r\n");
  dm.ExportToFile(2, dir / "t");
  EXPECT_EQ(test::ReadText(dir / "t.csv"),
            "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2\r\n"
            "2009/05/12 14:03:08,70.6,W,33.8,S,,\r\n");
  dm.ExportToFile(3, dir / "t");
  const std::string gpx = test::ReadText(dir / "t.gpx");
  EXPECT_NE(gpx.find("<name>Track0512_1403</name>"), std::string::npos);
  EXPECT_NE(gpx.find("<desc>lat.=25.0339, lon.=121.5634, Alt.=12m. Speed=35.2m/h.</desc>"),
            std::string::npos);
  EXPECT_NE(gpx.find("<trkpt lat=\"-33.8\" lon=\"-70.6\">\r\n        <ele/>\r\n        "
                     "<time>2009-05-12T14:03:08Z</time>\r\n        "
                     "<desc>lat.=-33.8, lon.=-70.6, Alt.=m. Speed=m/h.</desc>\r\n        <speed/>"),
            std::string::npos);
  dm.ExportToFile(4, dir / "t");
  const std::string nmea = test::ReadText(dir / "t.nmea");
  EXPECT_EQ(nmea.substr(0, 69),
            "$GPRMC,140307,A,2502.034,N,12133.804,E,19.006479,0.000000,120509,,*2B");
  EXPECT_NE(nmea.find("$GPGGA,140308,3348,S,7036,W,1,00,0.0,,M,0.0,M,,*"), std::string::npos);
  dm.ExportToFile(5, dir / "t");
  const std::string kml = test::ReadText(dir / "t.kml");
  EXPECT_NE(kml.find("<name>" + (dir / "t") + "</name>"), std::string::npos);
  EXPECT_NE(kml.find("<coordinates>121.5634,25.0339,12\r-70.6,-33.8,\r</coordinates>"),
            std::string::npos);
  dm.ExportToFile(6, dir / "t");
  dm.ExportToFile(0, dir / "t");
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"t.csv", "t.gpx", "t.kml", "t.nmea", "track.gpx.nav"}));
}

TEST(ExportToFile, OnlyTheFilteredViewAndTheCurrentRecordStays) {
  struct Display : ILogDisplay {
    int depth = 0;
    int calls = 0;
    void DisableControls() override {
      ++depth;
      ++calls;
    }
    void EnableControls() override { --depth; }
  } display;
  TempDir dir;
  TdmGeolark dm;
  test::LoadNavText(dm, test::NumberedNav(12));
  dm.SelectRange(EncodeDateTime(2009, 5, 12, 14, 3, 4), EncodeDateTime(2009, 5, 12, 14, 3, 9), 0,
                 200);
  dm.CDSGeolark.SetDisplay(&display);
  dm.CDSGeolark.MoveTo(3);
  dm.Settings.RecordInterval = 2;
  dm.ExportToFile(1, dir / "r");
  // View = records 4..9; its positions 1, 2, 4, 6 are records 4, 5, 7, 9.
  EXPECT_EQ(WrittenRecords(test::ReadText(dir / "r.nav")), (std::vector<int>{4, 5, 7, 9}));
  EXPECT_EQ(dm.CDSGeolark.RecNo(), 3u);
  EXPECT_EQ(display.depth, 0);
  EXPECT_GT(display.calls, 0);

  // Also after a failure.
  EXPECT_THROW(dm.ExportToFile(3, dir / "missing/r"), GeolarkError);
  EXPECT_EQ(dm.CDSGeolark.RecNo(), 3u);
  EXPECT_EQ(display.depth, 0);
  dm.CDSGeolark.SetDisplay(nullptr);
}

TEST(ExportToFile, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
  TempDir dir;
  TdmGeolark dm;
  test::LoadNavText(dm, test::NumberedNav(3));
  test::WriteText(dir / "plain", "a regular file");
  for (int format = 1; format <= 5; ++format) {
    for (const std::string& base : {dir / "missing/t", dir / "plain/t"}) {
      try {
        dm.ExportToFile(format, base);
        ADD_FAILURE() << "no error for " << base;
      } catch (const GeolarkError& e) {
        EXPECT_NE(std::string(e.what()).find(base), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"plain"});

  // A write that fails half way (as on a full disk: here the file size limit): the earlier file
  // stays as it was, in every format.
  test::LoadNavText(dm, test::NumberedNav(200));
  for (int format = 1; format <= 5; ++format) {
    const std::string name = dir / ("t" + std::to_string(format));
    static constexpr const char* kExt[] = {"", ".nav", ".csv", ".gpx", ".nmea", ".kml"};
    test::WriteText(name + kExt[format], "earlier");
    {
      const test::FileSizeLimit full(2000);
      EXPECT_THROW(dm.ExportToFile(format, name), GeolarkError) << format;
    }
    EXPECT_EQ(test::ReadText(name + kExt[format]), "earlier") << format;
  }
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"plain", "t1.nav", "t2.csv", "t3.gpx", "t4.nmea", "t5.kml"}));
}

TEST(ExportToFile, HostileNamesAndFieldsKeepTheFilesWellFormed) {
  TempDir dir;
  TdmGeolark dm;
  // EW and NS hold what a quoted column gave them: a comma, a line break, a lower-case letter.
  test::LoadNavText(dm,
                    "2009/05/12 14:03:01,121.5,\",\",25.5,\"\n\",10,5,1,3,,,\r\n"
                    "2009/05/12 14:03:02,121.5,w,25.5,s,10,5,1,3,,,\r\n"
                    "2009/05/12 14:03:03,121.5,W,25.5,S,10,5,1,3,,,\r\n");
  const std::string base = dir / "t";
  dm.ExportToFile(4, base);
  const std::string nmea = test::ReadText(base + ".nmea");
  // Three sentences a record, none broken, each kind with the same fields; only the third
  // record's letters are written.
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = nmea.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(nmea.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 9u) << nmea;
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','),
              std::count(lines[i % 3].begin(), lines[i % 3].end(), ','))
        << lines[i];
    EXPECT_EQ(lines[i].find('\n'), std::string::npos);
  }
  EXPECT_EQ(lines[0].find(",S,"), std::string::npos);
  EXPECT_EQ(lines[3].find(",s,"), std::string::npos);
  EXPECT_NE(lines[6].find(",S,"), std::string::npos);
  EXPECT_NE(lines[6].find(",W,"), std::string::npos);

  // The KML document is named after the base name, cut at 255 bytes but never inside a
  // character; control characters in it do not make the document invalid.
  const std::string prefix = dir.path().string() + "/";
  const std::string fill(254 - prefix.size(), 'a');
  const std::string kmlBase = prefix + fill + "\xc3\xa9\x01x";
  dm.ExportToFile(5, kmlBase);
  const std::string kml = test::ReadText(kmlBase + ".kml");
  EXPECT_NE(kml.find("<name>" + prefix + fill + "</name>"), std::string::npos);
  int status = -1;
  test::Run("xmllint --noout '" + kmlBase + ".kml' 2>&1", &status);
  EXPECT_EQ(status, 0);
  dm.ExportToFile(5, dir / "\x01\xff");
  test::Run("xmllint --noout '" + (dir / "\x01\xff") + ".kml' 2>&1", &status);
  EXPECT_EQ(status, 0);

  // A base name that ends in a folder would give a hidden file such as "dir/.gpx".
  for (const std::string& folder : {dir.path().string() + "/", dir / ".", dir / ".."}) {
    try {
      dm.ExportToFile(3, folder);
      ADD_FAILURE() << folder;
    } catch (const GeolarkError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot export to \"" + folder +
                                           "\": the name ends in a folder; give a file name.");
    }
  }
  EXPECT_FALSE(test::fs::exists(dir / ".gpx"));
}

}  // namespace
}  // namespace geolark
