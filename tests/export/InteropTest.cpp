// Independent readers: gpsbabel reads our GPX, KML and NMEA files and gives back the points;
// the NMEA checksums are recomputed here; geolark-cli writes what the data module writes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ExportTestUtil.h"
#include "store/TextForms.h"

namespace geolark {
namespace {

using test::TempDir;
using Row = std::map<std::string, std::string>;

// Points in every hemisphere, negative and missing altitudes, fractional speeds.
constexpr const char* kNav =
    "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n"
    "2009/05/12 14:03:12,121.56385,E,25.03421,N,-3,12.5,1,3,,,\r\n"
    "2009/05/12 23:59:59,0.5,W,0.25,S,0,0,1,3,,,\r\n"
    "2009/05/13 09:00:00,70.600123,W,33.8,S,560,48.5,3,12,/p,a b.jpg,\r\n"
    "2009/05/14 07:30:00,8.5417,E,47.3769,N,4080,99.9,4,105,,,\r\n";

// Holds the values gpsbabel should report for one row of kNav: signed degrees with south and west
// negative, altitude, speed, and the date and time strings.
struct Point {
  double lat, lon;
  int alt;
  double speed;
  std::string date, time;
};
// Entry i matches row i of kNav and the i-th track point gpsbabel returns. For example, 0.5 W and
// 0.25 S become a longitude of -0.5 and a latitude of -0.25.
const Point kPoints[] = {
    {25.0339, 121.5634, 12, 35.2, "2009/05/12", "14:03:07"},
    {25.03421, 121.56385, -3, 12.5, "2009/05/12", "14:03:12"},
    {-0.25, -0.5, 0, 0, "2009/05/12", "23:59:59"},
    {-33.8, -70.600123, 560, 48.5, "2009/05/13", "09:00:00"},
    {47.3769, 8.5417, 4080, 99.9, "2009/05/14", "07:30:00"},
};

// Starts with one empty cell, so n commas give n+1 cells. Quotes switch the quoted state and are
// dropped, so `a,"b,c",` gives {"a", "b,c", ""}. CR bytes are dropped for CRLF output.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else if (c != '\r') {
      cells.back().push_back(c);
    }
  }
  return cells;
}

// gpsbabel's reading of `file` as `format`, track points as rows of its unicsv output (UTC).
std::vector<Row> Babel(const std::string& format, const std::string& file) {
  int status = 0;
  // With utc=0, times are given in UTC. Stderr is merged into the output, so a nonzero status
  // prints gpsbabel's message.
  const std::string out = test::Run(
      "gpsbabel -t -i " + format + " -f '" + file + "' -o unicsv,utc=0 -F - 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<Row> rows;
  std::vector<std::string> header;
  std::size_t start = 0;
  // The first line becomes the header. A last line without a newline is still read.
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const auto cells = SplitCsv(out.substr(start, end - start));
    start = end + 1;
    if (header.empty()) {
      header = cells;
      continue;
    }
    Row row;
    // Cells past the header are dropped. A short row leaves its keys absent, so Num gives NaN and
    // at() throws.
    for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) row[header[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

double Num(const Row& row, const std::string& key) {
  const auto it = row.find(key);
  // Missing or empty fields give NaN, so EXPECT_NEAR against a number fails instead of passing.
  return it == row.end() || it->second.empty() ? NAN : std::stod(it->second);
}

// Pass false for sources with no altitude, such as RMC sentences.
void ExpectPosition(const Row& row, const Point& p, bool altitude) {
  EXPECT_NEAR(Num(row, "Latitude"), p.lat, 1e-6);
  EXPECT_NEAR(Num(row, "Longitude"), p.lon, 1e-6);
  if (altitude) {
    EXPECT_NEAR(Num(row, "Altitude"), p.alt, 1e-6);
  }
}

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp ends the test before any export.
    if (std::system("gpsbabel -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel missing";
    test::LoadNavText(dm_, kNav);
  }
  // A fresh data module and temporary directory are made for each test.
  TdmGeolark dm_;
  TempDir dir_;
};

TEST_F(Interop, GpsbabelReadsOurGpx) {
  // Format 3 writes "t.gpx". The formats list below maps 1 to 5 onto nav, csv, gpx, nmea and kml,
  // and the extension is added to the base path.
  dm_.ExportToFile(3, dir_ / "t");
  const auto rows = Babel("gpx", dir_ / "t.gpx");
  ASSERT_EQ(rows.size(), std::size(kPoints));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ExpectPosition(rows[i], kPoints[i], true);
    EXPECT_EQ(rows[i].at("Date"), kPoints[i].date);
    EXPECT_EQ(rows[i].at("Time"), kPoints[i].time);
    // The tight bound requires the GPX speed to read back as the log's figure.
    EXPECT_NEAR(Num(rows[i], "Speed"), kPoints[i].speed, 1e-9);
  }
}

TEST_F(Interop, GpsbabelReadsOurKml) {
  dm_.ExportToFile(5, dir_ / "t");
  const auto rows = Babel("kml", dir_ / "t.kml");
  ASSERT_EQ(rows.size(), std::size(kPoints));
  for (std::size_t i = 0; i < rows.size(); ++i) ExpectPosition(rows[i], kPoints[i], true);
}

// Each sentence kind is read on its own: gpsbabel joins a GGA with the RMC that follows it, which
// mixes neighbouring fixes in a stream whose fixes begin with RMC.
TEST_F(Interop, GpsbabelReadsOurNmeaSentencesAndTheirChecksumsHold) {
  dm_.ExportToFile(4, dir_ / "t");
  const std::string text = test::ReadText(dir_ / "t.nmea");
  std::string rmc, gga;
  std::size_t lines = 0;
  // The counter goes up once for each sentence. Each sentence must end in CRLF, or the assert
  // stops the test.
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    const std::size_t star = line.find('*');
    // The checksum must be exactly the last two characters, as in "*2B".
    ASSERT_TRUE(line[0] == '$' && star == line.size() - 3) << line;
    unsigned sum = 0;
    // XOR of every byte between '$' and '*'.
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    EXPECT_EQ(std::stoul(line.substr(star + 1), nullptr, 16), sum) << line;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(line[star + 1])) ||
                std::isdigit(static_cast<unsigned char>(line[star + 1])));
    // rfind with a start position of 0 only matches at the start of the line, so it works as a
    // starts-with test.
    if (line.rfind("$GPRMC", 0) == 0) rmc += line + "\r\n";
    if (line.rfind("$GPGGA", 0) == 0) gga += line + "\r\n";
  }
  // Each point gives three sentences: RMC, GGA and GSA.
  EXPECT_EQ(lines, 3 * std::size(kPoints));
  test::WriteText(dir_ / "rmc.nmea", rmc);
  test::WriteText(dir_ / "gga.nmea", gga);
  // RMC alone carries date, time, position and speed.
  const auto fixes = Babel("nmea", dir_ / "rmc.nmea");
  ASSERT_EQ(fixes.size(), std::size(kPoints));
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    ExpectPosition(fixes[i], kPoints[i], false);
    EXPECT_EQ(fixes[i].at("Date"), kPoints[i].date);
    EXPECT_EQ(fixes[i].at("Time"), kPoints[i].time);
    // Knots back to kilometres per hour (gpsbabel gives metres per second, two decimals).
    EXPECT_NEAR(Num(fixes[i], "Speed") * 3.6, kPoints[i].speed, 0.02);
  }
  // GGA carries no date: gpsbabel needs one given.
  const auto heights = Babel("nmea,date=20090512", dir_ / "gga.nmea");
  // The points span three days, but the date is given here, so only times are compared.
  ASSERT_EQ(heights.size(), std::size(kPoints));
  for (std::size_t i = 0; i < heights.size(); ++i) {
    ExpectPosition(heights[i], kPoints[i], true);
    EXPECT_EQ(heights[i].at("Time"), kPoints[i].time);
  }
}

