// The map page writer and the map page pass over the view.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>

#include "MapTestSupport.h"
#include "map/MakeGoogleMap.h"
#include "map/MapLayer.h"
#include "map/TempPhoto.h"
#include "map/class_MAP.h"
#include "photo/RawPhoto.h"
#include "support/FileSizeLimit.h"

namespace geolark {
namespace {

namespace fs = std::filesystem;
using test::ChartPoint;
using test::LoadNavText;
using test::Names;
using test::PageLines;
using test::ReadWhole;
using test::RecordingHost;
using test::ScratchFolder;

TEST(UrlEncodeTest, EncodesByteByByte) {
  // Each case is (text, plus flag, expected). Letters, digits, '.', ':' and '/' pass unchanged, a
  // backslash becomes '/', '-' and '_' are encoded too, and every other byte becomes % and two
  // upper-case hex digits.
  const std::tuple<std::string, bool, std::string> cases[] = {
      {"", false, ""},
      {"AZaz09.:", false, "AZaz09.:"},
      {R"(C:\Program Files\My-Track_1)", false, "C:/Program%20Files/My%2DTrack%5F1"},
      {"a b", true, "a+b"},
      {"a b", false, "a%20b"},
      {"/home/ann/TempPhoto/12.jpg", false, "/home/ann/TempPhoto/12.jpg"},
      {"~%&'\"<>#?=+,;", false, "%7E%25%26%27%22%3C%3E%23%3F%3D%2B%2C%3B"},
      {std::string("\x01\x1f\x7f\x80\xff", 5), false, "%01%1F%7F%80%FF"},
      {"\xC3\xA9t\xC3\xA9", false, "%C3%A9t%C3%A9"},  // UTF-8 bytes one by one
  };
  // The free function and TGMap's static must agree on every case.
  for (const auto& [text, plus, expected] : cases) {
    EXPECT_EQ(UrlEncode(text, plus), expected) << text;
    EXPECT_EQ(TGMap::UrlEncode(text, plus), expected) << text;
  }
}

TEST(UrlEncodeTest, FormsFileUrlsOfAbsolutePaths) {
  EXPECT_EQ(MapURL("/home/ann/My Logger"), "file:///home/ann/My%20Logger/gmap.html");
  // A trailing slash on the folder is not doubled.
  EXPECT_EQ(MapURL("/home/ann/logs/"), "file:///home/ann/logs/gmap.html");
  EXPECT_EQ(FileUrl("/home/ann/My-Track_1/TempPhoto/12.jpg"),
            "file:///home/ann/My%2DTrack%5F1/TempPhoto/12.jpg");
}

// Three records: a plain start, a photo record in the southern and western hemispheres, an end.
std::string ThreeRecordLog(const std::string& photoFolder) {
  // Record 2 lies west and south, so its page coordinates are negative, and its photo name has a
  // blank. Record 3 has a negative altitude and no speed.
  return "2009/05/12 14:03:07,121.5634,E,25.0339,N,12,12.5,1,3,,,\r\n"
         "2009/05/12 14:03:12,70.6,W,33.8,S,13,13.5,1,3," +
         photoFolder +
         ",a b.jpg,\r\n"
         "2009/05/12 14:03:17,121.5642,E,25.0345,N,-2,,1,3,,,\r\n";
}

TEST(MakeGoogleMapTest, WritesThePageLineByLine) {
  const std::string folder = ScratchFolder("page golden-1");
  const std::string photos = ScratchFolder("page golden-1 photos");
  fs::copy_file(test::PhotoFixture(), photos + "/a b.jpg");
  TdmGeolark dm;
  // MapsBase replaces the host in the script address and in every icon address of the page.
  dm.Settings.MapsBase = "http://maps.example.test";
  test::CountingDisplay display;
  // The counting display records how often the display is turned off and on during the pass.
  dm.CDSGeolark.SetDisplay(&display);
  LoadNavText(dm, ThreeRecordLog(photos));
  // The host is 439 x 207, so the map div comes out as 419 x 187.
  RecordingHost host(folder, 439, 207);

  dm.MakeGoogleMap(host);

  const std::string src = UrlEncode(folder.substr(1), false) + "/TempPhoto/2.jpg";
  // The complete page, line by line; the blank in "a b.jpg" never appears because the copy is
  // named for its record.
  const std::vector<std::string> expected = {
      // head and start marker
      R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">)",
      R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:v="urn:schemas-microsoft-com:vml">)",
      "<head>",
      R"(<meta http-equiv="content-type" content="text/html ; charset=utf-8"/>)",
      "<title>Google Maps</title>",
      R"(<style type="text/css">)",
      R"(v\:* {behavior:url(#default#VML);})",
      "</style>",
      R"(<script src="http://maps.example.test/maps?file=api&amp;v=2&amp;" type="text/javascript"></script>)",
      R"(<script src="PolylineEncoder.js" type="text/javascript"></script>)",
      R"(<script type="text/javascript">)",
      "function load()",
      "{",
      "var fitBound = new GLatLngBounds(new GLatLng(25.0339,121.5634), new "
      "GLatLng(25.0339,121.5634));",
      "var mapTypes;",
      "var fitZoom = 14;",
      "var mapZoom = 14;",
      "var mapBounds = null;",
      "",
      R"(var map = new GMap2(document.getElementById("map"));)",
      "map.addControl(new GLargeMapControl());",
      "map.addControl(new GMapTypeControl());",
      "map.addControl(new GScaleControl());",
      "map.addControl(new GOverviewMapControl());",
      "mapTypes = map.getMapTypes();",
      "mapZoom = map.getBoundsZoomLevel(fitBound);",
      "fitZoom = mapZoom;",
      "map.setCenter(new GLatLng(25.0339,121.5634), 13);",
      "mapBounds = map.getBounds();",
      "map.enableDoubleClickZoom();",
      "map.enableContinuousZoom();",
      "map.enableScrollWheelZoom();",
      "GEvent.addListener(map, 'infowindowclose', function () { bullonOn = false; curPOIID = 0; "
      "});",
      "",
      "var PhotoIcon = new GIcon();",
      R"(PhotoIcon.image = "http://maps.example.test/mapfiles/kml/shapes/camera_maps.png";)",
      R"(PhotoIcon.shadow = "http://maps.example.test/mapfiles/kml/shapes/camera_maps.shadow.png";)",
      "PhotoIcon.shadowSize = new GSize(22, 20);",
      "PhotoIcon.iconAnchor = new GPoint(6, 20);",
      "PhotoIcon.infoWindowAnchor = new GPoint(5, 1);",
      "var StartIcon = new GIcon();",
      R"(StartIcon.image = "http://maps.example.test/mapfiles/kml/pushpin/blue-pushpin_maps.png";)",
      R"(StartIcon.shadow = "http://maps.example.test/mapfiles/kml/pushpin/blue-pushpin_maps.shadow.png";)",
      "StartIcon.shadowSize = new GSize(22, 20);",
      "StartIcon.iconAnchor = new GPoint(6, 20);",
      "StartIcon.infoWindowAnchor = new GPoint(5, 1);",
      "var point = new GPoint(121.5634,25.0339);",
      "var marker1 = new GMarker(point,StartIcon);",
      "var html1 ='Start <br>DateTime: 2009/05/12 14:03:07<br>Longitude: 121.5634<br>Latitude:  "
      "25.0339';",
      R"(GEvent.addListener(marker1, "click", function() {)",
      "marker1.openInfoWindowHtml(html1);",
      "});",
      "map.addOverlay(marker1);",
      "",
      // the photo marker of record 2
      "var PhotoIcon2= new GIcon(PhotoIcon);",
      "",
      "var point = new GPoint(-70.6,-33.8);",
      "var marker2 = new GMarker(point,PhotoIcon2);",
      "var html2='Photo <br><img src=\"file:///" + src +
          "\" height=240 width=320><br>DateTime: 2009/05/12 14:03:12<br>Longitude: "
          "-70.6<br>Latitude:  -33.8';",
      R"(GEvent.addListener(marker2, "click", function() {)",
      "marker2.openInfoWindowHtml(html2);",
      "});",
      "map.addOverlay(marker2);",
      "",
      // end marker, track script and body
      "var point = new GPoint(121.5642,25.0345);",
      "var marker3 = new GMarker(point, StartIcon);",
      "var html3='End <br>DateTime: 2009/05/12 14:03:17<br>Longitude: 121.5642<br>Latitude:  "
      "25.0345';",
      R"(GEvent.addListener(marker3, "click", function() {)",
      "marker3.openInfoWindowHtml(html3);",
      "});",
      "map.addOverlay(marker3);",
      "",
      "var polylineEncoder = new PolylineEncoder();",
      "var request = GXmlHttp.create();",
      R"(request.open("GET", "gmap.gpx", true);)",
      "request.onreadystatechange = function()",
      "{",
      "if(request.readyState == 4)",
      "{",
      "xmlDoc = GXml.parse(request.responseText);",
      R"(var trks = xmlDoc.documentElement.getElementsByTagName("trk");)",
      "for (i = 0; i<trks.length; i++)",
      "{",
      R"(var trkPoints = trks[i].getElementsByTagName("trkpt");)",
      "var points = new Array(0);",
      "for (j = 0; j<trkPoints.length; j++)",
      "{",
      R"(points[j] = new GLatLng(parseFloat(trkPoints[j].getAttribute("lat")),)",
      R"(parseFloat(trkPoints[j].getAttribute("lon")));)",
      "}",
      "// Encode!",
      R"(polyline = polylineEncoder.dpEncodeToGPolyline(points,"#0000ff",6,0.6);)",
      "map.addOverlay(polyline);",
      "}",
      "}",
      "}",
      "request.send(null);",
      "",
      "}",
      "</script>",
      "</head>",
      R"~(<body onload="load()" onunload="GUnload()">)~",
      R"(<div id="map" style="width: 419px; height: 187px"></div>)",
      "</body>",
      "</html>",
  };
  const auto lines = PageLines(folder);
  // The line count is compared first, so the loop below cannot read past either vector.
  ASSERT_EQ(lines.size(), expected.size());
  // Each mismatch reports its 1-based line number.
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

