// The adapter to exiv2 0.27: everything the photo mapping needs of the library stays here.
#include "photo/PhotoExif.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

#include "photo/ExifInPlace.h"
#include "photo/ExifLibrary.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// The marker walk of a JPEG up to its first start-of-scan marker: where that marker stands and
// where the first EXIF APP1 segment lies. `scan` is npos when the walk fails.
struct JpegLayout {
  std::size_t scan = std::string_view::npos;
  std::size_t exifBegin = std::string_view::npos;
  std::size_t exifEnd = std::string_view::npos;
};

JpegLayout WalkJpeg(std::string_view jpeg) {
  JpegLayout layout;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return layout;
  std::size_t i = 2;
  while (i + 1 < jpeg.size()) {
    if (byte(i) != 0xFF) return layout;
    while (i + 1 < jpeg.size() && byte(i + 1) == 0xFF) ++i;  // fill bytes
    if (i + 1 >= jpeg.size()) break;
    const unsigned char marker = byte(i + 1);
    if (marker == 0xDA) {
      layout.scan = i;
      return layout;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (i + 3 >= jpeg.size()) break;
    const std::size_t length = (std::size_t{byte(i + 2)} << 8) | byte(i + 3);
    if (length < 2) break;
    if (marker == 0xE1 && layout.exifBegin == std::string_view::npos && length >= 8 &&
        i + 10 <= jpeg.size() && jpeg.substr(i + 4, 6) == std::string_view("Exif\0\0", 6)) {
      layout.exifBegin = i;
      layout.exifEnd = i + 2 + length;
    }
    i += 2 + length;
  }
  layout.scan = std::string_view::npos;
  return layout;
}

// The TIFF structure of an EXIF segment, read without the library: quick enough to run on the
// beginning of every file of a folder.
class TiffReader {
 public:
  explicit TiffReader(std::string_view tiff) : tiff_(tiff) {
    if (tiff.size() >= 8 && tiff.substr(0, 4) == std::string_view("II\x2A\0", 4)) {
      valid_ = true;
      big_ = false;
    } else if (tiff.size() >= 8 && tiff.substr(0, 4) == std::string_view("MM\0\x2A", 4)) {
      valid_ = true;
      big_ = true;
    }
  }
  bool Valid() const { return valid_; }
  std::uint32_t U16(std::size_t at) const {
    if (at + 2 > tiff_.size()) return 0;
    const auto b0 = static_cast<unsigned char>(tiff_[at]);
    const auto b1 = static_cast<unsigned char>(tiff_[at + 1]);
    return big_ ? (std::uint32_t{b0} << 8) | b1 : (std::uint32_t{b1} << 8) | b0;
  }
  std::uint32_t U32(std::size_t at) const {
    return big_ ? (U16(at) << 16) | U16(at + 2) : (U16(at + 2) << 16) | U16(at);
  }
  // The value of a SHORT or LONG entry of the IFD at `ifd`; nullopt when absent.
  std::optional<std::uint32_t> Entry(std::size_t ifd, std::uint16_t tag) const {
    const std::uint32_t count = U16(ifd);
    if (ifd + 2 + std::size_t{count} * 12 > tiff_.size()) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t e = ifd + 2 + std::size_t{i} * 12;
      if (U16(e) != tag) continue;
      const std::uint32_t type = U16(e + 2);
      if (type == 3) return U16(e + 8);
      if (type == 4) return U32(e + 8);
      return std::nullopt;
    }
    return std::nullopt;
  }
  // Offset of the IFD that follows the one at `ifd` (0 when none).
  std::uint32_t Next(std::size_t ifd) const {
    const std::size_t at = ifd + 2 + std::size_t{U16(ifd)} * 12;
    return at + 4 <= tiff_.size() ? U32(at) : 0;
  }

 private:
  std::string_view tiff_;
  bool valid_ = false;
  bool big_ = false;
};

// An opened JPEG with its metadata read; null when the bytes are not a readable JPEG.
std::unique_ptr<Exiv2::Image> OpenJpeg(std::string_view jpeg) {
  exif_library::SetUp();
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
  // Rationals are divided in double precision: 12340000 / 1000000 reads as 12.34, where the
  // library's float would give 12.3400001525879.
  const auto* rationals = dynamic_cast<const Exiv2::URationalValue*>(&it->value());
  for (long i = 0; i < 3 && i < it->count(); ++i) {
    double v = 0;
    if (rationals && static_cast<std::size_t>(i) < rationals->value_.size()) {
      const auto [numerator, denominator] = rationals->value_[static_cast<std::size_t>(i)];
      v = denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
    } else {
      v = static_cast<double>(it->toFloat(i));
    }
    *parts[i] = std::isfinite(v) ? v : 0.0;
  }
}

