// XMP sidecars of raw camera files: the position of a raw file goes into NAME.EXT.xmp beside it
// (the name darktable, digiKam and RawTherapee look for), or into the sidecar it already has
// (NAME.EXT.xmp or NAME.xmp, the Lightroom name), which is edited as text: only the GPS
// properties set are replaced, every other byte of the packet stays. A sidecar is written whole
// (beside, then renamed) or not at all, and only after the XMP toolkit has read the new text
// back with the new position and with every property the old text had.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "photo/PhotoExif.h"

namespace geolark {

// One simple property of the EXIF schema (http://ns.adobe.com/exif/1.0/): local name and value.
struct TXmpProperty {
  std::string name;
  std::string value;
};

// A coordinate in the XMP form "DDD,MM.mmk": whole degrees, decimal minutes (up to 8 decimals)
// and the reference letter.
std::string XmpCoordinate(const double degreesMinutesSeconds[3], std::string_view ref);
// Reads "DDD,MM,SSk" or "DDD,MM.mmk" into the reference letter and degrees, minutes, seconds.
bool ParseXmpCoordinate(std::string_view text, std::string& ref, double dms[3]);

// GPSVersionID, GPSLatitude, GPSLongitude, and when the position holds them GPSAltitudeRef and
// GPSAltitude (1 and the magnitude below sea level) and GPSTimeStamp (universal time).
std::vector<TXmpProperty> XmpGpsProperties(const TGpsPosition& position);

// A new sidecar packet holding these properties.
std::string NewXmpPacket(const std::vector<TXmpProperty>& properties);

// `packet` with the properties set: each property of that name (an attribute or an element of a
// top-level rdf:Description) is removed, and one rdf:Description holding them all is added at
// the end of rdf:RDF; nothing else changes. nullopt, with the reason in `refusal`, when the text
// cannot be edited safely (not well-formed, a document type, no rdf:RDF).
std::optional<std::string> SetXmpProperties(std::string_view packet,
                                            const std::vector<TXmpProperty>& properties,
                                            UserText* refusal = nullptr);

// The sidecars the raw file already has: NAME.EXT.xmp, then NAME.xmp ("xmp" in either letter
// case); regular files (or links to them) only.
std::vector<std::string> ExistingSidecars(const std::string& rawPath);
// The name of the sidecar made for a raw file that has none: NAME.EXT.xmp.
std::string NewSidecarName(const std::string& rawPath);

// Writes the position into the raw file's sidecars: each existing one is edited, else
// NAME.EXT.xmp is made. The raw file is not opened. False, with every sidecar left as it was and
// the reason in `refusal`, when a sidecar cannot be edited safely or does not read back; throws
// GeolarkError naming the sidecar and the cause when it cannot be read or written.
bool WriteSidecarPosition(const std::string& rawPath, const TGpsPosition& position,
                          UserText* refusal = nullptr);

// The GPS fields of the raw file's first existing sidecar that holds a position (version,
// references, degrees, minutes, seconds); nullopt when none does.
std::optional<TExifParams> ReadSidecarGps(const std::string& rawPath);

// The EXIF parameters a photo's labels show: a JPEG's own (nullopt when it is no readable JPEG);
// a raw file's, with the position of its sidecar when one holds a position. Throws
// GeolarkError naming the file when it cannot be opened.
std::optional<TExifParams> ReadPhotoExifParams(const std::string& path);

}  // namespace geolark