  // The photo is copied under its record number; the current record is the view's last.
  EXPECT_EQ(test::PhotoNames(folder + "/TempPhoto"), (std::set<std::string>{"2.jpg"}));
  EXPECT_EQ(ReadWhole(folder + "/TempPhoto/2.jpg"), ReadWhole(test::PhotoFixture()));
  // After the pass, the current record is the view's last one, number 3.
  EXPECT_EQ(dm.CDSGeolark.RecNo(), 3u);
  // Charts: one point per record, speed rounded half to even, a null speed as 0.
  const DateTime t0 = EncodeDateTime(2009, 5, 12, 14, 3, 7);
  // Chart points are (time, speed, altitude): 12.5 rounds to 12 and 13.5 to 14 (half to even), the
  // empty speed becomes 0, and the altitude -2 is kept.
  EXPECT_EQ(host.points,
            (std::vector<ChartPoint>{{t0, 12, 12}, {t0 + 5, 14, 13}, {t0 + 10, 0, -2}}));
  EXPECT_EQ(host.begins, 1);
  EXPECT_EQ(host.ends, 1);
  // The gauge has a maximum of 3 and takes 3 steps, one per record.
  EXPECT_EQ(host.gaugeMax, 3u);
  EXPECT_EQ(host.gaugeSteps, 3u);
  // The display is turned on as often as it was turned off, and at least once.
  EXPECT_EQ(display.disabled, display.enabled);
  EXPECT_GE(display.disabled, 1);
  // The page names PolylineEncoder.js beside it.
  EXPECT_EQ(ReadWhole(folder + "/PolylineEncoder.js"),
            ReadWhole(BundledLayerFolder() + "/PolylineEncoder.js"));
  EXPECT_FALSE(ReadWhole(folder + "/PolylineEncoder.js").empty());
}

// The lines of the page that declare or use a variable name (e.g. "marker1").
std::vector<std::string> LinesWith(const std::vector<std::string>& lines, const std::string& word) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.find(word) != std::string::npos) out.push_back(l);
  }
  return out;
}

