// The XML text layout and the GPX, KML and KMZ documents, byte for byte.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ExportTestUtil.h"
#include "export/XmlDocument.h"
#include "export/class_GPX.h"
#include "export/class_KML.h"
#include "export/class_KMZ.h"

namespace geolark {
namespace {

// Every saved document starts with this declaration, and like every other line of the layout it
// ends in CR LF rather than a bare LF.
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// One tree that covers each element form the writer has: value only, children only, both,
// self-closed, raw, and a root with nothing in it.
TEST(XmlLayout, ElementFormsAttributesAndEntities) {
  TXmlDocument doc("root");
  XmlElement& root = doc.Root();
  // Attributes come out in the order they were first written, not sorted, so b comes before a in
  // the start tag.
  root.WriteAttribute("b", "1");
  root.WriteAttribute("a", "2");
  root.WriteAttribute("B", "3");  // same attribute, letter case ignored: keeps its place
  XmlElement& parent = root.AddChild("parent");
  // A value on an element that also has children goes straight after its start tag, and the
  // children follow on their own lines: "<parent>text\r\n".
  parent.SetValue("text");
  // An empty attribute value is still written as x="", and an element with no value and no
  // children closes itself.
  parent.AddChild("empty").WriteAttribute("x", "");
  // WriteChildValue looks for an existing child by name, ignoring case, and replaces its value, so
  // this value never reaches the text because the next call overwrites it.
  parent.WriteChildValue("v", "a&lt;<>'\"");
  parent.WriteChildValue("V", "second");  // the same child
  parent.WriteChildValue("blank", "");    // written, self-closed
  parent.AddChild("v");                   // add child always appends
  // A raw value is copied as it stands, so the CDATA markers, the & and the CR are not escaped.
  root.AddChild("raw").SetRawValue("<![CDATA[&]]>\r");
  // SetValue escapes only the special characters; CR LF and the tab go through unchanged and are
  // not turned into character references.
  root.AddChild("lines").SetValue("a\r\nb\tc");
  EXPECT_EQ(doc.SaveToString(), std::string(kDecl) +
                                    "<root b=\"3\" a=\"2\">\r\n"
                                    "  <parent>text\r\n"
                                    "    <empty x=\"\"/>\r\n"
                                    "    <v>second</v>\r\n"
                                    "    <blank/>\r\n"
                                    "    <v/>\r\n"
                                    "  </parent>\r\n"
                                    "  <raw><![CDATA[&]]>\r</raw>\r\n"
                                    "  <lines>a\r\nb\tc</lines>\r\n"
                                    "</root>\r\n");
  // A root with no value and no children gets a start and an end tag, "<kml></kml>", where an
  // empty child would close itself.
  TXmlDocument bare("kml");
  EXPECT_EQ(bare.SaveToString(), std::string(kDecl) + "<kml></kml>\r\n");
  TXmlDocument escaped("e");
  // Attribute text is taken as plain text, so an "&amp;" already in it is escaped again to
  // "&amp;amp;", and the quote and apostrophe become &quot; and &apos;.
  escaped.Root().WriteAttribute("q", "&amp;\"'<>");
  escaped.Root().AddChild("c");
  // Only the attribute is checked here, so a substring search is enough.
  EXPECT_NE(escaped.SaveToString().find("q=\"&amp;amp;&quot;&apos;&lt;&gt;\""), std::string::npos);
}

// Builds the same tree twice, once flushing as it goes: the text is the same.
void BuildTree(TXmlDocument& doc, bool flush) {
  // Everything is built through references returned by the document, so the two runs differ only
  // in the Flush calls.
  XmlElement& root = doc.Root();
  root.WriteAttribute("v", "1");
  XmlElement& list = root.AddChild("list");
  list.WriteChildValue("name", "n");
  // last is the item finished most recently; it is flushed only once the loop moves on to the next
  // item.
  XmlElement* last = nullptr;
  for (int i = 0; i < 5; ++i) {
    // Only the previous, complete item is flushed, never the one still being filled, because a
    // flushed element refuses further changes (see ChangingWhatWasWrittenIsRefused).
    if (flush && last) doc.Flush(*last);
    last = &list.AddChild("item");
    last->WriteAttribute("i", std::to_string(i));
    // Items 1 and 3 get a child holding '&', so escaping is checked inside the flushed parts as
    // well.
    if (i % 2) last->WriteChildValue("odd", "&");
    // Item 3 nests two levels deep, so the flush has to close elements below the item as well as
    // the item itself.
    if (i == 3) last->AddChild("deep").AddChild("deeper");
  }
  // The last item is never flushed in the loop; adding tail after it leaves that item and the rest
  // of the tree for the final save to write.
  root.AddChild("tail").SetValue("t");
  // A value larger than the writer's pieces, with entities across the piece borders.
  std::string large;
  while (large.size() < 2500000) large += "121.5634,25.0339,12\r<&>'\"";
  // large is not read after this call, so whatever MoveValueFrom leaves in it does not matter to
  // the test.
  root.AddChild("large").MoveValueFrom(large);
}

// Flushing, and streaming to a file, must give exactly the text of the tree that was saved in one
// piece.
TEST(XmlLayout, FlushedDocumentMatchesTheWholeTree) {
  TXmlDocument whole("doc");
  BuildTree(whole, false);
  TXmlDocument flushed("doc");
  BuildTree(flushed, true);
  // Both documents go through SaveToString, so any difference comes only from the flushed parts.
  EXPECT_EQ(flushed.SaveToString(), whole.SaveToString());

  test::TempDir dir;
  TXmlDocument streamed("doc");
  // StreamTo comes before any building, so each flushed element can go to the file as soon as it
  // is flushed.
  streamed.StreamTo(dir / "s.xml");
  BuildTree(streamed, true);
  // The save finishes the streamed file at the same path that StreamTo opened.
  streamed.SaveToFile(dir / "s.xml");
  EXPECT_EQ(test::ReadText(dir / "s.xml"), whole.SaveToString());
  // The folder holds only s.xml after the save, so no extra working file is left beside it.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"s.xml"});
}

// Once an element has been flushed, its parent's start tag is fixed and the flushed child is
// sealed; each later change must throw instead of silently producing wrong text.
TEST(XmlLayout, ChangingWhatWasWrittenIsRefused) {
  TXmlDocument doc("doc");
  XmlElement& list = doc.Root().AddChild("list");
  XmlElement& first = list.AddChild("item");
  list.AddChild("item");
  doc.Flush(first);
  // list's start tag has been written as part of flushing first, so a new attribute on it is
  // refused.
  EXPECT_THROW(list.WriteAttribute("a", "1"), std::logic_error);
  // "ITEM" matches the flushed item because the name is compared without case, so setting its
  // value throws.
  EXPECT_THROW(list.WriteChildValue("ITEM", "x"), std::logic_error);
  // Flushing the root itself is refused as well.
  EXPECT_THROW(doc.Flush(doc.Root()), std::logic_error);
}

TEST(Gpx, OnePointAsLaidOut) {
  // The constructor's text becomes the trk's name element.
  TGPX gpx("Track0512_1403");
  gpx.trkTime = "2009-05-12T14:03:07Z";
  gpx.trkLatitude = "25.0339";
  gpx.trkLongitude = "121.5634";
  gpx.trkAltitude = "12";
  gpx.trkSpeed = "35.2";
  gpx.trkDesc = "lat.=25.0339, lon.=121.5634, Alt.=12m. Speed=35.2m/h.";
  // AddTrackPoint reads the fields as they stand at the call: lat and lon become attributes, and
  // ele, time, desc and speed become children in that fixed order.
  gpx.AddTrackPoint();
  EXPECT_EQ(gpx.SaveToString(),
            std::string(kDecl) +
                "<gpx version=\"1.1\" creator=\"VIR Eduz Oruder\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
                "http://www.topografix.com/GPX/1/1/gpx.xsd "
                "http://www.topografix.com/GPX/gpx_overlay/0/3 "
                "http://www.topografix.com/GPX/gpx_overlay/0/3/gpx_overlay.xsd "
                "http://www.topografix.com/GPX/gpx_modified/0/1 "
                "http://www.topografix.com/GPX/gpx_modified/0/1/gpx_modified.xsd\">\r\n"
                "  <trk>\r\n"
                "    <name>Track0512_1403</name>\r\n"
                "    <trkseg>\r\n"
                "      <trkpt lat=\"25.0339\" lon=\"121.5634\">\r\n"
                "        <ele>12</ele>\r\n"
                "        <time>2009-05-12T14:03:07Z</time>\r\n"
                "        <desc>lat.=25.0339, lon.=121.5634, Alt.=12m. Speed=35.2m/h.</desc>\r\n"
                "        <speed>35.2</speed>\r\n"
                "      </trkpt>\r\n"
                "    </trkseg>\r\n"
                "  </trk>\r\n"
                "</gpx>\r\n");
}

// Two edge cases: a document with no points, and a point whose fields were never set.
TEST(Gpx, EmptyTextsAndNoPoints) {
  TGPX none("T");
  // With no points the trkseg element closes itself.
  EXPECT_NE(none.SaveToString().find("    <trkseg/>\r\n  </trk>\r\n</gpx>\r\n"), std::string::npos);
  TGPX gpx("T");
  // Only the description is set; the & in it must come out as &amp;.
  gpx.trkDesc = "a & b";
  gpx.AddTrackPoint();
  const std::string text = gpx.SaveToString();
  // Unset fields still produce their attributes and elements, as lat="" lon="" and self-closed
  // ele, time and speed.
  EXPECT_NE(text.find("<trkpt lat=\"\" lon=\"\">\r\n        <ele/>\r\n        <time/>\r\n"
                      "        <desc>a &amp; b</desc>\r\n        <speed/>\r\n"),
            std::string::npos);
}

// A streamed document writes its points straight into the text: the same text as the tree.
TEST(XmlLayout, StreamedGpxAndKmlMatchTheirTrees) {
  // One input record, used for both the GPX and the KML fields.
  struct Point {
    const char *lat, *lon, *alt, *ns, *we, *desc;
  };
  // The second point is all empty; the third lies south and west and has a description with bytes
  // above 0x7F and markup.
  const Point points[] = {{"25.0339", "121.5634", "12", "N", "E", "lat.=25.0339 & co"},
                          {"", "", "", "", "", ""},
                          {"33.8", "70.6", "-5", "S", "W", "\xE9t\xE9 <x>"}};
  test::TempDir dir;
  // The counts 0, 1 and 3 cover the empty document, one point and several points.
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    TGPX tree("Track0512_1403");
    TGPX streamed("Track0512_1403");
    streamed.StreamTo(dir / "t.gpx");
    // The name contains &, so the escaping of the document header is compared between the tree and
    // the stream.
    TKML kmlTree("a&b");
    TKML kmlStreamed("a&b");
    kmlStreamed.StreamTo(dir / "t.kml");
    for (std::size_t i = 0; i < n; ++i) {
      for (TGPX* g : {&tree, &streamed}) {
        g->trkLatitude = points[i].lat;
        g->trkLongitude = points[i].lon;
        g->trkAltitude = points[i].alt;
        // The second point has an empty time, so a self-closed time element is compared as well.
        g->trkTime = i == 1 ? "" : "2009-05-12T14:03:07Z";
        // The speed field just reuses the altitude text; any text will do here.
        g->trkSpeed = points[i].alt;
        g->trkDesc = points[i].desc;
        g->AddTrackPoint();
      }
      for (TKML* k : {&kmlTree, &kmlStreamed}) {
        k->Latitude = points[i].lat;
        k->Longitude = points[i].lon;
        k->Altitude = points[i].alt;
        k->NS = points[i].ns;
        k->WE = points[i].we;
        // LastRecord is true only on the final point, which is what makes the KML write its
        // placemark; with n = 0 it is never set.
        k->LastRecord = i + 1 == n;
        k->AddPoint();
      }
    }
    // The streamed file is complete only after SaveToFile, so it is read back after that call.
    streamed.SaveToFile(dir / "t.gpx");
    EXPECT_EQ(test::ReadText(dir / "t.gpx"), tree.SaveToString()) << n << " points";
    kmlStreamed.SaveToFile(dir / "t.kml");
    EXPECT_EQ(test::ReadText(dir / "t.kml"), kmlTree.SaveToString()) << n << " points";
  }
}

TEST(Kml, TwoPointsAsLaidOut) {
  // The name is written escaped, as a&amp;b, in the Document's name element.
  TKML kml("/home/ann/a&b");
  kml.Longitude = "121.5634";
  kml.Latitude = "25.0339";
  kml.Altitude = "12";
  kml.NS = "N";
  kml.WE = "E";
  // The point's coordinates are gathered, but nothing is placed in the text yet.
  kml.AddPoint();
  EXPECT_EQ(kml.SaveToString().find("Placemark"), std::string::npos);  // not before the last
  kml.Longitude = "70.6";
  kml.Latitude = "33.8";
  kml.Altitude = "5";
  // S and W negate the values: latitude 33.8 S and longitude 70.6 W come out as -70.6,-33.8 in the
  // coordinates.
  kml.NS = "S";
  kml.WE = "W";
  // With LastRecord set, AddPoint writes the Placemark holding every gathered point as
  // "lon,lat,alt" followed by a bare CR, with no LF.
  kml.LastRecord = true;
  kml.AddPoint();
  EXPECT_EQ(kml.SaveToString(), std::string(kDecl) +
                                    "<kml>\r\n"
                                    "  <Document xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
                                    "    <name>/home/ann/a&amp;b</name>\r\n"
                                    "    <visibility>1</visibility>\r\n"
                                    "    <Style id=\"lineStyle\">\r\n"
                                    "      <LineStyle>\r\n"
                                    "        <colorMode>random</colorMode>\r\n"
                                    "        <width>4</width>\r\n"
                                    "      </LineStyle>\r\n"
                                    "    </Style>\r\n"
                                    "    <Folder>\r\n"
                                    "      <name>Tracks</name>\r\n"
                                    "      <visibility>1</visibility>\r\n"
                                    "      <Placemark>\r\n"
                                    "        <styleUrl>#lineStyle</styleUrl>\r\n"
                                    "        <name>Path</name>\r\n"
                                    "        <MultiGeometry>\r\n"
                                    "          <LineString>\r\n"
                                    "            <coordinates>121.5634,25.0339,12\r"
                                    "-70.6,-33.8,5\r</coordinates>\r\n"
                                    "          </LineString>\r\n"
                                    "        </MultiGeometry>\r\n"
                                    "      </Placemark>\r\n"
                                    "    </Folder>\r\n"
                                    "  </Document>\r\n"
                                    "</kml>\r\n");
}

// Fills one record of the KMZ fields; seq is a single digit that also ends the times, so "1" gives
// 14:03:01.
void SetPlacemark(TKMZ& kmz, const std::string& seq, const std::string& lon, bool withPic,
                  bool stop) {
  kmz.SeqNo = seq;
  kmz.Longitude = lon;
  kmz.Latitude = "25.1";
  kmz.Altitude = "12";
  kmz.Name = "2009/05/12 14:03:0" + seq + " Altitude: 12 Speed: 36";
  kmz.StartName = "2009/05/12 14:03:0" + seq;
  kmz.TimeStamp = "2009-05-12T06:03:0" + seq + "Z";
  // PicName and withPic are set together; a record without a photo has an empty PicName.
  kmz.PicName = withPic ? "a.jpg" : "";
  kmz.withPic = withPic;
  kmz.Stop = stop;
}

// The expected text of one point placemark at the given indent; visibility and look are inserted
// as they are, between the name and the styleUrl.
std::string Placemark(const std::string& indent, const std::string& name,
                      const std::string& visibility, const std::string& look,
                      const std::string& coordinates, const std::string& time) {
  return indent + "<Placemark>\r\n" + indent + "  <name>" + name + "</name>\r\n" + visibility +
         look + indent + "  <styleUrl>#track</styleUrl>\r\n" + indent + "  <Point>\r\n" + indent +
         "    <extrude>1</extrude>\r\n" + indent + "    <coordinates>" + coordinates +
         "</coordinates>\r\n" + indent + "  </Point>\r\n" + indent + "  <TimeInstant>\r\n" +
         indent + "    <timePosition>" + time + "</timePosition>\r\n" + indent +
         "  </TimeInstant>\r\n" + indent + "</Placemark>\r\n";
}

// The expected icon style that points into a palette image at x, y, with a 12-space indent.
std::string PaletteLook(const std::string& x, const std::string& y) {
  const std::string i = "            ";
  return i + "<Style>\r\n" + i + "  <IconStyle>\r\n" + i + "    <Icon>\r\n" + i +
         "      <href>root://icons/palette-2.png</href>\r\n" + i + "      <x>" + x + "</x>\r\n" +
         i + "      <y>" + y + "</y>\r\n" + i + "      <w>32</w>\r\n" + i + "      <h>32</h>\r\n" +
         i + "    </Icon>\r\n" + i + "  </IconStyle>\r\n" + i + "</Style>\r\n";
}

// Three records: a start with a photo, an intermediate point, and a stop that ends the track.
TEST(Kmz, StartWithPhotoIntermediateAndStopAsLaidOut) {
  TKMZ kmz("Geolark GPS Application Software");
  SetPlacemark(kmz, "1", "121.1", true, false);
  kmz.AddPlacemark();
  SetPlacemark(kmz, "2", "121.2", false, false);
  kmz.AddPlacemark();
  SetPlacemark(kmz, "3", "121.3", false, true);
  kmz.AddPlacemark();
  // The stop record sets PathGenerated, after the Path placemark has been written.
  EXPECT_TRUE(kmz.PathGenerated);
  const std::string i12 = "            ";
  // A photo record gets a description showing PicName in an image and a camera icon, in place of
  // the palette look.
  const std::string photoLook =
      i12 +
      "<description><![CDATA[<br/><table width='400'><tr><td></td></tr><tr><td><img "
      "src='a.jpg' width='400'></td></tr></table>]]></description>\r\n" +
      i12 + "<Style>\r\n" + i12 + "  <IconStyle>\r\n" + i12 + "    <Icon>\r\n" + i12 +
      "      <href>http://maps.google.com/mapfiles/kml/shapes/camera.png</href>\r\n" + i12 +
      "    </Icon>\r\n" + i12 + "  </IconStyle>\r\n" + i12 + "</Style>\r\n";
  const std::string pal4 = "<href>http://maps.google.com/mapfiles/kml/pal4/icon15.png</href>";
  // The document name is the constructor's text plus ".kmz", and the inner folder is named for the
  // first record's StartName. Start has no visibility line, the middle point has visibility 0 and
  // palette 224,192, Stop uses palette 160,224, and Path joins all three coordinates.
  const std::string expected =
      std::string(kDecl) + "<kml>\r\n" +
      "  <Document xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n" +
      "    <name>Geolark GPS Application Software.kmz</name>\r\n" +
      "    <visibility>1</visibility>\r\n" +
      "    <StyleMap id=\"track\">\r<icon "
      "xlink:href=\"root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\">\r"
      "  root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\r</icon>\r\r\n" +
      "      <Pair>\r\n        <key>normal</key>\r\n        <styleUrl>#SpeedStamp0</styleUrl>\r\n"
      "      </Pair>\r\n" +
      "      <Pair>\r\n        <key>highlight</key>\r\n"
      "        <styleUrl>#SpeedStamp1</styleUrl>\r\n      </Pair>\r\n" +
      "    </StyleMap>\r\n" + "    <Style id=\"SpeedStamp0\">\r\n      <IconStyle>\r\n" +
      "        <Icon>\r\n          " + pal4 + "\r\n        </Icon>\r\n      </IconStyle>\r\n" +
      "      <LabelStyle>\r\n        <scale>0</scale>\r\n      </LabelStyle>\r\n    </Style>\r\n" +
      "    <Style id=\"SpeedStamp1\">\r\n      <IconStyle>\r\n" + "        <Icon>\r\n          " +
      pal4 + "\r\n        </Icon>\r\n      </IconStyle>\r\n" +
      "      <LabelStyle/>\r\n    </Style>\r\n" +
      "    <Style id=\"lineStyle\">\r\n      <LineStyle>\r\n        "
      "<colorMode>random</colorMode>\r\n"
      "        <width>4</width>\r\n      </LineStyle>\r\n    </Style>\r\n" +
      "    <Folder>\r\n      <name>Tracks</name>\r\n      <visibility>1</visibility>\r\n" +
      "      <Folder>\r\n        <visibility>1</visibility>\r\n"
      "        <name>2009/05/12 14:03:01</name>\r\n" +
      "        <Folder>\r\n          <visibility>1</visibility>\r\n"
      "          <name>Points</name>\r\n" +
      Placemark("          ", "Start", "", photoLook, "121.1,25.1,12", "2009-05-12T06:03:01Z") +
      Placemark("          ", "2009/05/12 14:03:02 Altitude: 12 Speed: 36",
                i12 + "<visibility>0</visibility>\r\n", PaletteLook("224", "192"), "121.2,25.1,12",
                "2009-05-12T06:03:02Z") +
      Placemark("          ", "Stop", "", PaletteLook("160", "224"), "121.3,25.1,12",
                "2009-05-12T06:03:03Z") +
      "        </Folder>\r\n" + "        <Placemark>\r\n" +
      "          <styleUrl>#lineStyle</styleUrl>\r\n" + "          <name>Path</name>\r\n" +
      "          <MultiGeometry>\r\n            <LineString>\r\n" +
      "              <coordinates>121.1,25.1,12\r121.2,25.1,12\r121.3,25.1,12\r</coordinates>\r\n" +
      "            </LineString>\r\n          </MultiGeometry>\r\n" + "        </Placemark>\r\n" +
      "      </Folder>\r\n    </Folder>\r\n  </Document>\r\n</kml>\r\n";
  // The whole document is compared, so any change to the layout shows up here.
  EXPECT_EQ(kmz.SaveToString(), expected);
}

TEST(Kmz, OneRecordLandmarksAndPhotoVisibility) {
  TKMZ one("d");
  // A single record that is both the first and a stop.
  SetPlacemark(one, "1", "121.1", false, true);
  one.AddPlacemark();
  const std::string text = one.SaveToString();
  EXPECT_NE(text.find("<name>Start</name>"), std::string::npos);
  EXPECT_NE(text.find("<name>Stop</name>"), std::string::npos);
  // That record yields both Start and Stop, and its point appears twice in the path.
  EXPECT_NE(text.find("<coordinates>121.1,25.1,12\r121.1,25.1,12\r</coordinates>"),
            std::string::npos);
  one.SeqNo = "2";
  // Even with Stop still set, a further record changes nothing, so the text stays byte for byte
  // the same.
  one.AddPlacemark();  // Path made: a further Stop adds nothing
  EXPECT_EQ(one.SaveToString(), text);

  TKMZ poi("d");
  // In landmark mode the stop placemark is still written, but no Path is.
  poi.IsLandMark = true;
  SetPlacemark(poi, "1", "1", false, false);
  poi.AddPlacemark();
  SetPlacemark(poi, "2", "2", true, false);
  poi.AddPlacemark();
  SetPlacemark(poi, "3", "3", false, true);
  poi.AddPlacemark();
  const std::string poiText = poi.SaveToString();
  EXPECT_NE(poiText.find("<name>Stop</name>"), std::string::npos);
  EXPECT_EQ(poiText.find("<name>Path</name>"), std::string::npos);
  // Here the photo record in the middle has visibility 1 before its description, where a plain
  // intermediate point in the earlier test had visibility 0.
  EXPECT_NE(poiText.find("<visibility>1</visibility>\r\n            <description>"),
            std::string::npos);
}

}  // namespace
}  // namespace geolark

namespace geolark {
namespace {

TEST(XmlLayout, EscapingFindsEverySpecialCharacterWhereverItStands) {
  // Each special character with the entity it must become.
  const std::pair<char, std::string> specials[] = {
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&apos;"}, {'"', "&quot;"}};
  for (const auto& [c, entity] : specials) {
    // The character is placed at each of 20 positions in a run of 19 letters. At 0 the output is
    // the entity followed by 19 a's; at 19 it is 19 a's followed by the entity.
    for (std::size_t at = 0; at < 20; ++at) {
      std::string text(19, 'a');
      text.insert(at, 1, c);
      std::string out;
      // AppendXmlEscaped appends to out, which starts empty here, so out holds only the escaped
      // text.
      AppendXmlEscaped(out, text);
      EXPECT_EQ(out, std::string(at, 'a') + entity + std::string(19 - at, 'a')) << at;
    }
  }
  // A run with no special character must come out unchanged.
  std::string plain(64, 'z');
  std::string out;
  AppendXmlEscaped(out, plain);
  EXPECT_EQ(out, plain);
}

}  // namespace
}  // namespace geolark
