// The map layer that the page loads from MapsBase: the program's own one is installed beside the
// program in the folder "maplayer" (the API script "maps", the icons under "mapfiles", Leaflet and
// PolylineEncoder.js).
#pragma once

#include <string>

#include "app/Settings.h"

namespace geolark {

inline constexpr const char* kMapLayerFolderName = "maplayer";
inline constexpr const char* kPolylineEncoderName = "PolylineEncoder.js";

// The folder of the bundled layer: "maplayer" beside the running program, or in the installed
// data folder (<prefix>/share/geolark), or (for a program run from the build tree) the one the
// build made. Empty when none exists.
std::string BundledLayerFolder();

// MapsBase as the page uses it: the setting when it is not empty, else the file URL of the
// bundled layer. Trailing slashes are dropped (the page appends "/maps"). The page holds it in an
// HTML attribute and in script strings: a setting that is not an http, https or file URL is
// refused (GeolarkError naming the setting), and every byte that could end or change its place
// there (quotes, "<", ">", "&", a backslash, blanks, control and non-ASCII bytes) is
// percent-encoded.
std::string EffectiveMapsBase(const TSettings& settings);

}  // namespace geolark