// A single record is both start and end, so the start and end blocks both declare marker1 and
// html1.
TEST(MakeGoogleMapTest, OneRecordViewEndsWithMarkerOneAtTheStart) {
  const std::string folder = ScratchFolder("one record");
  TdmGeolark dm;
  LoadNavText(dm, "2009/05/12 14:03:07,8.5,E,47.25,N,400,3,2,1,,,\r\n");
  RecordingHost host(folder);
  dm.MakeGoogleMap(host);
  const auto lines = PageLines(folder);
  // The end block writes "point, StartIcon" with a blank, which tells its line apart from the
  // start's.
  EXPECT_EQ(LinesWith(lines, "GMarker("),
            (std::vector<std::string>{"var marker1 = new GMarker(point,StartIcon);",
                                      "var marker1 = new GMarker(point, StartIcon);"}));
  EXPECT_EQ(LinesWith(lines, "new GPoint(8.5"),
            (std::vector<std::string>{"var point = new GPoint(8.5,47.25);",
                                      "var point = new GPoint(8.5,47.25);"}));
  EXPECT_EQ(LinesWith(lines, "var html1"),
            (std::vector<std::string>{"var html1 ='Start <br>DateTime: 2009/05/12 "
                                      "14:03:07<br>Longitude: 8.5<br>Latitude:  47.25';",
                                      "var html1='End <br>DateTime: 2009/05/12 "
                                      "14:03:07<br>Longitude: 8.5<br>Latitude:  47.25';"}));
  EXPECT_EQ(lines.back(), "</html>");
  // The default host size gives a 780 x 580 map box.
  EXPECT_EQ(LinesWith(lines, R"(<div id="map")").at(0),
            R"(<div id="map" style="width: 780px; height: 580px"></div>)");
}

