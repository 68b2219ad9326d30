// Tracks from other devices: GPX, KML, NMEA and TCX files read as log records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "store/DataModuleGeolark.h"
#include "store/TrackReader.h"

namespace geolark {
namespace {

std::string DataFile(const std::string& name) {
  return std::string(GEOLARK_TEST_DATA) + "/tracks/" + name;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

LogData Parse(std::string_view text, TLoadReport& report, int zone = 0,
              std::size_t chunk = std::size_t{1} << 20) {
  return ParseLogText(text, "t.gpx", zone, report, chunk);
}

LogData Load(const std::string& name, TLoadReport& report, int zone = 0) {
  return ReadLogFile(DataFile(name), zone, report);
}

// The record as a nav line without its line end: time, position, altitude, speed, mode, journey.
std::string Nav(const LogRecord& r) {
  std::string out;
  AppendNavLine(out, r, RecordTexts{});
  return out.substr(0, out.find(",,,\r\n"));
}

// The same without the speed (checked on its own where it matters).
std::string Fields(const LogRecord& r) {
  LogRecord copy = r;
  copy.SetNull(LogRecord::kSpeedNull, true);
  return Nav(copy);
}

std::string ErrorOf(std::string_view text) {
  TLoadReport report;
  try {
    Parse(text, report);
  } catch (const GeolarkError& e) {
    return e.what();
  }
  return "(loaded)";
}

const std::string kGpxHead =
    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";

TEST(TrackReader, ContentChoosesTheReader) {
  struct Case {
    const char* text;
    const char* format;
  } cases[] = {
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- x --><!DOCTYPE gpx><gpx/>", "GPX"},
      {"<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"/>", "GPX"},
      {"<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>", "KML"},
      {"<TrainingCenterDatabase/>", "TCX"},
      {"$GPRMC,120000,A,4807.038,N,01131.000,E,0,0,010120,,*00\r\n", "NMEA"},
      {"@Sonygps/ver1.0/wgs-84\r\n$GPGGA,120000,4807.038,N,01131.000,E,1,8,1,5,M,,M,,*00\r\n",
       "NMEA"},
      {"2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3,,,\r\n", nullptr},
      {"$100 for lunch, paid\r\n", nullptr},
  };
  for (const Case& c : cases) {
    const ITrackReader* reader = ReaderFor(c.text);
    if (c.format) {
      ASSERT_NE(reader, nullptr) << c.text;
      EXPECT_EQ(reader->Name(), c.format) << c.text;
    } else {
      EXPECT_EQ(reader, nullptr) << c.text;
    }
  }
  // An extension says nothing: a nav log named .gpx is a nav log.
  TLoadReport report;
  const LogData nav = Parse("2009/05/12 14:03:07,121.5634,E,25.0339,N,12,35.2,1,3\r\n", report);
  EXPECT_EQ(report.format, "nav");
  EXPECT_EQ(nav.records.size(), 1u);
  EXPECT_NE(ErrorOf("<html><body>no track</body></html>").find("XML document of the kind <html>"),
            std::string::npos);
}

TEST(TrackReader, XmlTimes) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: not a time
    bool dateOnly = false;
  } cases[] = {
      {"2009-05-12T14:03:07Z", "2009/05/12 14:03:07"},
      {" 2009-05-12T14:03:07.999Z\n", "2009/05/12 14:03:07"},  // parts of a second dropped
      {"2009-05-12T14:03:07", "2009/05/12 14:03:07"},          // no zone: universal
      {"2009-05-12T01:03:07+02:00", "2009/05/11 23:03:07"},
      {"2009-05-12T23:03:07-0130", "2009/05/13 00:33:07"},
      {"2009-05-12 14:03:07Z", "2009/05/12 14:03:07"},
      {"2009-05-12t14:03:07z", "2009/05/12 14:03:07"},
      {"2009-05-12T14:03Z", "2009/05/12 14:03:00"},
      {"2009-02-29T00:00:00Z", nullptr},
      {"2009-05-12T24:00:00Z", nullptr},
      {"2009-05-12T14:03:07 Z", nullptr},
      {"12/05/2009 14:03:07", nullptr},
      {"1899-12-31T00:00:00Z", nullptr},
      {"2009-05-12", nullptr},
      {"2009-05-12", "2009/05/12 00:00:00", true},
      {"2009-05", "2009/05/01 00:00:00", true},
      {"2009", "2009/01/01 00:00:00", true},
  };
  for (const Case& c : cases) {
    DateTime t = 0;
    const bool ok = ParseXmlDateTime(c.text, t, c.dateOnly);
    if (c.utc) {
      ASSERT_TRUE(ok) << c.text;
      EXPECT_EQ(FormatNavDateTime(t), c.utc) << c.text;
    } else {
      EXPECT_FALSE(ok) << c.text;
    }
  }
}

TEST(TrackReader, GpxFromADevice) {
  TLoadReport report;
  const LogData d = Load("device.gpx", report, 2);
  EXPECT_EQ(report.format, "GPX");
  ASSERT_EQ(d.records.size(), 6u);
  // Times shifted by the zone's hours; halves of a metre to the even metre; a journey for each
  // segment and after 25 minutes without a point; the waypoint with a time a point of interest.
  EXPECT_EQ(Nav(d.records[0]), "2015/06/20 10:02:00,8.541694,E,47.376887,N,408,,-1,0");
  const char* track[] = {
      "2015/06/20 10:00:00,8.541694,E,47.376887,N,408,,1,0",
      "2015/06/20 10:00:10,8.542,E,47.377,N,410,,1,0",
      "2015/06/20 10:00:20,8.5425,E,47.3775,N,-2,,1,0",
      "2015/06/20 10:05:00,70.6,W,33.8,S,,,1,1",
      "2015/06/20 10:30:00,70.6001,W,33.8001,S,,,1,2",
  };
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Fields(d.records[i + 1]), track[i]);
    EXPECT_EQ(d.records[i + 1].texts, 0u);
  }
  // No speed in the file (the extension's is not the point's): km/h from the neighbours, about
  // 26 m in 10 s; a journey's first point takes the step to the next one, a lone point has none.
  EXPECT_NEAR(d.records[1].speed, 9.45, 0.1);
  EXPECT_NEAR(d.records[2].speed, 9.45, 0.1);
  EXPECT_TRUE(d.records[4].IsNull(LogRecord::kSpeedNull));
  // The waypoint without a time is counted, not loaded.
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_NE(report.SkippedText().find("line 14: a waypoint without a time"), std::string::npos)
      << report.SkippedText();
}

