/*
 * Turns a LogShape into nav text by a seeded random walk. The walk makes journeys of 500 to 4499
 * one-second fixes, each begun near one of five start points after a pause, with heading and speed
 * drifting. AppendNavLine formats each record into one string, and GenerateNavFile writes that
 * string through WriteFileAtomically. Every random draw comes from one generator, so equal shapes
 * give equal text.
 */
#include "GenerateLog.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "store/AtomicFile.h"
#include "store/NavFile.h"

namespace geolark::bench {

std::string GenerateNavText(const LogShape& shape) {
  std::mt19937_64 rng(shape.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Start points of journeys, one per hemisphere pair, so that S and W both occur.
  const double starts[][2] = {{25.0339, 121.5634},
                              {-33.45, -70.66},
                              {47.3769, 8.5417},
                              {40.7128, -74.006},
                              {-33.8688, 151.2093}};
  std::string out;
  out.reserve(shape.points * 64);
  LogRecord r;
  r.nulls = 0;
  DateTime t = EncodeDateTime(2008, 5, 17, 6, 0, 0);
  int journey = 0;
  std::size_t left = 0;  // points left in the current journey
  double lat = 0, lon = 0, heading = 0, speed = 0;
  int mode = 1;
  // Spacing of photo rows: 10000 points and 200 rows give 50, and the rows fall at i = 25, 75,
  // 125, ...; photoRows 0 gives 0, which turns them off and avoids the division.
  const std::size_t photoEvery =
      shape.photoRows > 0 ? std::max<std::size_t>(1, shape.points / shape.photoRows) : 0;
  std::size_t photos = 0;
  for (std::size_t i = 0; i < shape.points; ++i) {
    if (left == 0) {
      // A new journey after a pause of 20 minutes to two days.
      ++journey;
      left = 500 + static_cast<std::size_t>(unit(rng) * 4000);
      t += 1200 + static_cast<DateTime>(unit(rng) * 2 * 86400);
      // journey is raised before this lookup, so the first journey takes starts[1] and the cycle
      // wraps after five.
      const auto& s = starts[static_cast<std::size_t>(journey) % 5];
      lat = s[0] + (unit(rng) - 0.5) * 0.2;
      lon = s[1] + (unit(rng) - 0.5) * 0.2;
      heading = unit(rng) * 6.283185307179586;
      mode = 1 + static_cast<int>(unit(rng) * 4);
      speed = 0;
    }
    --left;
    t += 1;
    heading += (unit(rng) - 0.5) * 0.2;
    // Each second speed changes by -1.8 to +2.2 km/h, averaging +0.2, clamped to 0 to 35 in mode 4
    // and 0 to 120 otherwise.
    speed = std::clamp(speed + (unit(rng) - 0.45) * 4, 0.0, mode == 4 ? 35.0 : 120.0);
    const double step = speed / 3600.0 / 111.0;  // degrees per second, roughly
    lat += step * std::cos(heading);
    // Longitude degrees shrink with cos(latitude); the 0.2 floor caps the stretch at five times.
    lon += step * std::sin(heading) / std::max(0.2, std::cos(lat * 3.141592653589793 / 180));
    r.dateTime = t;
    r.latitude = std::round(std::fabs(lat) * 1e6) / 1e6;
    r.ns = lat < 0 ? 'S' : 'N';
    r.longitude = std::round(std::fabs(lon) * 1e6) / 1e6;
    r.ew = lon < 0 ? 'W' : 'E';
    r.altitude = static_cast<std::int32_t>(120 + 80 * std::sin(static_cast<double>(i) / 900.0));
    r.speed = std::round(speed * 10) / 10;
    r.mode = unit(rng) < shape.poiShare ? -1 : mode;
    r.journeyIndex = journey;
    RecordTexts texts;
    if (photoEvery && i % photoEvery == photoEvery / 2 && photos < shape.photoRows) {
      texts.path = "/home/ann/Pictures/Trip " + std::to_string(journey);
      texts.filename = "IMG_" + std::to_string(1000 + photos) + ".JPG";
      ++photos;
    }
    AppendNavLine(out, r, texts);
  }
  return out;
}

void GenerateNavFile(const LogShape& shape, const std::string& fileName) {
  WriteFileAtomically(fileName, GenerateNavText(shape));
}

}  // namespace geolark::bench