TEST_F(Interop, CliWritesWhatTheSaveCommandWrites) {
  test::WriteText(dir_ / "log.nav", kNav);
  // Must match the CLI's --interval 2 so both paths keep the same records.
  dm_.Settings.RecordInterval = 2;
  const char* formats[] = {"nav", "csv", "gpx", "nmea", "kml"};
  for (int f = 1; f <= 5; ++f) {
    const std::string name = formats[f - 1];
    dm_.ExportToFile(f, dir_ / "dm");
    int status = 0;
    const std::string out =
        test::Run(std::string(GEOLARK_CLI) + " export '" + (dir_ / "log.nav") + "' --format " +
                      name + " --interval 2 '" + (dir_ / "cli") + "'",
                  &status);
    EXPECT_EQ(status, 0);
    // The CLI prints the written path with the format's extension added.
    EXPECT_EQ(out, (dir_ / "cli") + "." + name + "\n");
    std::string expected = test::ReadText(dir_ / ("dm." + name));
    // The KML text holds its own base path, so the dm path is swapped for the cli path before
    // comparing.
    if (name == "kml") {  // named after the base name
      const std::size_t at = expected.find(dir_ / "dm");
      expected.replace(at, (dir_ / "dm").size(), dir_ / "cli");
    }
    EXPECT_EQ(test::ReadText(dir_ / ("cli." + name)), expected) << name;
  }
  int status = 0;
  test::Run(std::string(GEOLARK_CLI) + " export '" + (dir_ / "log.nav") + "' --format gpx '" +
                (dir_ / "no/such") + "' 2>/dev/null",
            &status);
  // An export into a directory that does not exist must fail.
  EXPECT_NE(status, 0);
  test::Run(std::string(GEOLARK_CLI) + " export '" + (dir_ / "log.nav") + "' --format xml x 2>&1",
            &status);
  // An unknown format name must fail.
  EXPECT_NE(status, 0);

  // kmz: the archive with the document of the application's name.
  const std::string kmz = std::string("XDG_DATA_HOME='") + (dir_ / "trash") + "' " + GEOLARK_CLI +
                          " kmz '" + (dir_ / "log.nav") + "' --timezone 8 '" + (dir_ / "a.kmz") +
                          "'";
  // The kmz command prints the archive path. With --timezone 8, the log time 14:03:07 becomes
  // 06:03:07Z, as checked below.
  EXPECT_EQ(test::Run(kmz, &status), (dir_ / "a.kmz") + "\n");
  EXPECT_EQ(status, 0);
  // unzip -p writes the named member to stdout.
  const std::string kml =
      test::Run("unzip -p '" + (dir_ / "a.kmz") + "' 'Geolark GPS Application Software.kml'");
  EXPECT_NE(kml.find("<name>Geolark GPS Application Software.kmz</name>"), std::string::npos);
  EXPECT_NE(kml.find("<timePosition>2009-05-12T06:03:07Z</timePosition>"), std::string::npos);
}

}  // namespace
}  // namespace geolark