TEST(MakeGoogleMapTest, PhotoRecordsByTheLengthOfPathAndFileName) {
  const std::string folder = ScratchFolder("photo rule");
  const std::string photos = ScratchFolder("photo rule photos");
  fs::copy_file(test::PhotoFixture(), photos + "/p.jpg");
  fs::copy_file(test::PhotoFixture(), photos + "/p2.jpg");
  // 1: photo on the first record; 2: no texts; 3: "/a.j" (4 characters); 4: "C:/a.j"
  // (6 characters, no such file); 5: another photo; 6: the end.
  TdmGeolark dm;
  // Record 3's path and file name are too short to count as a photo; record 4's are long enough
  // even though no such file exists.
  LoadNavText(dm, "2009/05/12 14:00:01,8.1,E,47.1,N,1,1,1,1," + photos +
                      ",p.jpg,\r\n"
                      "2009/05/12 14:00:02,8.2,E,47.2,N,1,1,1,1,,,\r\n"
                      "2009/05/12 14:00:03,8.3,E,47.3,N,1,1,1,1,,a.j,\r\n"
                      "2009/05/12 14:00:04,8.4,E,47.4,N,1,1,1,1,C:,a.j,\r\n"
                      "2009/05/12 14:00:05,8.5,E,47.5,N,1,1,1,1," +
                      photos +
                      ",p2.jpg,\r\n"
                      "2009/05/12 14:00:06,8.6,E,47.6,N,1,1,1,1,,,\r\n");
  RecordingHost host(folder);
  dm.MakeGoogleMap(host);
  const auto lines = PageLines(folder);
  // Photo markers exist only for records 1, 4 and 5.
  EXPECT_EQ(LinesWith(lines, "GIcon(PhotoIcon)"),
            (std::vector<std::string>{"var PhotoIcon1= new GIcon(PhotoIcon);",
                                      "var PhotoIcon4= new GIcon(PhotoIcon);",
                                      "var PhotoIcon5= new GIcon(PhotoIcon);"}));
  // The photo block of record 1 follows the start block, which uses the same names.
  const auto start = std::find(lines.begin(), lines.end(), "map.addOverlay(marker1);");
  ASSERT_NE(start, lines.end());
  EXPECT_EQ(*(start + 1), "");
  EXPECT_EQ(*(start + 2), "var PhotoIcon1= new GIcon(PhotoIcon);");
  // Four lines after PhotoIcon1, marker1 is redeclared with the photo icon.
  EXPECT_EQ(*(start + 5), "var marker1 = new GMarker(point,PhotoIcon1);");
  // Record 4's photo cannot be copied: its marker stays, its copy is missing.
  EXPECT_EQ(test::PhotoNames(folder + "/TempPhoto"), (std::set<std::string>{"1.jpg", "5.jpg"}));
  EXPECT_EQ(LinesWith(lines, "marker4.openInfoWindowHtml(html4);").size(), 1u);
  // The end marker is record 6 and uses the start icon.
  EXPECT_EQ(LinesWith(lines, "var marker6 = new GMarker(point, StartIcon);").size(), 1u);
}

// A raw photo's copy is its largest embedded JPEG preview; one without a JPEG preview has its
// marker and no copy; the raw files stay as they were.
TEST(MakeGoogleMapTest, RawPhotosAreShownByTheirPreview) {
  const std::string folder = ScratchFolder("raw photos");
  const std::string photos = ScratchFolder("raw photos photos");
  // Sample raw files from the photo tests, copied with upper-case extensions.
  const std::string raw = GEOLARK_TEST_DATA "/../photo/data/raw/";
  fs::copy_file(raw + "FujiFilm.raf", photos + "/F.RAF");
  fs::copy_file(raw + "Nikon.nef", photos + "/N.NEF");
  TdmGeolark dm;
  LoadNavText(dm, "2009/05/12 14:00:01,8.1,E,47.1,N,1,1,1,1," + photos +
                      ",F.RAF,\r\n"
                      "2009/05/12 14:00:02,8.2,E,47.2,N,1,1,1,1," +
                      photos + ",N.NEF,\r\n");
  RecordingHost host(folder);
  dm.MakeGoogleMap(host);
  // Only the RAF file yields a copy; the NEF record gets a marker and no copy.
  EXPECT_EQ(test::PhotoNames(folder + "/TempPhoto"), (std::set<std::string>{"1.jpg"}));
  EXPECT_EQ(ReadWhole(folder + "/TempPhoto/1.jpg"), RawJpegPreview(photos + "/F.RAF"));
  // The copy begins with FF D8, the JPEG start-of-image marker.
  EXPECT_EQ(ReadWhole(folder + "/TempPhoto/1.jpg").substr(0, 2), "\xFF\xD8");
  // Both raw records keep their photo markers.
  EXPECT_EQ(LinesWith(PageLines(folder), "GIcon(PhotoIcon)").size(), 2u);
  // The source raw file is read and left byte for byte as it was.
  EXPECT_EQ(ReadWhole(photos + "/F.RAF"), ReadWhole(raw + "FujiFilm.raf"));
}

