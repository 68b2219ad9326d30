// libFuzzer target: the read-and-rewrite path of photos with any bytes. Nothing may crash or
// hang, and a rewrite must give a photo that reads again with the new position.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "photo/PhotoExif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)geolark::ReadExifParams(bytes);
  geolark::TGpsPosition position;
  position.LatitudeRef = "S";
  position.Latitude[0] = 33;
  position.Latitude[1] = 47;
  position.Latitude[2] = 60;
  position.LongitudeRef = "W";
  position.Longitude[0] = 121;
  const auto out = geolark::RewriteGpsPosition(bytes, position);
  if (out) {
    const auto again = geolark::ReadExifParams(*out);
    if (!again || !again->HasExif || again->GPSLatitudeRef != "S" || again->GPSVersion != "2.2.0.0" ||
        again->GPSLatitudeDegree != 33) {
      std::abort();
    }
  }
  return 0;
}
