#include "map/class_MAP.h"

#include "store/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "store/AtomicFile.h"
#include "store/NavFile.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// The only bytes UrlEncode copies unchanged are ASCII letters, digits, '.' and ':'. Even '-' and
// '_' get escaped.
bool KeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == ':';
}

// Decimal text of value. It suffixes the JavaScript names of the markers and gives the map box
// size.
std::string Number(std::int64_t value) {
  std::string out;
  AppendInteger(out, value);
  return out;
}

}  // namespace

// Works byte by byte, so a UTF-8 character becomes one escape per byte. For example, "é" (bytes C3
// A9) becomes "%C3%A9", and "a b\c" with spaceAsPlus false becomes "a%20b/c".
std::string UrlEncode(std::string_view text, bool spaceAsPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The input size is only a lower bound, since each escape turns one byte into three.
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptAsIs(c)) {
      out.push_back(ch);
    } else if (c == '\\' || c == '/') {
      out.push_back('/');
    } else if (c == ' ') {
      out += spaceAsPlus ? "+" : "%20";
    } else {
      // High nibble first: '#' (0x23) becomes "%23".
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string FileUrl(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return "file:///" + UrlEncode(path, false);
}

std::string MapURL(std::string_view startFolder) {
  while (startFolder.size() > 1 && startFolder.back() == '/') startFolder.remove_suffix(1);
  return FileUrl(startFolder) + "/" + std::string(kMapPageName);
}

// Closes the JavaScript string that the caller opens with a single quote, by ending with "';". The
// caller's line must therefore begin "var htmlN ='".
std::string TGMap::InfoText(std::string_view lon, std::string_view lat) const {
  std::string out = "<br>DateTime: ";
  AppendNavDateTime(out, PointDateTime);  // yyyy/MM/dd HH:mm:ss, as stored
  out += "<br>Longitude: ";
  out += lon;
  out += "<br>Latitude:  ";
  out += lat;
  out += "';";
  return out;
}

// Clearing Lines makes each page start fresh, even if an earlier page was never finished with
// WriteMapFooter.
void TGMap::WriteMapHeader() {
  Lines.clear();
  const std::string& sLat = StartLatitude;
  const std::string& sLon = StartLongitude;
  Add(R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" )"
      R"("http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">)");
  Add(R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:v="urn:schemas-microsoft-com:vml">)");
  Add("<head>");
  Add(R"(<meta http-equiv="content-type" content="text/html ; charset=utf-8"/>)");
  Add("<title>Google Maps</title>");
  Add(R"(<style type="text/css">)");
  Add(R"(v\:* {behavior:url(#default#VML);})");
  Add("</style>");
  Add(R"(<script src=")" + MapsBase +
      R"(/maps?file=api&amp;v=2&amp;" type="text/javascript"></script>)");
  Add(R"(<script src="PolylineEncoder.js" type="text/javascript"></script>)");
  Add(R"(<script type="text/javascript">)");
  Add("function load()");
  Add("{");
  // A zero-size box at the start point, so the zoom from getBoundsZoomLevel is computed around
  // that one point.
  Add("var fitBound = new GLatLngBounds(new GLatLng(" + sLat + "," + sLon + "), new GLatLng(" +
      sLat + "," + sLon + "));");
  Add("var mapTypes;");
  Add("var fitZoom = 14;");
  Add("var mapZoom = 14;");
  Add("var mapBounds = null;");
  Add("");
  Add(R"(var map = new GMap2(document.getElementById("map"));)");
  Add("map.addControl(new GLargeMapControl());");
  Add("map.addControl(new GMapTypeControl());");
  Add("map.addControl(new GScaleControl());");
  Add("map.addControl(new GOverviewMapControl());");
  Add("mapTypes = map.getMapTypes();");
  Add("mapZoom = map.getBoundsZoomLevel(fitBound);");
  Add("fitZoom = mapZoom;");
  Add("map.setCenter(new GLatLng(" + sLat + "," + sLon + "), 13);");
  Add("mapBounds = map.getBounds();");
  Add("map.enableDoubleClickZoom();");
  Add("map.enableContinuousZoom();");
  Add("map.enableScrollWheelZoom();");
  Add("GEvent.addListener(map, 'infowindowclose', function () { bullonOn = false; curPOIID = 0; "
      "});");
  Add("");
  Add("var PhotoIcon = new GIcon();");
  Add(R"(PhotoIcon.image = ")" + MapsBase + R"(/mapfiles/kml/shapes/camera_maps.png";)");
  Add(R"(PhotoIcon.shadow = ")" + MapsBase + R"(/mapfiles/kml/shapes/camera_maps.shadow.png";)");
  Add("PhotoIcon.shadowSize = new GSize(22, 20);");
  Add("PhotoIcon.iconAnchor = new GPoint(6, 20);");
  Add("PhotoIcon.infoWindowAnchor = new GPoint(5, 1);");
  Add("var StartIcon = new GIcon();");
  Add(R"(StartIcon.image = ")" + MapsBase + R"(/mapfiles/kml/pushpin/blue-pushpin_maps.png";)");
  Add(R"(StartIcon.shadow = ")" + MapsBase +
      R"(/mapfiles/kml/pushpin/blue-pushpin_maps.shadow.png";)");
  Add("StartIcon.shadowSize = new GSize(22, 20);");
  Add("StartIcon.iconAnchor = new GPoint(6, 20);");
  Add("StartIcon.infoWindowAnchor = new GPoint(5, 1);");
  // GPoint takes longitude first, unlike GLatLng (latitude, longitude), so the argument order
  // differs between these lines.
  Add("var point = new GPoint(" + sLon + "," + sLat + ");");
  Add("var marker1 = new GMarker(point,StartIcon);");
  Add("var html1 ='Start " + InfoText(sLon, sLat));
  Add(R"(GEvent.addListener(marker1, "click", function() {)");
  Add("marker1.openInfoWindowHtml(html1);");
  Add("});");
  Add("map.addOverlay(marker1);");
  Add("");
}