TEST(MakeGoogleMapTest, RefillsTempPhotoAndKeepsWhatIsNotAnOrdinaryFile) {
  const std::string folder = ScratchFolder("refill");
  const std::string photos = ScratchFolder("refill photos");
  fs::copy_file(test::PhotoFixture(), photos + "/p.jpg");
  fs::copy_file(test::PhotoFixture(), photos + "/q.jpg");
  const std::string temp = folder + "/TempPhoto";
  // TempPhoto starts out holding stale photos, a hidden file, a subfolder and two symbolic links.
  fs::create_directories(temp + "/sub");
  for (const char* name : {"/old.jpg", "/3.jpg", "/.hidden", "/sub/keep.jpg"}) {
    std::ofstream(temp + name) << "old";
  }
  const std::string outside = folder + "/outside.jpg";
  std::ofstream(outside) << "precious";
  fs::create_symlink(outside, temp + "/link.jpg");
  // 7.jpg links to a file outside TempPhoto; record 7's copy must take its place.
  fs::create_symlink(outside, temp + "/7.jpg");  // a copy must replace the link, not the target

  std::string nav;
  for (int i = 1; i <= 8; ++i) {
    // Only records 3 and 7 carry photos, p.jpg and q.jpg.
    const bool photo = i == 3 || i == 7;
    nav += "2009/05/12 14:00:0" + std::to_string(i) + ",8." + std::to_string(i) +
           ",E,47,N,1,1,1,1," + (photo ? photos + (i == 3 ? ",p.jpg," : ",q.jpg,") : ",,") + "\r\n";
  }
  TdmGeolark dm;
  LoadNavText(dm, nav);
  RecordingHost host(folder);
  dm.MakeGoogleMap(host);

  // old.jpg is removed. The stale 3.jpg and the link 7.jpg are replaced by the copies, while
  // .hidden, sub, link.jpg and the index file stay.
  EXPECT_EQ(Names(temp), (std::set<std::string>{"3.jpg", "7.jpg", ".hidden", "sub", "link.jpg",
                                                TTempPhotoFolder::kIndexName}));
  EXPECT_EQ(ReadWhole(temp + "/3.jpg"), ReadWhole(test::PhotoFixture()));
  // The copy is now a regular file, and the link's target keeps "precious".
  EXPECT_FALSE(fs::is_symlink(temp + "/7.jpg"));
  EXPECT_EQ(ReadWhole(temp + "/7.jpg"), ReadWhole(test::PhotoFixture()));
  EXPECT_EQ(ReadWhole(outside), "precious");
  // Files inside the subfolder are not touched.
  EXPECT_EQ(ReadWhole(temp + "/sub/keep.jpg"), "old");
  const auto lines = PageLines(folder);
  // Exactly two photo markers, one each for records 3 and 7.
  EXPECT_EQ(LinesWith(lines, "= new GMarker(point,PhotoIcon").size(), 2u);
  EXPECT_EQ(LinesWith(lines, "var marker3 = new GMarker(point,PhotoIcon3);").size(), 1u);
  EXPECT_EQ(LinesWith(lines, "var marker7 = new GMarker(point,PhotoIcon7);").size(), 1u);
}

