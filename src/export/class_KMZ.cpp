#include "export/class_KMZ.h"

#include <stdexcept>

#include "export/class_KML.h"

namespace geolark {

namespace {

// The style map's icon, 147 characters with bare carriage returns, written as it is.
constexpr std::string_view kStyleMapText =
    "\r<icon xlink:href=\"root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\">\r"
    "  root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\r</icon>\r";
static_assert(kStyleMapText.size() == 147);

}  // namespace

TKMZ::TKMZ(const std::string& documentName, std::string mapsBase)
    : TXmlDocument("kml"), mapsBase_(std::move(mapsBase)) {
  XmlElement& document = Root().AddChild("Document");
  document.WriteAttribute("xmlns:xlink", kXLinkNamespace);
  document.WriteChildValue("name", documentName + ".kmz");
  document.WriteChildValue("visibility", "1");

  XmlElement& styleMap = document.AddChild("StyleMap");
  styleMap.WriteAttribute("id", "track");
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
  if (withPic) {
    placemark.AddChild("description")
        .SetRawValue("<![CDATA[<br/><table width='400'><tr><td></td></tr><tr><td><img src='" +
                     PicName + "' width='400'></td></tr></table>]]>");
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
  if (!pointsFolder_) {
    throw std::logic_error("TKMZ: the first placemark must carry SeqNo \"1\"");
  }
  if (SeqNo != "1" && !Stop) {
    placemark_ = &pointsFolder_->AddChild("Placemark");
    placemark_->WriteChildValue("name", Name);
    placemark_->WriteChildValue("visibility", withPic ? "1" : "0");
    AddLook(*placemark_, "224", "192");
    AddPositionAndTime(*placemark_);
  }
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
      path.AddChild("MultiGeometry")
          .AddChild("LineString")
          .WriteChildValue("coordinates", PathCoordinates);
      PathGenerated = true;
    }
  }
}

}  // namespace geolark
