// EXIF of JPEG photos: what the photo mapping reads (capture time, GPS fields) and the rewrite of
// the GPS position. The only place that knows the imaging library, which reads and checks; the
// GPS IFD itself is written at the byte level (ExifInPlace). It works on bytes in memory, the
// file handling is PhotoFile's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "store/DateTime.h"
#include "store/UserText.h"

namespace geolark {

// The EXIF parameters of one photo.
struct TExifParams {
  bool HasExif = false;          // the photo carries an EXIF segment with at least one tag
  std::string DateTimeOriginal;  // tag 36867 as stored, empty when absent
  // The camera's zone for DateTimeOriginal: OffsetTimeOriginal (36881), else OffsetTime (36880),
  // as stored ("+05:30"); empty when the photo has neither.
  std::string ZoneOffset;
  std::string GPSVersion;  // "2.2.0.0" form, empty when absent
  std::string GPSLatitudeRef;
  std::string GPSLongitudeRef;
  // Degrees, minutes and seconds as stored (0 when absent).
  double GPSLatitudeDegree = 0, GPSLatitudeMinutes = 0, GPSLatitudeSeconds = 0;
  double GPSLongitudeDegree = 0, GPSLongitudeMinutes = 0, GPSLongitudeSeconds = 0;
};

// The position written into a photo: hemisphere letters (an empty letter writes no reference
// tag) and unsigned degrees, minutes, seconds.
struct TGpsPosition {
  std::string LatitudeRef;
  double Latitude[3] = {0, 0, 0};
  std::string LongitudeRef;
  double Longitude[3] = {0, 0, 0};
  // Written only when set (else the photo's own tags are kept): the altitude in metres (negative
  // below sea level: GPSAltitudeRef 1 and the magnitude), and the universal date and time of the
  // fix (GPSDateStamp "yyyy:mm:dd", GPSTimeStamp hours, minutes, seconds).
  std::optional<double> AltitudeMetres;
  std::optional<DateTime> UniversalTime;
};

// The EXIF parameters of a JPEG held in memory; nullopt when the bytes are not a JPEG whose
// metadata can be read. A JPEG without EXIF gives parameters with HasExif false.
std::optional<TExifParams> ReadExifParams(std::string_view jpeg);

// The JPEG with its GPS IFD rewritten in place (see ExifInPlace.h) and read back by the EXIF
// library with the new position: GPSVersionID 2.2.0.0, the two references and the two
// coordinates set, every other GPS tag kept (an empty ASCII GPS tag is left out), every other
// byte of the photo kept but the pointers to the new GPS IFD and the APP1 length. nullopt, with
// the reason in `refusal` when given, when the photo is left as it was.
std::optional<std::string> RewriteGpsPosition(std::string_view jpeg, const TGpsPosition& position,
                                              UserText* refusal = nullptr);

// The JPEG thumbnail that the EXIF segment carries (IFD1's JPEGInterchangeFormat), as a view into
// `head`; empty when there is none or it does not lie whole inside `head`. `head` may be only the
// beginning of the file: the EXIF segment stands before the image data, within its first 128 KiB.
std::string_view ExifThumbnail(std::string_view head);

// The EXIF Orientation (IFD0 tag 0x0112, 1..8) of the JPEG that `head` begins; 1 (upright) when
// there is none or it is out of range.
int ExifOrientation(std::string_view head);

// A GPS RATIONAL for an unsigned value: the denominator starts at 1000000 and is divided by ten
// while value × denominator exceeds 2147483640; the numerator is value × denominator rounded to
// the nearest integer, halves to even.
std::pair<std::uint32_t, std::uint32_t> GpsRational(double value);

}  // namespace geolark
