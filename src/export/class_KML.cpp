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

void TKML::AddPoint() {
  if (WE == "W") FCoordinates.push_back('-');
  FCoordinates.append(Longitude);
  FCoordinates.push_back(',');
  if (NS == "S") FCoordinates.push_back('-');
  FCoordinates.append(Latitude);
  FCoordinates.push_back(',');
  FCoordinates.append(Altitude);
  FCoordinates.push_back('\r');
  if (LastRecord) {
    placemark_ = &folder_->AddChild("Placemark");
    styleUrl_ = &placemark_->AddChild("styleUrl");
    placemark_->WriteChildValue("name", "Path");
    styleUrl_->SetValue("#lineStyle");
    multiGeometry_ = &placemark_->AddChild("MultiGeometry");
    lineString_ = &multiGeometry_->AddChild("LineString");
    lineString_->AddChild("coordinates").MoveValueFrom(FCoordinates);
  }
}

}  // namespace geolark
