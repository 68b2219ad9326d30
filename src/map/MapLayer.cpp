/*
 * Finds the map layer installed with the program and turns the MapsBase setting into the base URL
 * the map page embeds. BundledLayerFolder tries the program's folder, then the shared data folder,
 * then the build's own folder. EffectiveMapsBase uses that folder when the setting is empty.
 * Otherwise it checks the setting's scheme and host part and percent-encodes any byte outside a
 * fixed set.
 */
#include "map/MapLayer.h"

#include <cctype>
#include <filesystem>
#include <string_view>

#include "app/InstallPaths.h"
#include "map/class_MAP.h"
#include "store/NavFile.h"

#ifndef GEOLARK_MAPLAYER_DIR
// Without a folder given by the build, the build-tree fallback is empty and is skipped.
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
      // The error_code form of is_directory lets a candidate that cannot be checked count as
      // missing instead of throwing.
      if (fs::is_directory(candidate, ec)) return candidate.string();
    }
  }
  const fs::path built = GEOLARK_MAPLAYER_DIR;
  if (RunFromBuildTree() && !built.empty() && fs::is_directory(built, ec)) return built.string();
  return {};
}

namespace {

// Bytes a URL may hold as they are, safe in a double-quoted attribute and script string.
bool KeptInUrl(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~:/?#[]@!$()*+,;=%").find(static_cast<char>(c)) !=
             std::string_view::npos;
}

// The prefix must be lower case, because only the text side is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string EffectiveMapsBase(const TSettings& settings) {
  std::string base;
  if (settings.MapsBase.empty()) {
    const std::string folder = BundledLayerFolder();
    base = folder.empty() ? std::string("file:///") + kMapLayerFolderName : FileUrl(folder);
  } else {
    const std::string_view value = settings.MapsBase;
    const bool web = StartsWithNoCase(value, "http://") || StartsWithNoCase(value, "https://");
    const bool file = StartsWithNoCase(value, "file://");
    const std::size_t rest = value.find("://") + 3;
    if ((!web && !file) || rest >= value.size() || (web && value[rest] == '/')) {
      throw GeolarkError(
          "The setting MapsBase is not a web address (http://host, https://host "
          "or file://...): \"" +
          settings.MapsBase +
          "\". Empty it to use the map layer installed with "
          "the program.");
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Example: a space becomes "%20" and a double quote becomes "%22". A "%" is kept as it is.
    for (const char ch : value) {
      const auto c = static_cast<unsigned char>(ch);
      if (KeptInUrl(c)) {
        base.push_back(ch);
      } else {
        base.push_back('%');
        base.push_back(kHex[c >> 4]);
        base.push_back(kHex[c & 15]);
      }
    }
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace geolark