TEST(MakeGoogleMapTest, TempPhotoIsNeverFollowedAndOnlyBareJpegNamesAreCopied) {
  const std::string folder = ScratchFolder("hostile");
  const std::string other = ScratchFolder("hostile other");
  const std::string photos = ScratchFolder("hostile photos");
  fs::copy_file(test::PhotoFixture(), photos + "/p.jpg");
  fs::copy_file(test::PhotoFixture(), other + "/theirs.jpg");
  std::ofstream(other + "/id_rsa") << "KEY";
  std::ofstream(photos + "/text.jpg") << "not a photo";
  // A named pipe with a .jpg name; the test stops if it cannot be made.
  ASSERT_EQ(::mkfifo((photos + "/fifo.jpg").c_str(), 0600), 0);
  // TempPhoto is a link to another folder: the files there are not ours to remove.
  fs::create_directory_symlink(other, folder + "/TempPhoto");

  // p.jpg is a real photo; the others are a name with "../", a text file called .jpg and the pipe.
  const std::string names[] = {"p.jpg", "../hostile other/theirs.jpg", "text.jpg", "fifo.jpg"};
  std::string nav;
  for (int i = 0; i < 4; ++i) {
    nav += "2009/05/12 14:00:0" + std::to_string(i + 1) + ",8.1,E,47,N,1,1,1,1," + photos + "," +
           names[i] + ",\r\n";
  }
  // The fifth record names a file in the other folder that is not a JPEG.
  nav += "2009/05/12 14:00:05,8.1,E,47,N,1,1,1,1," + other + ",id_rsa,\r\n";
  TdmGeolark dm;
  LoadNavText(dm, nav);
  RecordingHost host(folder);
  dm.MakeGoogleMap(host);

  // The other folder keeps exactly its two files, and the key file keeps its content.
  EXPECT_EQ(Names(other), (std::set<std::string>{"theirs.jpg", "id_rsa"}));
  EXPECT_EQ(ReadWhole(other + "/id_rsa"), "KEY");
  // The link in TempPhoto's place is replaced by a real folder.
  EXPECT_FALSE(fs::is_symlink(folder + "/TempPhoto"));
  // Only record 1's real JPEG is copied.
  EXPECT_EQ(test::PhotoNames(folder + "/TempPhoto"), (std::set<std::string>{"1.jpg"}));
  EXPECT_EQ(ReadWhole(folder + "/TempPhoto/1.jpg"), ReadWhole(test::PhotoFixture()));
  // Every photo record keeps its marker, copied or not.
  EXPECT_EQ(LinesWith(PageLines(folder), "= new GMarker(point,PhotoIcon").size(), 5u);
}

// lstat looks at a link itself, not its target; 0 stands for a missing path. A changed inode shows
// that the file was made anew.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The photo addresses of the page's photo markers, by marker number.
std::map<std::string, std::string> PhotoAddresses(const std::vector<std::string>& lines) {
  // Keyed by marker number, each value is the photo file that the marker's html shows.
  std::map<std::string, std::string> out;
  for (const auto& l : LinesWith(lines, "='Photo <br><img src=")) {
    const std::size_t src = l.find("src=\"") + 5;
    const std::size_t slash = l.rfind('/', l.find('"', src));
    out[l.substr(8, l.find('=') - 8)] = l.substr(slash + 1, l.find('"', src) - slash - 1);
  }
  return out;
}

