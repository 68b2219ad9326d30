// Shared inside the exiv2 adapter only (PhotoExif.cpp, PhotoExifRaw.cpp): the one-time set-up of
// the library and the reading of the parameters the photo mapping uses. Nothing else includes it.
#pragma once

#include <exiv2/exiv2.hpp>

#include "photo/PhotoExif.h"

namespace geolark::exif_library {

// Mutes the library's warnings (failures come back as our results), turns on its reader of ISO
// media files (CR3) and sets up the XMP toolkit with a lock, so that threads may use it at once.
void SetUp();

// The parameters of an EXIF block as the library read it.
TExifParams ParamsOf(const Exiv2::ExifData& exif);

}  // namespace geolark::exif_library
