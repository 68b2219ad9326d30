// TGPX: a track as a GPX 1.1 document, one track with one segment, one trkpt per point.
#pragma once

#include <string>

#include "export/XmlDocument.h"

namespace geolark {

class TGPX : public TXmlDocument {
 public:
  // Builds the skeleton: gpx root with its five attributes, trk with its name, an empty trkseg.
  explicit TGPX(const std::string& trackName);

  // Texts of the next point; each setter only stores the text.
  std::string trkTime;  // "YYYY-MM-DDTHH:mm:ssZ"
  std::string trkLongitude;
  std::string trkLatitude;
  std::string trkAltitude;
  std::string trkSpeed;
  std::string trkDesc;
  // The texts are numbers and dates, which hold no character XML escapes: a streamed document
  // then writes them as they are, without looking for one.
  bool PlainTexts = false;

  // Appends one trkpt made from the current texts. The trkpt before it is finished then and
  // leaves the tree (streamed when the document streams to its file).
  void AddTrackPoint();

 private:
  XmlElement* trk_;
  XmlElement* trkseg_;
  XmlElement* trkpt_ = nullptr;
  bool direct_ = false;  // the points are written straight into the streamed text
};

}  // namespace geolark
