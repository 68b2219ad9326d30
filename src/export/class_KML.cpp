/*
 * Builds a KML document with one line style and a Tracks folder, and gathers every point into a
 * single Path placemark holding a LineString. Without streaming, tuples collect in FCoordinates,
 * and the placemark is built only at the point marked LastRecord. When streaming, the placemark is
 * opened at the first point, and each tuple goes straight into the output text.
 */
#include "export/class_KML.h"

namespace geolark {

TKML::TKML(const std::string& documentName) : TXmlDocument("kml") {
  document_ = &Root().AddChild("Document");
  document_->WriteAttribute("xmlns:xlink", kXLinkNamespace);
  document_->WriteChildValue("name", documentName);
  document_->WriteChildValue("visibility", "1");
  style_ = &document_->AddChild("Style");
  style_->WriteAttribute("id", "lineStyle");
  lineStyle_ = &style_->AddChild("LineStyle");
  lineStyle_->WriteChildValue("colorMode", "random");
  lineStyle_->WriteChildValue("width", "4");
  folder_ = &document_->AddChild("Folder");
  folder_->WriteChildValue("name", "Tracks");
  folder_->WriteChildValue("visibility", "1");
}

void TKML::AddPlacemark() {
  // styleUrl is added before name is written, so the children come out in the order styleUrl,
  // name, MultiGeometry.
  placemark_ = &folder_->AddChild("Placemark");
  styleUrl_ = &placemark_->AddChild("styleUrl");
  placemark_->WriteChildValue("name", "Path");
  styleUrl_->SetValue("#lineStyle");
  multiGeometry_ = &placemark_->AddChild("MultiGeometry");
  lineString_ = &multiGeometry_->AddChild("LineString");
}

void TKML::AddPoint() {
  if (Streaming()) {
    // A streamed document's placemark is opened at the first point and its coordinates go
    // straight into the text, as the finished placemark would give them.
    std::string& out = DirectText();
    if (!lineString_) {
      AddPlacemark();
      OpenForDirectChildren(*lineString_);
      out.append((DepthOf(*lineString_) + 1) * 2, ' ');
      out.append("<coordinates>");
    }
    AppendTuple(out, !PlainTexts);
    if (LastRecord) {
      out.append("</coordinates>\r\n");
      DirectChildWritten(*lineString_, "coordinates");
    } else {
      SpillIfLarge();
    }
    return;
  }
  // The tuple is left unescaped here because the element's value is escaped when rendered; the
  // streamed path escapes itself because DirectText is written as it is.
  AppendTuple(FCoordinates, false);
  if (LastRecord) {
    AddPlacemark();
    lineString_->AddChild("coordinates").MoveValueFrom(FCoordinates);
  }
}

void TKML::AppendTuple(std::string& out, bool escaped) const {
  const auto text = [&](const std::string& value) {
    if (escaped) {
      AppendXmlEscaped(out, value);
    } else {
      out.append(value);
    }
  };
  // Only an exact "W" or "S" adds the sign. For example, "2.35" with "W", "48.85" with "N" and
  // "35" give "-2.35,48.85,35" followed by a CR.
  if (WE == "W") out.push_back('-');
  text(Longitude);
  out.push_back(',');
  if (NS == "S") out.push_back('-');
  text(Latitude);
  out.push_back(',');
  text(Altitude);
  out.push_back('\r');
}

}  // namespace geolark
