// The GEOLARK_PORT_<n> variables through which tests put the emulated logger behind a port
// number, and times of generated tracks.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/DateTime.h"

namespace geolark::test {

// Seconds since 1970 of a UTC time.
inline std::int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDateTime(y, mo, d, h, mi, s) - 25569LL * 86400;
}

// Removes every GEOLARK_PORT_<n> variable.
inline void ClearPortVariables() {
  std::vector<std::string> names;
  for (char** env = environ; *env; ++env) {
    const std::string entry(*env);
    if (entry.rfind("GEOLARK_PORT_", 0) == 0) names.push_back(entry.substr(0, entry.find('=')));
  }
  for (const auto& n : names) ::unsetenv(n.c_str());
}

// Puts `path` (a pseudo-terminal) behind port number `port`.
inline void MapPort(int port, const std::string& path) {
  ::setenv(("GEOLARK_PORT_" + std::to_string(port)).c_str(), path.c_str(), 1);
}

}  // namespace geolark::test