TEST(TrackReader, GpxWithPrefixesZonesAndGpx10Speeds) {
  TLoadReport report;
  const LogData phone = Load("phone.gpx", report);
  ASSERT_EQ(phone.records.size(), 3u);
  EXPECT_EQ(Fields(phone.records[0]), "2021/03/28 00:59:59,0.1246,W,51.5007,N,11,,1,0");
  EXPECT_EQ(Fields(phone.records[1]), "2021/03/28 01:00:01,0.1247,W,51.5008,N,12,,1,0");
  EXPECT_EQ(Fields(phone.records[2]), "2021/03/28 01:00:05,0.1249,W,51.501,N,,,1,0");
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.firstSkip.English(), "line 9: a track point without a time");

  // GPX 1.0 speeds are metres per second; the route's point has no time.
  const LogData legacy = Load("legacy.gpx", report);
  ASSERT_EQ(legacy.records.size(), 2u);
  EXPECT_EQ(legacy.records[0].speed, 36);
  EXPECT_EQ(legacy.records[1].speed, 37.8);
  EXPECT_EQ(report.firstSkip.English(), "line 4: a route point without a time");

  // Points straight in a track, without a segment, are read too.
  const LogData bare = Parse(kGpxHead +
                                 "<trk><trkpt lat=\"1\" lon=\"2\"><time>2009-05-12T14:03:07Z</time>"
                                 "</trkpt></trk></gpx>",
                             report);
  EXPECT_EQ(bare.records.size(), 1u);
}

TEST(TrackReader, KmlTracksAndTimedPlacemarks) {
  TLoadReport report;
  const LogData d = Load("earth.kml", report);
  EXPECT_EQ(report.format, "KML");
  ASSERT_EQ(d.records.size(), 4u);
  // Each gx:Track is a journey.
  EXPECT_EQ(Fields(d.records[0]), "2012/08/04 07:00:00,13.4,E,52.51,N,40,,1,0");
  EXPECT_EQ(Fields(d.records[1]), "2012/08/04 07:00:05,13.4005,E,52.5102,N,42,,1,0");
  EXPECT_EQ(Fields(d.records[2]), "2012/08/04 07:02:00,13.5,W,52.6,S,,,1,1");
  // Beside tracks, a timed placemark is a point of interest.
  EXPECT_EQ(Nav(d.records[3]), "2012/08/04 07:30:00,13.404954,E,52.520008,N,34,,-1,0");
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.firstSkip.English(), "line 11: a placemark without a time");

  // Timed placemarks alone (the program's KMZ document has this form) are the track.
  const LogData points = Load("points.kml", report);
  ASSERT_EQ(points.records.size(), 3u);
  EXPECT_EQ(Fields(points.records[0]), "2009/05/12 06:03:07,121.5634,E,25.0339,N,12,,1,0");
  EXPECT_EQ(Fields(points.records[1]), "2009/05/12 06:03:12,121.5638,E,25.0342,N,-3,,1,0");
  EXPECT_EQ(Fields(points.records[2]), "2009/05/12 06:03:20,121.564,E,25.0345,N,,,1,0");
  EXPECT_EQ(report.skipped, 0u);
}

