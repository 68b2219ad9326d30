// TKMZ: the KML document of a KMZ archive: a "Start" placemark, one placemark per intermediate
// kept record, a "Stop" placemark and a "Path" placemark whose line joins them. Placemarks of
// records with a photo show it in their balloon with a camera icon.
#pragma once

#include <cstdint>
#include <string>

#include "export/XmlDocument.h"

namespace geolark {

// Host of the Google Maps icons that the document's styles name.
inline constexpr const char* kDefaultMapsBase = "http://maps.google.com";

class TKMZ : public TXmlDocument {
 public:
  // Builds the skeleton: document name (+ ".kmz"), the style map and styles, the Tracks folder.
  explicit TKMZ(const std::string& documentName, std::string mapsBase = kDefaultMapsBase);

  // Values of the next placemark; each setter only stores the value.
  std::string SeqNo;  // "1" opens the journey folder and makes the Start placemark
  std::string Name;
  std::string Description;  // not written
  std::string PicName;
  std::string Heading;  // not written
  std::string Range;    // not written
  std::string Tilt;     // not written
  std::string Latitude;
  std::string Longitude;
  std::string Altitude;
  bool withPic = false;
  std::int32_t Speed = 0;  // not written (the caller puts it into Name)
  bool Stop = false;
  std::string TimeStamp;
  std::string StartName;
  bool OmitKMZPoint = false;  // not used
  bool PathGenerated = false;
  bool IsLandMark = false;

  void AddPlacemark();

 private:
  void AddLook(XmlElement& placemark, const char* x, const char* y);
  void AddPositionAndTime(XmlElement& placemark);

  std::string mapsBase_;
  std::string PathCoordinates;
  XmlElement* tracksFolder_;
  XmlElement* journeyFolder_ = nullptr;
  XmlElement* pointsFolder_ = nullptr;
  XmlElement* placemark_ = nullptr;
};

}  // namespace geolark
