// Placeholder until the track export lands.
#include "store/DataModuleGeolark.h"

namespace geolark {

void TdmGeolark::ExportToFile(int, const std::string&) {
  throw GeolarkError("Track export is not available yet.");
}

}  // namespace geolark
