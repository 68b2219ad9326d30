// TKML: the exported points as a KML document for Google Earth: a line style, a folder "Tracks"
// and, once the last point has arrived, one placemark "Path" whose line string holds every point.
#pragma once

#include <string>

#include "export/XmlDocument.h"

namespace geolark {

class TKML : public TXmlDocument {
 public:
  explicit TKML(const std::string& documentName);

  // The next point, decimal degrees without sign, with its hemisphere letters.
  std::string Latitude;
  std::string Longitude;
  std::string Altitude;
  std::string NS;
  std::string WE;
  // Set before the last point is added: that call builds the "Path" placemark.
  bool LastRecord = false;
  // The texts are numbers, which hold no character XML escapes: a streamed document then writes
  // them as they are, without looking for one.
  bool PlainTexts = false;

  // Appends the point's tuple "lon,lat,alt" + CR to the coordinates; with LastRecord set, adds
  // the placemark with all tuples so far.
  void AddPoint();
  // Room for the coordinates of this many points, so that a long track is not copied as it grows.
  // (A streamed document needs none: its points go to the file as they come.)
  void ReservePoints(std::size_t points) {
    if (!Streaming()) FCoordinates.reserve(points * 32 + 64);
  }

 private:
  void AddPlacemark();
  // The point as "lon,lat,alt" + CR; `escaped`: with the texts' XML entities.
  void AppendTuple(std::string& out, bool escaped) const;

  XmlElement* document_;
  XmlElement* style_;
  XmlElement* lineStyle_;
  XmlElement* folder_;
  XmlElement* placemark_ = nullptr;
  XmlElement* styleUrl_ = nullptr;
  XmlElement* multiGeometry_ = nullptr;
  XmlElement* lineString_ = nullptr;
  std::string FCoordinates;
};

// The XLink namespace that the KML and KMZ documents declare.
inline constexpr const char* kXLinkNamespace = "http://www.w3.org/1999/xlink";

}  // namespace geolark