// Values read back against the doubles written.
bool Near(double read, double written) {
  return std::fabs(read - written) <= 1e-6 * std::max(1.0, std::fabs(written));
}

}  // namespace

namespace exif_library {

void SetUp() {
  // exiv2 keeps process-wide state: its warning output, the switch of its ISO media reader and
  // the XMP toolkit, which must be set up once, with a lock, before threads use it.
  static std::once_flag once;
  static std::mutex xmpLock;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::enableBMFF(true);
    Exiv2::XmpParser::initialize(
        [](void* data, bool lock) {
          auto* m = static_cast<std::mutex*>(data);
          if (lock) {
            m->lock();
          } else {
            m->unlock();
          }
        },
        &xmpLock);
  });
}

TExifParams ParamsOf(const Exiv2::ExifData& exif) {
  TExifParams p;
  p.HasExif = !exif.empty();
  if (!p.HasExif) return p;
  p.DateTimeOriginal = AsciiOf(exif, "Exif.Photo.DateTimeOriginal");
  if (p.DateTimeOriginal.size() > 255) p.DateTimeOriginal.resize(255);
  for (const std::uint16_t tag : {std::uint16_t{0x9011}, std::uint16_t{0x9010}}) {
    // OffsetTimeOriginal, else OffsetTime
    const auto zone = exif.findKey(Exiv2::ExifKey(tag, "Photo"));
    if (zone == exif.end()) continue;
    p.ZoneOffset = zone->toString();
    // A text of its declared length may carry its terminating zero bytes.
    while (!p.ZoneOffset.empty() && p.ZoneOffset.back() == '\0') p.ZoneOffset.pop_back();
    if (p.ZoneOffset.size() > 32) p.ZoneOffset.resize(32);
    if (!p.ZoneOffset.empty()) break;
  }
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
}

}  // namespace exif_library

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
    return exif_library::ParamsOf(image->exifData());
  } catch (const std::exception&) {
    // exiv2 reports malformed data as exceptions (its own and the standard ones).
    return std::nullopt;
  }
}

std::optional<std::string> RewriteGpsPosition(std::string_view jpeg, const TGpsPosition& position,
                                              UserText* refusal) {
  auto refuse = [&]() -> std::optional<std::string> {
    if (refusal) {
      *refusal =
          UserText("RefusalNoReadBack", "its EXIF block does not read back with the new GPS tags");
    }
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
      return refuse();
    }
  } catch (const std::exception&) {
    return refuse();
  }
  return std::move(edit.jpeg);
}

std::string_view ExifThumbnail(std::string_view head) {
  const JpegLayout layout = WalkJpeg(head);
  if (layout.exifBegin == std::string_view::npos || layout.exifEnd > head.size()) return {};
  const std::string_view tiff =
      head.substr(layout.exifBegin + 10, layout.exifEnd - layout.exifBegin - 10);
  const TiffReader reader(tiff);
  if (!reader.Valid()) return {};
  const std::uint32_t ifd0 = reader.U32(4);
  if (ifd0 < 8 || ifd0 >= tiff.size()) return {};
  const std::uint32_t ifd1 = reader.Next(ifd0);
  if (ifd1 < 8 || ifd1 >= tiff.size() || ifd1 == ifd0) return {};
  const auto offset = reader.Entry(ifd1, 0x0201);
  const auto length = reader.Entry(ifd1, 0x0202);
  if (!offset || !length || *length < 4 || *offset > tiff.size() ||
      *length > tiff.size() - *offset) {
    return {};
  }
  const std::string_view thumb = tiff.substr(*offset, *length);
  if (static_cast<unsigned char>(thumb[0]) != 0xFF || static_cast<unsigned char>(thumb[1]) != 0xD8)
    return {};
  return thumb;
}

int ExifOrientation(std::string_view head) {
  const JpegLayout layout = WalkJpeg(head);
  if (layout.exifBegin == std::string_view::npos || layout.exifEnd > head.size()) return 1;
  const std::string_view tiff =
      head.substr(layout.exifBegin + 10, layout.exifEnd - layout.exifBegin - 10);
  const TiffReader reader(tiff);
  if (!reader.Valid()) return 1;
  const std::uint32_t ifd0 = reader.U32(4);
  if (ifd0 < 8 || ifd0 >= tiff.size()) return 1;
  const auto orientation = reader.Entry(ifd0, 0x0112);
  return orientation && *orientation >= 1 && *orientation <= 8 ? static_cast<int>(*orientation) : 1;
}

}  // namespace geolark
