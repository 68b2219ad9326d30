// geolark-cli map.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MapTestSupport.h"
#include "map/class_MAP.h"

namespace geolark {
namespace {

namespace fs = std::filesystem;
using test::Names;
using test::PageLines;
using test::ReadWhole;
using test::ScratchFolder;

// A run's exit code and its captured standard output and standard error.
struct Result {
  int code;
  std::string out;
  std::string err;
};

// Wraps s in single quotes for the shell; each ' inside becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs "geolark-cli map" with the given arguments in cwd, sending both outputs to files in a
// scratch folder.
Result Cli(const std::vector<std::string>& args, const std::string& cwd = ".") {
  // One folder per test: the tests run in parallel processes.
  const std::string dir = ScratchFolder(
      std::string("cli output ") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Every part of the command is quoted, so blanks in folder names such as "my page" reach the
  // program as one argument.
  std::string cmd = "cd " + Quote(cwd) + " && " + Quote(GEOLARK_CLI) + " map";
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote(dir + "/out") + " 2>" + Quote(dir + "/err");
  // WEXITSTATUS takes the program's exit code out of the status that system returns.
  const int status = std::system(cmd.c_str());
  return {WEXITSTATUS(status), ReadWhole(dir + "/out"), ReadWhole(dir + "/err")};
}

TEST(MapCliTest, HelpAndUsageErrors) {
  // --help must exit 0 and describe --size and the selection options.
  const Result help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--size W H"), std::string::npos);
  EXPECT_NE(help.out.find("SELECTION"), std::string::npos);

  const std::string nav = std::string(MAP_TEST_DATA) + "/../../data/sample.nav";
  const std::string folder = ScratchFolder("cli usage");
  // Usage errors: no folder, an extra argument, a width of 20, --size with only one number, and an
  // unknown option. Each must exit 2 and point to --help.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{nav},
                                             {nav, folder, "extra"},
                                             {nav, "--size", "20", "600", folder},
                                             {nav, "--size", "800", folder},
                                             {nav, "--bogus", folder}}) {
    const Result r = Cli(args);
    EXPECT_EQ(r.code, 2) << args.back() << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  // None of the refused runs may write anything into the folder.
  EXPECT_TRUE(Names(folder).empty());
}

TEST(MapCliTest, ReportsAMissingLogAnEmptyViewAndAFileInPlaceOfTheFolder) {
  const std::string nav = std::string(MAP_TEST_DATA) + "/../../data/sample.nav";
  const std::string folder = ScratchFolder("cli errors");
  // A log that does not exist gives exit code 1 and names the path in the message.
  Result r = Cli({folder + "/none.nav", folder + "/page"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(folder + "/none.nav"), std::string::npos) << r.err;

  // A range that selects no record is reported as an empty view, not written as an empty page.
  r = Cli({nav, "--range", "2001/01/01 00:00:00", "2001/01/02 00:00:00", folder + "/page"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("holds no records"), std::string::npos) << r.err;

  // A plain file stands where the folder should be: it is refused, and its content stays "x".
  std::ofstream(folder + "/file") << "x";
  r = Cli({nav, folder + "/file"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not a folder"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWhole(folder + "/file"), "x");
}

TEST(MapCliTest, WritesThePageFilesIntoTheFolder) {
  const std::string work = ScratchFolder("cli work");
  const std::string photos = work + "/photos";
  fs::create_directories(photos);
  fs::copy_file(test::PhotoFixture(), photos + "/p 1.jpg");
  std::ofstream(work + "/log.nav")
      << "2009/05/12 14:03:07,8.5,E,47.25,N,400,3,2,1,,,\r\n"
      << "2009/05/12 14:03:12,8.51,E,47.26,N,401,4,2,1," << photos << ",p 1.jpg,\r\n"
      << "2009/05/12 14:03:17,8.52,E,47.27,N,402,5,2,1,,,\r\n"
      << "2009/05/12 14:03:22,8.53,E,47.28,N,402,5,1,1,,,\r\n";
  // A relative folder is taken from the working directory; the page holds absolute addresses.
  const Result r = Cli({"log.nav", "--mode", "2", "--size", "439", "207", "my page"}, work);
  const std::string folder = work + "/my page";
  const auto lines = PageLines(folder);
  ASSERT_FALSE(lines.empty()) << r.err;
  EXPECT_EQ(lines.back(), "</html>");
  // The map div is the third line from the end of the page.
  EXPECT_EQ(lines[lines.size() - 3], R"(<div id="map" style="width: 419px; height: 187px"></div>)");
  EXPECT_NE(
      ReadWhole(folder + "/gmap.html").find("<img src=\"" + FileUrl(folder) + "/TempPhoto/2.jpg\""),
      std::string::npos);
  // Only record 2 has a photo, and it is copied under its record number.
  EXPECT_EQ(test::PhotoNames(folder + "/TempPhoto"), (std::set<std::string>{"2.jpg"}));
  EXPECT_TRUE(fs::is_regular_file(folder + "/PolylineEncoder.js"));
  // The end marker is record 3 of the mode-2 view.
  EXPECT_NE(ReadWhole(folder + "/gmap.html").find("var marker3 = new GMarker(point, StartIcon);"),
            std::string::npos);

  // Without the track export the page is still written, so the checks above run before this skip.
  if (r.code != 0 && r.err.find("Track export is not available yet") != std::string::npos) {
    GTEST_SKIP() << "gmap.gpx needs the track export";
  }
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, MapURL(folder) + "\n");
  const std::string gpx = ReadWhole(folder + "/gmap.gpx");
  EXPECT_NE(gpx.find(R"(<trkpt lat="47.25" lon="8.5">)"), std::string::npos) << gpx;
  EXPECT_NE(gpx.find(R"(<trkpt lat="47.27" lon="8.52">)"), std::string::npos) << gpx;
  // Record 4 has 1 after the speed where the first three have 2, and it is missing from the track,
  // which ends at record 3.
  EXPECT_EQ(gpx.find(R"(lat="47.28")"), std::string::npos) << gpx;
}

}  // namespace
}  // namespace geolark