TEST(MakeGoogleMapTest, TempPhotoHoldsOneCopyPerPhotoKeptWhileNeitherChanges) {
  const std::string folder = ScratchFolder("copy once");
  const std::string photos = ScratchFolder("copy once photos");
  const std::string temp = folder + "/TempPhoto";
  fs::copy_file(test::PhotoFixture(), photos + "/p.jpg");
  fs::copy_file(test::PhotoFixture(), photos + "/q.jpg");
  // The extra byte makes q.jpg a different photo from p.jpg.
  std::ofstream(photos + "/q.jpg", std::ios::app) << "q";  // another photo
  // 300 records name p.jpg (the first on record 2), record 150 names q.jpg.
  auto log = [&](int firstPhoto) {
    // 301 records: from firstPhoto on they name p.jpg, except record 150, which names q.jpg.
    std::string nav;
    for (int i = 1; i <= 301; ++i) {
      const std::string name = i == 150 ? "q.jpg" : i >= firstPhoto ? "p.jpg" : "";
      char time[32];
      // The time is built from i, so i = 150 gives 10:02:30.
      std::snprintf(time, sizeof time, "2009/05/12 %02d:%02d:%02d", 10 + i / 3600, i / 60 % 60,
                    i % 60);
      nav += std::string(time) + ",8.1,E,47,N,1,1,1,1," + (name.empty() ? "" : photos) + "," +
             name + ",\r\n";
    }
    return nav;
  };
  TdmGeolark dm;
  LoadNavText(dm, log(2));
  RecordingHost host(folder);
  dm.MakeGoogleMap(host);
  EXPECT_EQ(test::PhotoNames(temp), (std::set<std::string>{"2.jpg", "150.jpg"}));
  EXPECT_EQ(ReadWhole(temp + "/2.jpg"), ReadWhole(photos + "/p.jpg"));
  EXPECT_EQ(ReadWhole(temp + "/150.jpg"), ReadWhole(photos + "/q.jpg"));
  // Every photo record keeps its marker; all of p.jpg's show the one copy.
  const auto addresses = PhotoAddresses(PageLines(folder));
  // Records 2 to 301 are 300 photo records: 299 name p.jpg and one names q.jpg.
  ASSERT_EQ(addresses.size(), 300u);
  for (const auto& [marker, file] : addresses) {
    // Every p.jpg marker points to the copy made for its first record, 2.jpg.
    EXPECT_EQ(file, marker == "150" ? "150.jpg" : "2.jpg") << marker;
  }

  // The next page finds both copies unchanged: nothing is copied.
  const ino_t p1 = InodeOf(temp + "/2.jpg"), q1 = InodeOf(temp + "/150.jpg");
  dm.MakeGoogleMap(host);
  // Unchanged inodes show that neither copy was written again.
  EXPECT_EQ(InodeOf(temp + "/2.jpg"), p1);
  EXPECT_EQ(InodeOf(temp + "/150.jpg"), q1);

  // A changed photo, and a copy changed behind our back, are copied again.
  std::ofstream(photos + "/p.jpg", std::ios::app) << "edited";
  std::ofstream(temp + "/150.jpg", std::ios::trunc) << "not the photo";
  dm.MakeGoogleMap(host);
  EXPECT_EQ(ReadWhole(temp + "/2.jpg"), ReadWhole(photos + "/p.jpg"));
  EXPECT_EQ(ReadWhole(temp + "/150.jpg"), ReadWhole(photos + "/q.jpg"));

  // Another view whose first record naming p.jpg is record 5: the copy is renamed, not made
  // again; a copy no record uses goes.
  const ino_t p2 = InodeOf(temp + "/2.jpg");
  // A second log whose p.jpg records start at record 5 goes into the same folder.
  TdmGeolark other;
  LoadNavText(other, log(5));
  other.MakeGoogleMap(host);
  EXPECT_EQ(test::PhotoNames(temp), (std::set<std::string>{"5.jpg", "150.jpg"}));
  // The new 5.jpg has 2.jpg's old inode, so it was renamed, and 2.jpg is gone.
  EXPECT_EQ(InodeOf(temp + "/5.jpg"), p2);

  // A photo that is gone leaves no picture under its name (not the picture of another photo).
  fs::remove(photos + "/q.jpg");
  // The file .geolark-photos is replaced with a line that cannot be read as a record.
  std::ofstream(temp + "/.geolark-photos", std::ios::trunc) << "garbage\tline\n";
  other.MakeGoogleMap(host);
  // The removed q.jpg leaves no 150.jpg, and 5.jpg still holds p.jpg's bytes.
  EXPECT_EQ(test::PhotoNames(temp), (std::set<std::string>{"5.jpg"}));
  EXPECT_EQ(ReadWhole(temp + "/5.jpg"), ReadWhole(photos + "/p.jpg"));
}

TEST(MakeGoogleMapTest, PolylineEncoderIsAlwaysTheInstalledOne) {
  const std::string installed = ReadWhole(BundledLayerFolder() + "/PolylineEncoder.js");
  ASSERT_FALSE(installed.empty());
  // Both a planted copy and a planted link must be replaced by the installed script.
  for (const bool asLink : {false, true}) {
    const std::string folder = ScratchFolder(asLink ? "planted link" : "planted file");
    const std::string elsewhere = folder + "/elsewhere.js";
    std::ofstream(elsewhere) << "fetch('file:///etc/passwd')";
    if (asLink) {
      fs::create_symlink(elsewhere, folder + "/PolylineEncoder.js");
    } else {
      fs::copy_file(elsewhere, folder + "/PolylineEncoder.js");
    }
    TdmGeolark dm;
    LoadNavText(dm, "2009/05/12 14:03:07,8.5,E,47.25,N,400,3,2,1,,,\r\n");
    RecordingHost host(folder);
    dm.MakeGoogleMap(host);
    // The link is replaced by a regular file and not written through, so elsewhere.js keeps its
    // text.
    EXPECT_FALSE(fs::is_symlink(folder + "/PolylineEncoder.js"));
    EXPECT_EQ(ReadWhole(folder + "/PolylineEncoder.js"), installed);
    EXPECT_EQ(ReadWhole(elsewhere), "fetch('file:///etc/passwd')");
  }
}

