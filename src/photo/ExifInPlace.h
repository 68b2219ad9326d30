// The EXIF GPS writer at the byte level. It edits the photo's EXIF block in place: the new GPS IFD
// (and, when IFD0 has no GPSInfo entry, a copy of IFD0 with that entry added) is appended at the
// end of the TIFF block, and only the pointers that must reach it change: the GPSInfo entry's
// offset or the header's IFD0 offset, and the APP1 length. Every other byte of the TIFF block,
// every other segment, the scan data and any trailer stay as they were, so maker notes and
// previews that count their offsets from the TIFF header or the file start keep their meaning.
#pragma once

#include <string>
#include <string_view>

#include "photo/PhotoExif.h"

namespace geolark {

// What the in-place edit made of a photo: the whole new photo, or why it was left untouched.
struct TExifEdit {
  bool written = false;
  std::string jpeg;  // the new photo, when written
  UserText refusal;  // why not, when not written ("the EXIF segment would pass ...")
};

// The JPEG with the GPS IFD rewritten: GPSVersionID 2.2.0.0, the two references (an empty letter
// writes none) and the two coordinates, every other GPS tag the photo had kept as it was (an
// ASCII tag with an empty text is left out), in the photo's own byte order. Refused, with the
// reason, when the bytes are not a JPEG with an EXIF APP1 segment before the image data, when the
// TIFF structure cannot be walked safely (offsets outside the block, loops, truncated entries),
// or when the segment would pass 65,533 bytes of data.
TExifEdit WriteGpsInPlace(std::string_view jpeg, const TGpsPosition& position);

}  // namespace geolark
