// Track files read back: what this program writes as GPX and NMEA opens again to the same records,
// and the track points gpsbabel reads from other programs' files are the ones we read.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ExportTestUtil.h"
#include "store/TextForms.h"
#include "store/TrackReader.h"

namespace geolark {
namespace {

using test::TempDir;

// Every hemisphere, a missing altitude, negative and fractional values, a photo row, two modes.
constexpr const char* kNav =
    "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n"
    "2009/05/12 14:03:12,121.56385,E,25.03421,N,-3,12.5,1,3,,,\r\n"
    "2009/05/12 23:59:59,0.5,W,0.25,S,,0,1,3,,,\r\n"
    "2009/05/13 09:00:00,70.600123,W,33.8,S,560,48.5,3,12,/p,a b.jpg,\r\n"
    "2009/05/14 07:30:00,8.5417,E,47.3769,N,4080,99.9,4,105,,,\r\n";

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, OwnExportOpensToTheSameRecords) {
  const int format = GetParam();
  TdmGeolark written;
  test::LoadNavText(written, kNav);
  TempDir dir;
  written.ExportToFile(format, dir / "t");
  TdmGeolark read;
  read.LoadNav(dir / (format == 3 ? "t.gpx" : "t.nmea"));
  read.SelectAllModes();
  EXPECT_EQ(read.LoadReport.format, format == 3 ? "GPX" : "NMEA");
  EXPECT_EQ(read.LoadReport.skipped, 0u);
  ASSERT_EQ(read.CDSGeolark.RecordCount(), written.CDSGeolark.RecordCount());
  // GPX carries every digit; NMEA the minutes to six places and the speed in knots to six.
  const double position = format == 3 ? 0 : 1e-7;
  const double speed = format == 3 ? 0 : 1e-5;
  for (std::size_t i = 0; i < read.CDSGeolark.RecordCount(); ++i) {
    const LogRecord& a = written.CDSGeolark.ViewRecord(i);
    const LogRecord& b = read.CDSGeolark.ViewRecord(i);
    EXPECT_EQ(FormatNavDateTime(b.dateTime), FormatNavDateTime(a.dateTime)) << i;
    EXPECT_NEAR(b.SignedLatitude(), a.SignedLatitude(), position) << i;
    EXPECT_NEAR(b.SignedLongitude(), a.SignedLongitude(), position) << i;
    EXPECT_EQ(b.IsNull(LogRecord::kAltitudeNull), a.IsNull(LogRecord::kAltitudeNull)) << i;
    EXPECT_EQ(b.altitude, a.altitude) << i;
    EXPECT_NEAR(b.speed, a.speed, speed) << i;
    EXPECT_EQ(b.mode, 1);
  }
  // Speeds read back as the log's figures, not as float noise of a unit conversion.
  EXPECT_EQ(FloatToText(read.CDSGeolark.ViewRecord(0).speed), "35.2");
}

std::string FormatName(const ::testing::TestParamInfo<int>& format) {
  return format.param == 3 ? "Gpx" : "Nmea";
}
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values(3, 4), FormatName);

TEST(OwnKmlExport, HasNoTimesAndSaysSo) {
  // The KML export draws the track as one line without times: it cannot come back as records.
  TdmGeolark written;
  test::LoadNavText(written, kNav);
  TempDir dir;
  written.ExportToFile(5, dir / "t");
  TdmGeolark read;
  try {
    read.LoadNav(dir / "t.kml");
    FAIL() << "loaded";
  } catch (const GeolarkError& e) {
    EXPECT_NE(std::string(e.what()).find("a line without times cannot make log records"),
              std::string::npos)
        << e.what();
  }
}

// gpsbabel's track points of a file: "yyyy/mm/dd hh:mm:ss lat lon" rows.
std::vector<std::string> BabelPoints(const std::string& format, const std::string& file) {
  int status = 0;
  const std::string out = test::Run(
      "gpsbabel -t -i " + format + " -f '" + file + "' -o unicsv,utc=0 -F - 2>/dev/null", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> rows;
  std::map<std::string, std::size_t> column;
  std::size_t start = 0;
  bool header = true;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::vector<std::string> cells(1);
    for (char c : out.substr(start, end - start)) {
      if (c == ',') {
        cells.emplace_back();
      } else if (c != '\r' && c != '"') {
        cells.back().push_back(c);
      }
    }
    start = end + 1;
    if (header) {
      for (std::size_t i = 0; i < cells.size(); ++i) column[cells[i]] = i;
      header = false;
      continue;
    }
    // Points without a time (a drawn line) make no records.
    if (!column.count("Date") || cells.size() <= column["Time"] || cells[column["Date"]].empty()) {
      continue;
    }
    char row[160];
    std::snprintf(row, sizeof row, "%s %s %.6f %.6f", cells[column["Date"]].c_str(),
                  cells[column["Time"]].c_str(), std::stod(cells[column["Latitude"]]),
                  std::stod(cells[column["Longitude"]]));
    rows.push_back(row);
  }
  return rows;
}

TEST(OtherProgramsFiles, TrackPointsAgreeWithGpsbabel) {
  if (std::system("gpsbabel -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel missing";
  const std::pair<const char*, const char*> files[] = {
      {"device.gpx", "gpx"}, {"legacy.gpx", "gpx"}, {"earth.kml", "kml"}, {"run.tcx", "gtrnctr"}};
  for (const auto& [name, format] : files) {
    const std::string file = std::string(GEOLARK_TEST_DATA) + "/tracks/" + name;
    TLoadReport report;
    const LogData data = ReadLogFile(file, 0, report);
    std::vector<std::string> ours;
    for (const LogRecord& r : data.records) {
      if (r.mode != 1) continue;
      char row[160];
      std::snprintf(row, sizeof row, "%s %.6f %.6f", FormatNavDateTime(r.dateTime).c_str(),
                    r.SignedLatitude(), r.SignedLongitude());
      ours.push_back(row);
    }
    EXPECT_EQ(ours, BabelPoints(format, file)) << name;
  }
}

}  // namespace
}  // namespace geolark
