// libFuzzer target: the in-place GPS writer on any bytes. Nothing may crash or hang; a photo it
// writes keeps every byte outside the EXIF segment, reads back in exiv2 with the new position
// whenever exiv2 could read the original, and a second write does not make it grow.
// With GEOLARK_FUZZ_OUT set, every written photo is also saved there (to check with exiftool).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "photo/ExifInPlace.h"
#include "photo/PhotoExif.h"

namespace {

// Stops with the line of the broken promise.
#define CHECK(ok)                                                           \
  do {                                                                      \
    if (!(ok)) {                                                            \
      std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #ok); \
      std::abort();                                                         \
    }                                                                       \
  } while (false)

geolark::TGpsPosition Position() {
  geolark::TGpsPosition p;
  p.LatitudeRef = "S";
  p.Latitude[0] = 33, p.Latitude[1] = 47, p.Latitude[2] = 59.5;
  p.LongitudeRef = "W";
  p.Longitude[0] = 121, p.Longitude[1] = 2, p.Longitude[2] = 3;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const geolark::TExifEdit edit = geolark::WriteGpsInPlace(in, Position());
  if (!edit.written) {
    CHECK(!edit.refusal.Empty());
    return 0;
  }
  const std::string& out = edit.jpeg;
  if (const char* dir = std::getenv("GEOLARK_FUZZ_OUT")) {
    static int n = 0;
    const std::string name = std::string(dir) + "/out-" + std::to_string(n++) + ".jpg";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
      std::fwrite(out.data(), 1, out.size(), f);
      std::fclose(f);
    }
  }
  // Only the EXIF segment changed: the bytes before it and after it are the same.
  std::size_t head = 0;
  while (head < in.size() && head < out.size() && in[head] == out[head]) ++head;
  std::size_t tail = 0;
  while (tail < in.size() - head && tail < out.size() - head &&
         in[in.size() - 1 - tail] == out[out.size() - 1 - tail]) {
    ++tail;
  }
  CHECK(head >= 4);  // at least the start marker and the APP1 marker agree
  const std::size_t segment = out.size() - head - tail;
  CHECK(segment <= 65535 + 2);

  const auto before = geolark::ReadExifParams(in);
  const auto after = geolark::ReadExifParams(out);
  if (before && before->HasExif) {
    CHECK(after && after->HasExif && after->GPSVersion == "2.2.0.0" &&
          after->GPSLatitudeRef == "S" && after->GPSLongitudeRef == "W" &&
          after->GPSLatitudeDegree == 33 && after->GPSLongitudeMinutes == 2 &&
          after->DateTimeOriginal == before->DateTimeOriginal);
  }
  const geolark::TExifEdit again = geolark::WriteGpsInPlace(out, Position());
  CHECK(again.written && again.jpeg.size() <= out.size());

  return 0;
}
