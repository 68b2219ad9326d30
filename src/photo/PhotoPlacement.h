// What the mapping of one photo did, for the callers that report it.
#pragma once

#include <string>

#include "store/DateTime.h"

namespace geolark {

struct TPhotoPlacement {
  enum class Kind {
    Placed,       // on an existing record (the exact second, or the next record within 60 minutes)
    Copied,       // on a new copy record at the photo's time
    InLog,        // already stands in the log: not placed again
    NotJpeg,      // not a JPEG whose metadata can be read: skipped
    NoExif,       // no EXIF segment: skipped
    NoTime,       // no usable DateTimeOriginal: skipped
    TooFar,       // 60 minutes or more from the record it would go on: not placed
    PathTooLong,  // the full path does not fit the log's text fields: not placed
  };
  Kind kind = Kind::NoExif;
  DateTime photoTime = kNullDateTime;  // the capture time, when read
  DateTime recordTime =
      kNullDateTime;    // Placed: the record's time; Copied/TooFar: the next record's
  bool tagged = false;  // the GPS tags were written into the photo
  std::string refusal;  // when placed but not tagged: why the photo was left untouched
};

}  // namespace geolark
