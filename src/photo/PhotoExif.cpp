// The adapter to exiv2 0.27: everything the photo mapping needs of the library stays here.
#include "photo/PhotoExif.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

#include "photo/ExifInPlace.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// exiv2 keeps process-wide state: its warning output (muted: failures come back as our results)
// and the XMP toolkit, which must be set up once before threads use it.
void SetUpLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

// An opened JPEG with its metadata read; null when the bytes are not a readable JPEG.
std::unique_ptr<Exiv2::Image> OpenJpeg(std::string_view jpeg) {
  SetUpLibrary();
  const auto* data = reinterpret_cast<const Exiv2::byte*>(jpeg.data());
  const auto size = static_cast<long>(jpeg.size());
  if (jpeg.size() > 0x7FFFFFFF ||
      Exiv2::ImageFactory::getType(data, size) != Exiv2::ImageType::jpeg) {
    return {};
  }
  std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(data, size).release());
  if (!image) return {};
  image->readMetadata();
  return image;
}

std::string AsciiOf(const Exiv2::ExifData& exif, const char* key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end()) return {};
  return it->toString();
}

void ReadTriple(const Exiv2::ExifData& exif, const char* key, double& d, double& m, double& s) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end()) return;
  double* parts[3] = {&d, &m, &s};
  for (long i = 0; i < 3 && i < it->count(); ++i) {
    const float v = it->toFloat(i);
    *parts[i] = std::isfinite(v) ? static_cast<double>(v) : 0.0;
  }
}

// Values read back as float (exiv2's toFloat) against the doubles written.
bool Near(double read, double written) {
  return std::fabs(read - written) <= 1e-6 * std::max(1.0, std::fabs(written));
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> GpsRational(double value) {
  if (!std::isfinite(value) || value <= 0) return {0, 1000000};
  std::uint32_t denominator = 1000000;
  while (denominator > 1 && value * denominator > 2147483640.0) denominator /= 10;
  const double numerator = RoundHalfEven(value * denominator);
  if (numerator > 4294967295.0) return {4294967295u, denominator};
  return {static_cast<std::uint32_t>(numerator), denominator};
}

std::optional<TExifParams> ReadExifParams(std::string_view jpeg) {
  try {
    const auto image = OpenJpeg(jpeg);
    if (!image) return std::nullopt;
    const Exiv2::ExifData& exif = image->exifData();
    TExifParams p;
    p.HasExif = !exif.empty();
    if (!p.HasExif) return p;
    p.DateTimeOriginal = AsciiOf(exif, "Exif.Photo.DateTimeOriginal");
    if (p.DateTimeOriginal.size() > 255) p.DateTimeOriginal.resize(255);
    const auto version = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"));
    if (version != exif.end()) {
      for (long i = 0; i < version->count() && i < 4; ++i) {
        if (i > 0) p.GPSVersion.push_back('.');
        p.GPSVersion += std::to_string(version->toLong(i));
      }
    }
    p.GPSLatitudeRef = AsciiOf(exif, "Exif.GPSInfo.GPSLatitudeRef");
    p.GPSLongitudeRef = AsciiOf(exif, "Exif.GPSInfo.GPSLongitudeRef");
    ReadTriple(exif, "Exif.GPSInfo.GPSLatitude", p.GPSLatitudeDegree, p.GPSLatitudeMinutes,
               p.GPSLatitudeSeconds);
    ReadTriple(exif, "Exif.GPSInfo.GPSLongitude", p.GPSLongitudeDegree, p.GPSLongitudeMinutes,
               p.GPSLongitudeSeconds);
    return p;
  } catch (const std::exception&) {
    // exiv2 reports malformed data as exceptions (its own and the standard ones).
    return std::nullopt;
  }
}

std::optional<std::string> RewriteGpsPosition(std::string_view jpeg, const TGpsPosition& position,
                                              std::string* refusal) {
  auto refuse = [&](const char* reason) -> std::optional<std::string> {
    if (refusal) *refusal = reason;
    return std::nullopt;
  };
  TExifEdit edit = WriteGpsInPlace(jpeg, position);
  if (!edit.written) {
    if (refusal) *refusal = edit.refusal;
    return std::nullopt;
  }
  // The photo must read back with what was written.
  try {
    const std::optional<TExifParams> check = ReadExifParams(edit.jpeg);
    if (!check || !check->HasExif || check->GPSVersion != "2.2.0.0" ||
        check->GPSLatitudeRef != position.LatitudeRef ||
        check->GPSLongitudeRef != position.LongitudeRef ||
        !Near(check->GPSLatitudeDegree, position.Latitude[0]) ||
        !Near(check->GPSLatitudeMinutes, position.Latitude[1]) ||
        !Near(check->GPSLatitudeSeconds, position.Latitude[2]) ||
        !Near(check->GPSLongitudeDegree, position.Longitude[0]) ||
        !Near(check->GPSLongitudeMinutes, position.Longitude[1]) ||
        !Near(check->GPSLongitudeSeconds, position.Longitude[2])) {
      return refuse("its EXIF block does not read back with the new GPS tags");
    }
  } catch (const std::exception&) {
    return refuse("its EXIF block does not read back with the new GPS tags");
  }
  return std::move(edit.jpeg);
}

}  // namespace geolark
