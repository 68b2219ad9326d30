// The map page in a real browser: headless Chromium opens a generated page with the bundled
// layer (no network: tiles are absent) and reports what it shows (browser_probe.mjs).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "MapTestSupport.h"
#include "map/class_MAP.h"

namespace geolark {
namespace {

namespace fs = std::filesystem;
using test::ReadWhole;
using test::ScratchFolder;

using Fact = std::vector<std::string>;

// Runs the probe on a page; the facts it reported, by kind, in order.
std::multimap<std::string, Fact> Probe(const std::string& url, const std::string& artifacts) {
  const std::string out = artifacts + "/probe.txt";
  const std::string cmd =
      std::string(GEOLARK_NODE) + " " + GEOLARK_MAP_PROBE + " --url '" + url + "' --out '" + out +
      "' --screenshot '" + artifacts + "/page.png' --popup-screenshot '" + artifacts +
      "/window.png' --clicks --whole --size 800 600 --timeout 60000 --chromium " +
      GEOLARK_CHROMIUM + " 2>'" + artifacts + "/probe.err'";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWhole(artifacts + "/probe.err");
  std::multimap<std::string, Fact> facts;
  std::istringstream in(ReadWhole(out));
  for (std::string line; std::getline(in, line);) {
    Fact f;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
      f.push_back(line.substr(at, tab - at));
    }
    f.push_back(line.substr(at));
    const std::string kind = f.front();
    f.erase(f.begin());
    facts.emplace(kind, f);
  }
  return facts;
}

std::vector<Fact> All(const std::multimap<std::string, Fact>& facts, const std::string& kind) {
  std::vector<Fact> out;
  for (auto [a, b] = facts.equal_range(kind); a != b; ++a) out.push_back(a->second);
  return out;
}

std::string WalkNav() {
  std::string nav = ReadWhole(std::string(MAP_TEST_DATA) + "/walk.nav.in");
  for (std::size_t at; (at = nav.find("GEOLARK_TEST_DATA")) != std::string::npos;) {
    nav.replace(at, 17, MAP_TEST_DATA);
  }
  return nav;
}

TEST(MapBrowserTest, ShowsMarkersWindowsAndTheTrack) {
  // A folder name with a blank and a dash: the photo addresses must be valid file URLs.
  const std::string artifacts = ScratchFolder("browser");
  const std::string folder = artifacts + "/page folder-1";
  fs::create_directories(folder);
  TdmGeolark dm;
  test::LoadNavText(dm, WalkNav());
  test::RecordingHost host(folder, 800, 600);
  dm.MakeGoogleMap(host);
  fs::copy_file(std::string(MAP_TEST_DATA) + "/walk.gpx", folder + "/gmap.gpx");

  const auto facts = Probe(MapURL(folder), artifacts);
  for (const auto& e : All(facts, "error")) ADD_FAILURE() << "page error: " << e.at(0);
  ASSERT_EQ(All(facts, "time_drawn").size(), 1u) << "the track was not drawn";
  EXPECT_EQ(All(facts, "mapbox"), (std::vector<Fact>{{"780", "580"}}));

  // Start, the photos of records 3 and 7, end; each named for a screen reader.
  std::vector<std::string> icons, names;
  for (const auto& m : All(facts, "marker")) {
    icons.push_back(m.at(1));
    names.push_back(m.at(4));
  }
  EXPECT_EQ(icons, (std::vector<std::string>{"blue-pushpin_maps.png", "camera_maps.png",
                                             "camera_maps.png", "blue-pushpin_maps.png"}));
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Start of the journey, 2009/05/12 14:00:00, at 47.00000, 8.00000",
                       "Photo 1 of 2, 2009/05/12 14:00:10, at 47.00000, 8.00600",
                       "Photo 2 of 2, 2009/05/12 14:00:30, at 47.00300, 8.01500",
                       "End of the journey, 2009/05/12 14:00:55, at 47.01800, 8.01500"}));
  // The map's text alternative: the journey, its start, end, photos and track.
  EXPECT_EQ(All(facts, "description"),
            (std::vector<Fact>{{"Map of the journey: Journey from 2009/05/12 14:00:00 to "
                                "2009/05/12 14:00:55. Start of the journey at 47.00000, 8.00000. "
                                "End of the journey at 47.01800, 8.01500. 2 photos. Track of 3.14 "
                                "km shown. Press Home to show the whole journey."}}));
  // The page opens at zoom 13, where the journey stands 153 pixels tall; the Home key fits it
  // into the map box (less a margin) at the closest zoom level that holds it: 14, 307 pixels.
  const auto whole = All(facts, "whole");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].at(0), "4");
  EXPECT_EQ(whole[0].at(1), "4");
  EXPECT_GT(std::stoi(whole[0].at(3)), 250) << whole[0].at(3);
  EXPECT_LE(std::stoi(whole[0].at(3)), 580);

  // A click on each marker opens its window with the page's HTML (as the browser serialises it).
  const std::string photo = FileUrl(folder) + "/TempPhoto/";
  std::vector<std::string> windows;
  for (const auto& w : All(facts, "window")) windows.push_back(w.at(2));
  EXPECT_EQ(windows,
            (std::vector<std::string>{
                "Start <br>DateTime: 2009/05/12 14:00:00<br>Longitude: 8<br>Latitude:  47",
                "Photo <br><img src=\"" + photo +
                    "3.jpg\" height=\"240\" width=\"320\"><br>DateTime: 2009/05/12 "
                    "14:00:10<br>Longitude: 8.006<br>Latitude:  47",
                // Record 7 names the same photo: it shows record 3's copy.
                "Photo <br><img src=\"" + photo +
                    "3.jpg\" height=\"240\" width=\"320\"><br>DateTime: 2009/05/12 "
                    "14:00:30<br>Longitude: 8.015<br>Latitude:  47.003",
                "End <br>DateTime: 2009/05/12 14:00:55<br>Longitude: 8.015<br>Latitude:  47.018"}));
  EXPECT_EQ(All(facts, "image"), (std::vector<Fact>{{"1", "1"}, {"2", "1"}}));
  // Closing a window runs the page's 'infowindowclose' listener.
  EXPECT_EQ(All(facts, "closed"), (std::vector<Fact>(4, Fact{"false"})));

  // One blue line: the track's 12 points simplified to its start, its corner and its end,
  // painted on the track canvas.
  EXPECT_EQ(All(facts, "path"), (std::vector<Fact>{{"#0000ff", "6", "0.6"}}));
  ASSERT_EQ(All(facts, "trackpixels").size(), 1u);
  EXPECT_GT(std::stoi(All(facts, "trackpixels")[0].at(0)), 500);
  const auto poly = All(facts, "polyline");
  ASSERT_EQ(poly.size(), 1u);
  EXPECT_EQ(poly[0].at(0), "3");
  const double ends[] = {47, 8, 47.018, 8.015};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::stod(poly[0].at(i + 1)), ends[i], 1e-6);

  EXPECT_GT(fs::file_size(artifacts + "/page.png"), 1000u);
  EXPECT_GT(fs::file_size(artifacts + "/window.png"), 1000u);
}

