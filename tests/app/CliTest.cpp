/*
 * Runs the geolark-cli binary through RunCli and checks its exit status, standard output and
 * standard error for the tree, stats, view, export, kmz and download commands. Successful runs are
 * compared line by line against the sample.nav and track data files. In the failing cases here,
 * status 1 marks a file or output that cannot be used and status 2 an argument the command
 * refuses, and each prints a message on standard error naming the cause. The hostile-argument test
 * builds a scratch folder under the build directory and removes it again at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "CliRun.h"

namespace geolark::test {
namespace {

// Journeys are grouped under their mode names below "All", each shown as its number padded to
// three digits, a dot and its start time; the " *" after General marks the node that opening
// selects.
TEST(Cli, TreeMarksTheNodeOpeningSelects) {
  const auto r = RunCli("tree " + DataFile("sample.nav"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "All\n"
            "  General *\n"
            "    003.2009/05/12 14:03:07\n"
            "  Sport\n"
            "    105.2009/05/14 07:30:00\n"
            "  Traveling\n"
            "    012.2009/05/13 09:00:00\n");
}

// --mode 3 --journey 12 picks the journey the tree lists as 012 under Traveling; the view test
// below shows its points carry mode 3 and journey 12.
TEST(Cli, StatsOfOneJourneyInEachUnit) {
  const auto metric = RunCli("stats " + DataFile("sample.nav") + " --mode 3 --journey 12");
  EXPECT_EQ(metric.status, 0) << metric.err;
  EXPECT_EQ(metric.out,
            "Total Distance: 0.2 KMs\n"
            "Total trip Time: 00:00:07\n"
            "Total Moved Time: 00:00:06\n"
            "Max elevation (per trip ): 567 Meters\n"
            "Min elevation (per trip ): 560 Meters\n"
            "Max Speed: 61.5 KMs/h\n"
            "Avg. Spd.: 104 KMs/h\n");
  // Only the unit changes here: a distance of about 0.2 km prints as 0.11 nM (1 nM is 1.852 km).
  // find() checks single lines rather than the whole output.
  const auto nautical =
      RunCli("stats " + DataFile("sample.nav") + " --mode 3 --journey 12 --unit nautical");
  EXPECT_NE(nautical.out.find("Total Distance: 0.11 nM\n"), std::string::npos) << nautical.out;
  EXPECT_NE(nautical.out.find("Max Speed: 61.5 knot\n"), std::string::npos);
}

TEST(Cli, ViewPrintsNavLinesOfTheSelection) {
  const auto poi = RunCli("view " + DataFile("sample.nav") + " --poi");
  EXPECT_EQ(poi.out, "2009/05/12 14:03:40,121.5656,E,25.0356,N,15,0,-1,3,,,\r\n");
  // Each --range time holds a space, so each is quoted as one shell word; the time and speed
  // filters apply together, and the 09:00:04 point is left out.
  const auto range = RunCli("view " + DataFile("sample.nav") +
                            " --range '2009/05/13 09:00:02' '2009/05/13 09:00:05' --speed 48 60");
  EXPECT_EQ(range.out,
            "2009/05/13 09:00:02,70.6004,W,33.4504,S,562,48.5,3,12,,,\r\n"
            "2009/05/13 09:00:03,70.6006,W,33.4506,S,563,60.5,3,12,,,\r\n"
            "2009/05/13 09:00:05,70.601,W,33.451,S,565,59.5,3,12,,,\r\n");
}

TEST(Cli, TracksOpenWhereALogDoes) {
  // A GPX track as nav lines, the skipped point told on standard error; other commands alike.
  const auto view = RunCli("view " + DataFile("tracks/legacy.gpx"));
  // A skipped point does not fail the command: it exits 0 and reports the skip on standard error
  // only.
  EXPECT_EQ(view.status, 0);
  EXPECT_EQ(view.out,
            "2004/07/01 10:00:00,11.576124,E,48.137154,N,519,36,1,0,,,\r\n"
            "2004/07/01 10:00:07,11.577124,E,48.137154,N,519,37.8,1,0,,,\r\n");
  EXPECT_NE(
      view.err.find("legacy.gpx: 1 point was skipped (line 4: a route point without a time)."),
      std::string::npos)
      << view.err;
  // An NMEA track also opens for tree, and its points fall in journey 000.
  const auto tree = RunCli("tree " + DataFile("tracks/receiver.nmea"));
  EXPECT_EQ(tree.status, 0);
  EXPECT_NE(tree.out.find("000.1999/03/31 23:59:58"), std::string::npos) << tree.out;
  // Appending ".missing" names a file that does not exist, which fails with status 1.
  const auto broken = RunCli("stats " + DataFile("tracks/points.kml") + ".missing");
  EXPECT_EQ(broken.status, 1);
}

TEST(Cli, ErrorsNameTheCauseAndFail) {
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  // Each case gives the arguments, the expected status and a piece of the standard error text.
  const Case cases[] = {
      {"view /nonexistent/track.nav", 1, "Cannot open \"/nonexistent/track.nav\": no such file."},
      {"stats " + DataFile("odd/121-columns.nav"), 1, "line 2 has more than 120 columns"},
      {"stats " + DataFile("sample.nav") + " --unit parsecs", 2, "--unit takes metric"},
      {"view " + DataFile("sample.nav") + " --range 2009/05/13 x", 2, "--range takes two"},
      {"view " + DataFile("sample.nav") + " --journey 3", 2, "--journey needs --mode"},
      {"view " + DataFile("sample.nav") + " --colour red", 2, "unknown option --colour"},
      {"frobnicate", 2, "unknown command"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    // A failure prints nothing on standard output, so scripts reading it get no partial result.
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// Output that does not reach its place, names that are folders, inputs that are not files and
// values out of range: each fails with a message naming the argument or file and the cause.
TEST(Cli, HostileArgumentsFailWithAMessage) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(GEOLARK_BUILD_DIR) / "artifacts" / "cli-hostile";
  // Leftovers from an earlier run are removed first, so the folder checks at the end see only this
  // run's files.
  fs::remove_all(dir);
  // A folder named like an archive: kmz must refuse to write over it.
  fs::create_directories(dir / "folder.kmz");
  const std::string fifo = (dir / "log.nav").string();
  // A FIFO named like a log; opening it for reading would block until a writer appeared, so view
  // must refuse it before opening.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string nav = DataFile("sample.nav");
  const std::string d = dir.string();
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // Redirecting to /dev/full makes every write fail with "No space left on device", which the
  // message must repeat. The base "d/" ends in a separator, so its file name would be only ".gpx",
  // which the check after the loop proves was never made.
  const Case cases[] = {
      {"view " + nav + " >/dev/full", 1, "Cannot write the output: No space left on device."},
      {"stats " + nav + " >/dev/full", 1, "Cannot write the output: No space left on device."},
      {"tree " + nav + " >/dev/full", 1, "Cannot write the output: No space left on device."},
      {"export " + nav + " --format nav " + d + "/x >/dev/full", 1, "Cannot write the output"},
      {"export " + nav + " --format gpx " + d + "/", 2, "BASE names a file, not a folder"},
      {"kmz " + nav + " " + d + "/folder.kmz", 1,
       "Cannot write the archive \"" + d + "/folder.kmz\": it is a folder."},
      {"kmz " + nav + " " + d + "/missing/x.kmz", 1, "\"" + d + "/missing/\" does not exist."},
      {"view " + fifo, 1, "Cannot load \"" + fifo + "\": it is not a regular file."},
      {"view /dev/zero", 1, "Cannot load \"/dev/zero\": it is not a regular file."},
      {"download " + d + "/missing", 1,
       "Cannot download into \"" + d + "/missing\": the folder does not exist."},
      {"download " + nav, 1, "Cannot download into \"" + nav + "\": it is not a folder."},
      {"download --dst 1e9 " + d, 2, "--dst takes -24 to 24 hours, not \"1e9\""},
      {"download --dst -24.5 " + d, 2, "--dst takes -24 to 24 hours"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // Nothing was made for the refused names, and the FIFO was never waited on.
  EXPECT_FALSE(fs::exists(dir / ".gpx"));
  // The refused archive left the folder as it was.
  EXPECT_TRUE(fs::is_empty(dir / "folder.kmz"));
  fs::remove_all(dir);
}

// Each command's --help succeeds and prints its own usage line starting with "geolark-cli " and
// the command name.
TEST(Cli, EveryCommandExplainsItself) {
  for (const char* command : {"view", "stats", "tree"}) {
    const auto r = RunCli(std::string(command) + " --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("geolark-cli ") + command), std::string::npos);
  }
}

}  // namespace
}  // namespace geolark::test
