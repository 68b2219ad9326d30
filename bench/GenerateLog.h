// A seeded generator of realistic logs for benchmarks: 1-second fixes, journeys separated by gaps,
// modes 1 to 4, a few percent points of interest, some photo rows, points in every hemisphere.
#pragma once

#include <cstdint>
#include <string>

namespace geolark::bench {

struct LogShape {
  std::size_t points = 10000;
  std::uint64_t seed = 20081217;
  double poiShare = 0.02;       // share of points of interest
  std::size_t photoRows = 200;  // records that carry a photo
};

// The log as nav text (CR LF lines).
std::string GenerateNavText(const LogShape& shape);
// Writes the log to a file; throws GeolarkError on failure.
void GenerateNavFile(const LogShape& shape, const std::string& fileName);

}  // namespace geolark::bench