TEST(TrackReader, NmeaSentencesMerged) {
  TLoadReport report;
  const LogData d = Load("receiver.nmea", report);
  EXPECT_EQ(report.format, "NMEA");
  ASSERT_EQ(d.records.size(), 3u);
  // RMC with the altitude of the GGA or GNS of its second (before or after it), any talker; the
  // same fix from a second talker once; a sentence without checksum read.
  EXPECT_EQ(Nav(d.records[0]), "1999/03/31 23:59:58,11.5166666666667,E,48.1173,N,545,41.4848,1,0");
  EXPECT_EQ(Nav(d.records[1]),
            "1999/03/31 23:59:59,11.5166833333333,E,48.1173166666667,N,547,0,1,0");
  EXPECT_EQ(Nav(d.records[2]), "1999/04/01 00:00:02,70.6,W,33.8,S,-12,2.778,1,0");
  // The invalid fix and the two sentences whose checksum fails are counted.
  EXPECT_EQ(report.skipped, 3u);
  EXPECT_EQ(report.firstSkip.English(), "line 8: an invalid fix");
}

TEST(TrackReader, NmeaWithCarriageReturnsAlone) {
  std::string text = ReadText(DataFile("receiver.nmea"));
  for (std::size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i)) {
    text.erase(i + 1, 1);
  }
  TLoadReport whole;
  const LogData expected = Load("receiver.nmea", whole);
  TLoadReport report;
  const LogData d = ParseLogText(text, "r.nmea", 0, report);
  ASSERT_EQ(d.records.size(), expected.records.size());
  for (std::size_t i = 0; i < d.records.size(); ++i) {
    EXPECT_EQ(Nav(d.records[i]), Nav(expected.records[i]));
  }
  EXPECT_EQ(report.SkippedText(), whole.SkippedText());
}

TEST(TrackReader, TcxActivity) {
  TLoadReport report;
  const LogData d = Load("run.tcx", report);
  EXPECT_EQ(report.format, "TCX");
  ASSERT_EQ(d.records.size(), 3u);
  EXPECT_EQ(Nav(d.records[0]), "2019/10/05 06:30:00,73.968285,W,40.785091,N,31,9,1,0");
  // Laps go on with the activity's journey.
  EXPECT_EQ(Fields(d.records[1]), "2019/10/05 06:30:10,73.968,W,40.7853,N,31,,1,0");
  EXPECT_EQ(Fields(d.records[2]), "2019/10/05 06:31:00,73.9678,W,40.7855,N,,,1,0");
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.firstSkip.English(), "line 18: a trackpoint without a position");
}

TEST(TrackReader, EveryChunkBoundaryReadsTheSame) {
  // The file is read in pieces: a tag, a value, a reference or a line cut anywhere reads alike.
  for (const char* name : {"device.gpx", "phone.gpx", "earth.kml", "receiver.nmea", "run.tcx"}) {
    const std::string text = ReadText(DataFile(name));
    TLoadReport whole;
    const LogData expected = Parse(text, whole);
    for (std::size_t chunk = 1; chunk <= 23; ++chunk) {
      TLoadReport report;
      const LogData d = Parse(text, report, 0, chunk);
      ASSERT_EQ(d.records.size(), expected.records.size()) << name << " chunk " << chunk;
      for (std::size_t i = 0; i < d.records.size(); ++i) {
        EXPECT_EQ(Nav(d.records[i]), Nav(expected.records[i])) << name << " chunk " << chunk;
      }
      EXPECT_EQ(report.SkippedText(), whole.SkippedText()) << name << " chunk " << chunk;
    }
  }
}