TEST(MapsBaseTest, EscapedForThePageOrRefused) {
  // Kept values lose their trailing slashes (both in the fifth case), keep the case of their
  // scheme and port, and have quotes, angle brackets, blanks, &, backslashes, newlines and bytes
  // above 0x7F turned into %XX.
  const std::pair<std::string, std::string> kept[] = {
      {"http://maps.example.test/", "http://maps.example.test"},
      {"HTTPS://maps.example.test:8080/base?x=1", "HTTPS://maps.example.test:8080/base?x=1"},
      {"file:///opt/geolark/maplayer", "file:///opt/geolark/maplayer"},
      {R"(http://x.test/a"b<c>'d e&f\g)", "http://x.test/a%22b%3Cc%3E%27d%20e%26f%5Cg"},
      {"http://x.test/\");alert(1);//", "http://x.test/%22);alert(1);"},
      {"http://x.test/</script>\n\xC3\xA9", "http://x.test/%3C/script%3E%0A%C3%A9"},
  };
  for (const auto& [value, expected] : kept) {
    TSettings settings;
    settings.MapsBase = value;
    EXPECT_EQ(EffectiveMapsBase(settings), expected) << value;
  }
  // Refused: no scheme, schemes other than http, https and file, no host, and text that is not an
  // address.
  for (const char* value : {"maps.example.test", "javascript:alert(1)", "http://", "http:///x",
                            "ftp://maps.example.test", "\" onload=\"x", "file://"}) {
    TSettings settings;
    settings.MapsBase = value;
    EXPECT_THROW(EffectiveMapsBase(settings), GeolarkError) << value;
  }

  // A refused MapsBase ends the pass before anything is written.
  const std::string folder = ScratchFolder("refused base");
  TdmGeolark dm;
  dm.Settings.MapsBase = "\"><script>alert(1)</script>";
  LoadNavText(dm, "2009/05/12 14:03:07,8.5,E,47.25,N,400,3,2,1,,,\r\n");
  RecordingHost host(folder);
  try {
    dm.MakeGoogleMap(host);
    FAIL() << "no error";
  } catch (const GeolarkError& e) {
    // The message names the setting, MapsBase.
    EXPECT_NE(std::string(e.what()).find("MapsBase"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Names(folder).empty());
  EXPECT_EQ(host.begins, 0);
}

TEST(MakeGoogleMapTest, PageThatCannotBeWrittenLeavesTheOldPageAndReleasesEverything) {
  const std::string folder = ScratchFolder("unwritable");
  std::ofstream(folder + "/gmap.html") << "the page shown before";
  TdmGeolark dm;
  test::CountingDisplay display;
  dm.CDSGeolark.SetDisplay(&display);
  LoadNavText(dm, ThreeRecordLog("/nowhere"));
  RecordingHost host(folder);
  try {
    // The limit applies only inside this block and caps file writes at 100 bytes, so the page is
    // cut short.
    const test::FileSizeLimit full(100);  // the page cannot be written to its end
    dm.MakeGoogleMap(host);
    FAIL() << "no error";
  } catch (const GeolarkError& e) {
    // The error names the page it could not write.
    EXPECT_NE(std::string(e.what()).find(folder + "/gmap.html"), std::string::npos) << e.what();
  }
  // The page already in the folder keeps its content.
  EXPECT_EQ(ReadWhole(folder + "/gmap.html"), "the page shown before");
  // The host's work is ended even though the pass failed, and the display is turned back on.
  EXPECT_EQ(host.ends, 1);
  EXPECT_EQ(display.disabled, display.enabled);
}

TEST(MakeGoogleMapTest, EmptyViewWritesNothing) {
  const std::string folder = ScratchFolder("empty view");
  TdmGeolark dm;
  LoadNavText(dm, "2009/05/12 14:03:07,8.5,E,47.25,N,400,3,2,1,,,\r\n");
  // After this selection the view holds no record, so the pass returns before writing anything or
  // starting the host.
  dm.SelectPointsOfInterest();
  RecordingHost host(folder);
  dm.MakeGoogleMap(host);
  EXPECT_TRUE(Names(folder).empty());
  EXPECT_EQ(host.begins, 0);
}

TEST(MakeGoogleMapTest, DefaultMapsBaseIsTheInstalledLayer) {
  const std::string layer = BundledLayerFolder();
  ASSERT_FALSE(layer.empty());
  // Every file the page or the track layer names must exist in the installed layer folder.
  for (const char* file :
       {"/maps", "/PolylineEncoder.js", "/leaflet/leaflet.css",
        "/mapfiles/kml/shapes/camera_maps.png", "/mapfiles/kml/shapes/camera_maps.shadow.png",
        "/mapfiles/kml/pushpin/blue-pushpin_maps.png",
        "/mapfiles/kml/pushpin/blue-pushpin_maps.shadow.png"}) {
    EXPECT_TRUE(fs::is_regular_file(layer + file)) << layer + file;
  }
  TSettings settings;
  // With no MapsBase set, the base is the file URL of the installed layer; a set base loses its
  // trailing slash.
  EXPECT_EQ(EffectiveMapsBase(settings), FileUrl(layer));
  settings.MapsBase = "http://maps.example.test/";
  EXPECT_EQ(EffectiveMapsBase(settings), "http://maps.example.test");
}

}  // namespace
}  // namespace geolark