TEST(MapBrowserTest, PageWithoutTrackFileShowsItsMarkers) {
  const std::string artifacts = ScratchFolder("browser no track");
  const std::string folder = artifacts + "/page";
  fs::create_directories(folder);
  TdmGeolark dm;
  test::LoadNavText(dm,
                    "2009/05/12 14:00:00,70.6,W,33.8,S,400,5,1,1,,,\r\n"
                    "2009/05/12 14:00:05,70.61,W,33.81,S,400,5,1,1,,,\r\n");
  test::RecordingHost host(folder, 640, 480);
  dm.MakeGoogleMap(host);

  const auto facts = Probe(MapURL(folder), artifacts);
  // Only the missing track file fails to load.
  const auto errors = All(facts, "error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].at(0).find("gmap.gpx"), std::string::npos) << errors[0].at(0);
  EXPECT_EQ(All(facts, "marker").size(), 2u);
  EXPECT_TRUE(All(facts, "path").empty());
  EXPECT_EQ(All(facts, "mapbox"), (std::vector<Fact>{{"620", "460"}}));
  const auto windows = All(facts, "window");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].at(2),
            "Start <br>DateTime: 2009/05/12 14:00:00<br>Longitude: -70.6<br>Latitude:  -33.8");
}

}  // namespace
}  // namespace geolark
