/*
 * Builds the KML document of a KMZ: a fixed header with a style map, icon styles and a line style,
 * then one journey folder per run of placemarks under a Tracks folder. AddPlacemark is called once
 * per record, with the public fields set beforehand. SeqNo "1" starts a journey with a Start
 * placemark, and later records add named placemarks. A Stop record adds a Stop placemark and,
 * unless IsLandMark is set, a Path placemark whose line string holds every position that
 * AddPositionAndTime gathered. A streamed document flushes each finished placemark.
 */
#include "export/class_KMZ.h"

#include <stdexcept>

#include "export/class_KML.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// The style map's icon, 147 characters with bare carriage returns, written as it is.
constexpr std::string_view kStyleMapText =
    "\r<icon xlink:href=\"root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\">\r"
    "  root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\r</icon>\r";
static_assert(kStyleMapText.size() == 147);

// The photo's address in the balloon: a relative address inside a single-quoted HTML attribute
// inside CDATA. Characters that would end the attribute, open markup or change the address's
// meaning are escaped; with '>' escaped, "]]>" cannot end the CDATA section early.
std::string BalloonImageSource(std::string_view picName) {
  std::string out;
  // For example, "my pic#1?.jpg" becomes "my pic%231%3F.jpg". A '%' already in the name becomes
  // "%25", so the name is kept literally and not read as an escape.
  for (const char c : XmlCharacters(picName)) {
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '\'':
        out.append("&#39;");
        break;
      case '"':
        out.append("&quot;");
        break;
      case '%':
        out.append("%25");
        break;
      case '#':
        out.append("%23");
        break;
      case '?':
        out.append("%3F");
        break;
      case '\t':
        out.append("%09");
        break;
      case '\n':
        out.append("%0A");
        break;
      case '\r':
        out.append("%0D");
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

}  // namespace

TKMZ::TKMZ(const std::string& documentName, std::string mapsBase)
    : TXmlDocument("kml"), mapsBase_(std::move(mapsBase)) {
  XmlElement& document = Root().AddChild("Document");
  document.WriteAttribute("xmlns:xlink", kXLinkNamespace);
  // The document's name is the given name with ".kmz" appended.
  document.WriteChildValue("name", documentName + ".kmz");
  document.WriteChildValue("visibility", "1");

  XmlElement& styleMap = document.AddChild("StyleMap");
  styleMap.WriteAttribute("id", "track");
  // The raw text goes out unescaped right after the opening tag, before the Pair children.
  styleMap.SetRawValue(kStyleMapText);
  XmlElement& normal = styleMap.AddChild("Pair");
  normal.WriteChildValue("key", "normal");
  normal.WriteChildValue("styleUrl", "#SpeedStamp0");
  XmlElement& highlight = styleMap.AddChild("Pair");
  highlight.WriteChildValue("key", "highlight");
  highlight.WriteChildValue("styleUrl", "#SpeedStamp1");

  const std::string pal4 = mapsBase_ + "/mapfiles/kml/pal4/icon15.png";
  XmlElement& stamp0 = document.AddChild("Style");
  stamp0.WriteAttribute("id", "SpeedStamp0");
  stamp0.AddChild("IconStyle").AddChild("Icon").WriteChildValue("href", pal4);
  stamp0.AddChild("LabelStyle").WriteChildValue("scale", "0");
  XmlElement& stamp1 = document.AddChild("Style");
  stamp1.WriteAttribute("id", "SpeedStamp1");
  stamp1.AddChild("IconStyle").AddChild("Icon").WriteChildValue("href", pal4);
  // Having neither text nor children, this LabelStyle renders as <LabelStyle/>.
  stamp1.AddChild("LabelStyle");

  XmlElement& lineStyle = document.AddChild("Style");
  lineStyle.WriteAttribute("id", "lineStyle");
  XmlElement& line = lineStyle.AddChild("LineStyle");
  line.WriteChildValue("colorMode", "random");
  line.WriteChildValue("width", "4");

  tracksFolder_ = &document.AddChild("Folder");
  tracksFolder_->WriteChildValue("name", "Tracks");
  tracksFolder_->WriteChildValue("visibility", "1");
}

void TKMZ::AddLook(XmlElement& placemark, const char* x, const char* y) {
  // With a photo, the placemark gets an HTML balloon in CDATA and a camera icon. Without one, it
  // gets a palette icon cut at the caller's x and y, 32 by 32. In both cases styleUrl "#track"
  // comes last.
  if (withPic) {
    placemark.AddChild("description")
        .SetRawValue("<![CDATA[<br/><table width='400'><tr><td></td></tr><tr><td><img src='" +
                     BalloonImageSource(PicName) + "' width='400'></td></tr></table>]]>");
    placemark.AddChild("Style")
        .AddChild("IconStyle")
        .AddChild("Icon")
        .WriteChildValue("href", mapsBase_ + "/mapfiles/kml/shapes/camera.png");
  } else {
    XmlElement& icon = placemark.AddChild("Style").AddChild("IconStyle").AddChild("Icon");
    icon.WriteChildValue("href", "root://icons/palette-2.png");
    icon.WriteChildValue("x", x);
    icon.WriteChildValue("y", y);
    icon.WriteChildValue("w", "32");
    icon.WriteChildValue("h", "32");
  }
  placemark.AddChild("styleUrl").SetValue("#track");
}

void TKMZ::AddPositionAndTime(XmlElement& placemark) {
  XmlElement& point = placemark.AddChild("Point");
  point.WriteChildValue("extrude", "1");
  // The texts are joined as they are, with no hemisphere sign. The same tuple, ended by a CR, also
  // goes to PathCoordinates for the Path placemark.
  point.WriteChildValue("coordinates", Longitude + "," + Latitude + "," + Altitude);
  placemark.AddChild("TimeInstant").WriteChildValue("timePosition", TimeStamp);
  PathCoordinates.append(Longitude);
  PathCoordinates.push_back(',');
  PathCoordinates.append(Latitude);
  PathCoordinates.push_back(',');
  PathCoordinates.append(Altitude);
  PathCoordinates.push_back('\r');
}

void TKMZ::AddPlacemark() {
  // Each SeqNo "1" starts a new journey folder, even when one already exists; the folder pointers
  // are then replaced.
  if (SeqNo == "1") {
    journeyFolder_ = &tracksFolder_->AddChild("Folder");
    journeyFolder_->WriteChildValue("visibility", "1");
    journeyFolder_->WriteChildValue("name", StartName);
    pointsFolder_ = &journeyFolder_->AddChild("Folder");
    pointsFolder_->WriteChildValue("visibility", "1");
    pointsFolder_->WriteChildValue("name", "Points");
    placemark_ = &pointsFolder_->AddChild("Placemark");
    placemark_->WriteChildValue("name", "Start");
    AddLook(*placemark_, "160", "224");
    AddPositionAndTime(*placemark_);
  }
  // Any record before the first SeqNo "1" has no folder to go into.
  if (!pointsFolder_) {
    throw std::logic_error("TKMZ: the first placemark must carry SeqNo \"1\"");
  }
  // When SeqNo is "1", this branch is skipped; with Stop set, that same call goes on to add the
  // Stop placemark too.
  if (SeqNo != "1" && !Stop) {
    placemark_ = &pointsFolder_->AddChild("Placemark");
    placemark_->WriteChildValue("name", Name);
    placemark_->WriteChildValue("visibility", withPic ? "1" : "0");
    AddLook(*placemark_, "224", "192");
    AddPositionAndTime(*placemark_);
  }
  // PathGenerated is set only when a Path is built, so after that, further Stop records add
  // nothing. With IsLandMark set, each Stop record adds another Stop placemark.
  if (Stop && !PathGenerated) {
    placemark_ = &pointsFolder_->AddChild("Placemark");
    placemark_->WriteChildValue("name", "Stop");
    AddLook(*placemark_, "160", "224");
    AddPositionAndTime(*placemark_);
    if (!IsLandMark) {
      XmlElement& path = journeyFolder_->AddChild("Placemark");
      XmlElement& styleUrl = path.AddChild("styleUrl");
      path.WriteChildValue("name", "Path");
      styleUrl.SetValue("#lineStyle");
      // The coordinates element takes over PathCoordinates' buffer instead of copying it.
      path.AddChild("MultiGeometry")
          .AddChild("LineString")
          .AddChild("coordinates")
          .MoveValueFrom(PathCoordinates);
      PathGenerated = true;
    }
  }
  // A streamed document writes each finished placemark out and forgets it.
  if (Streaming() && placemark_) {
    // Flush frees the placemark and everything before it, so placemark_ is cleared to leave no
    // dangling pointer; a later call that adds nothing then flushes nothing.
    Flush(*placemark_);
    placemark_ = nullptr;
  }
}

}  // namespace geolark
