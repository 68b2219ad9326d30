#include "map/MapLayer.h"

#include <filesystem>

#include "app/InstallPaths.h"
#include "map/class_MAP.h"

#ifndef GEOLARK_MAPLAYER_DIR
#define GEOLARK_MAPLAYER_DIR ""
#endif

namespace geolark {

std::string BundledLayerFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = ProgramFolder();
  if (!program.empty()) {
    for (const fs::path& candidate :
         {program / kMapLayerFolderName, SharedDataFolder() / kMapLayerFolderName}) {
      if (fs::is_directory(candidate, ec)) return candidate.string();
    }
  }
  const fs::path built = GEOLARK_MAPLAYER_DIR;
  if (RunFromBuildTree() && !built.empty() && fs::is_directory(built, ec)) return built.string();
  return {};
}

std::string EffectiveMapsBase(const TSettings& settings) {
  std::string base = settings.MapsBase;
  if (base.empty()) {
    const std::string folder = BundledLayerFolder();
    base = folder.empty() ? std::string("file:///") + kMapLayerFolderName : FileUrl(folder);
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace geolark