TEST(TrackReader, MalformedFilesNameTheLineAndCause) {
  const std::string pt =
      "<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"><time>2009-05-12T14:03:07Z</time></trkpt>\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {kGpxHead + pt, "line 5: the document ends inside <trkseg>: it is truncated"},
      {kGpxHead + pt + "<trkpt lat=\"1\" lon=\"2\"><time>2009-05-12T14",
       "line 5: begins <time>, which does not end"},
      {kGpxHead + pt + "<trkpt lat=\"1\" lo", "line 5: begins a tag that does not end"},
      {kGpxHead + pt + "<!-- to be", "line 5: begins a comment that does not end"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lon=\"2\"/>",
       "line 4: has a <trkpt> without its lat attribute"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lat=\"north\" lon=\"2\"/>",
       "line 4: has lat=\"north\", which is not a number"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lat=\"91\" lon=\"2\"/>",
       "line 4: has the latitude 91, out of the range -90 to 90"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lat=\"1\" lon=\"-180.5\"/>",
       "line 4: has the longitude -180.5, out of the range -180 to 180"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"><time>yesterday</time></trkpt>",
       "line 4: has the time \"yesterday\", which does not read as a date and time"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"><ele>high</ele></trkpt>",
       "line 4: has the elevation \"high\", which is not a number"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"></trkseg>",
       "line 4: has </trkseg> where </trkpt> was expected"},
      {kGpxHead + "<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"><time><b/></time>",
       "line 4: has the element <b> where a value was expected"},
      {kGpxHead + "<trk><trkseg></trkseg></trk></gpx>", "it holds no point with a time."},
      {kGpxHead + "<wpt lat=\"1\" lon=\"2\"/></gpx>",
       "it holds no point with a time. 1 point was skipped (line 3: a waypoint without a time)."},
      {"<kml><Placemark><LineString><coordinates>1,2 "
       "3,4</coordinates></LineString></Placemark></kml>",
       "its lines (LineString) have no times, and a line without times cannot make log records"},
      {"<kml><Placemark>\n<TimeStamp><when>2009-05-12T14:03:07Z</when></"
       "TimeStamp><Point><coordinates/></Point></Placemark></kml>",
       "line 2: has a point without coordinates"},
      {"<kml><Placemark>\n<TimeStamp><when>2009-05-12T14:03:07Z</when></"
       "TimeStamp><Point><coordinates>1,x</coordinates></Point></Placemark></kml>",
       "line 2: has the coordinates \"1,x\", which are not numbers"},
      {"<kml><gx:Track>\n<when>2009-05-12T14:03:07Z</when><when>2009-05-12T14:03:08Z</"
       "when><gx:coord>1 2 3</gx:coord>\n</gx:Track></kml>",
       "line 3: ends a track begun at line 1 that has 2 times (when) but 1 positions (gx:coord)"},
      {"<TrainingCenterDatabase><Trackpoint><Time>2009-05-12T14:03:07Z</"
       "Time>\n<Position><LatitudeDegrees>1</LatitudeDegrees></Position>\n</Trackpoint></"
       "TrainingCenterDatabase>",
       "line 3: ends a position begun at line 2 that has no longitude"},
      {"$GPRMC,120000,V,,,,,,,010120,,*00\r\n", "it holds no point with a time"},
      {"$GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
       "its sentences hold no date (it has no RMC sentence)"},
      {"\xFF\xFE<\0g\0p\0x\0", "it is written in UTF-16"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find("Cannot load \"t.gpx\": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
  }
}

TEST(TrackReader, EntitiesAreNeverExpanded) {
  // A billion laughs: declared entities are not expanded. Used where a value is read, the file is
  // refused at once; used elsewhere, they are passed over and the points load.
  std::string doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n <!ENTITY lol \"lol\">\n";
  for (int i = 1; i < 10; ++i) {
    doctype += " <!ENTITY lol" + std::to_string(i) + " \"";
    const std::string previous = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
    for (int k = 0; k < 10; ++k) doctype += "&" + previous + ";";
    doctype += "\">\n";
  }
  doctype += "]>\n<gpx version=\"1.1\"><trk><name>&lol9;</name><trkseg>\n";
  const std::string point = "<trkpt lat=\"1\" lon=\"2\"><time>2009-05-12T14:03:07Z</time></trkpt>";
  TLoadReport report;
  EXPECT_EQ(Parse(doctype + point + "</trkseg></trk></gpx>", report).records.size(), 1u);
  const std::string error = ErrorOf(
      doctype + "<trkpt lat=\"1\" lon=\"2\"><time>&lol9;</time></trkpt></trkseg></trk></gpx>");
  EXPECT_NE(error.find("line 15: holds the reference &lol9;, which is not read"), std::string::npos)
      << error;
}

TEST(TrackReader, FailedLoadKeepsTheOpenLog) {
  TdmGeolark dm;
  dm.LoadNav(DataFile("device.gpx"));
  dm.LogFiltering();
  ASSERT_EQ(dm.CDSGeolark.TotalCount(), 6u);
  EXPECT_EQ(dm.LoadReport.format, "GPX");
  EXPECT_EQ(dm.LoadReport.skipped, 1u);
  const std::string broken = std::string(GEOLARK_BUILD_DIR) + "/broken-track.gpx";
  std::ofstream(broken) << kGpxHead << "<trk><trkseg><trkpt lat=\"1\" lon=\"2\">";
  EXPECT_THROW(dm.LoadNav(broken), GeolarkError);
  EXPECT_EQ(dm.CDSGeolark.TotalCount(), 6u);
  EXPECT_EQ(dm.LoadReport.format, "GPX");
  std::remove(broken.c_str());
}

}  // namespace
}  // namespace geolark