void TGMap::WritePhotoMarker() {
  // Every JavaScript name this call defines carries MarkerNo. With a different MarkerNo per photo,
  // each marker keeps its own icon, marker and html variables.
  const std::string n = Number(MarkerNo);
  std::string src = PhotoPath;
  // The leading slash is dropped for the same reason as in FileUrl.
  if (!src.empty() && src.front() == '/') src.erase(0, 1);  // the root is in "file:///"
  Add("var PhotoIcon" + n + "= new GIcon(PhotoIcon);");
  Add("");
  Add("var point = new GPoint(" + PointLongitude + "," + PointLatitude + ");");
  Add("var marker" + n + " = new GMarker(point,PhotoIcon" + n + ");");
  Add("var html" + n + "='Photo <br><img src=\"file:///" + UrlEncode(src, false) +
      "\" height=240 width=320>" + InfoText(PointLongitude, PointLatitude));
  Add("GEvent.addListener(marker" + n + R"(, "click", function() {)");
  Add("marker" + n + ".openInfoWindowHtml(html" + n + ");");
  Add("});");
  Add("map.addOverlay(marker" + n + ");");
  Add("");
}

void TGMap::WriteMapFooter(std::int32_t width, std::int32_t height) {
  // The end marker reuses StartIcon and is named by the current MarkerNo, as a photo marker is.
  const std::string n = Number(MarkerNo);
  Add("var point = new GPoint(" + EndLongitude + "," + EndLatitude + ");");
  Add("var marker" + n + " = new GMarker(point, StartIcon);");
  Add("var html" + n + "='End " + InfoText(EndLongitude, EndLatitude));
  Add("GEvent.addListener(marker" + n + R"(, "click", function() {)");
  Add("marker" + n + ".openInfoWindowHtml(html" + n + ");");
  Add("});");
  Add("map.addOverlay(marker" + n + ");");
  Add("");
  // Fetches gmap.gpx from beside the page without blocking. It turns each trk's trkpt list into
  // GLatLng points and draws one encoded blue polyline per track, using PolylineEncoder.js loaded
  // in the head.
  for (const char* line : {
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
       }) {
    Add(line);
  }
  // The int64 widening keeps the subtraction from overflowing at the int32 minimum. A width of 800
  // gives a 780px box.
  Add(R"(<div id="map" style="width: )" + Number(std::int64_t{width} - 20) +
      "px; height: " + Number(std::int64_t{height} - 20) + R"(px"></div>)");
  Add("</body>");
  Add("</html>");

  // The exact size (each line plus CR LF) is counted first, so the text is allocated once.
  std::size_t size = 0;
  for (const auto& l : Lines) size += l.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& l : Lines) {
    text += l;
    text += "\r\n";
  }
  // The page is made anew at every showing: renamed into place whole, not flushed to disk.
  WriteFileAtomically(PageFolder + "/" + std::string(kMapPageName), text, false);
}

}  // namespace geolark
