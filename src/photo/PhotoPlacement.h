// What the mapping of one photo did: a value that the geotag command and the window print as one
// line with the same text (PlacementText).
#pragma once

#include <optional>
#include <string>

#include "store/DateTime.h"
#include "store/UserText.h"

namespace geolark {

struct TPhotoPlacement {
  enum class Kind {
    Placed,        // on an existing record (the exact second, or the next record within 60 minutes)
    Copied,        // on a new copy record at the photo's time, with the next record's position
    Interpolated,  // on a new record at the photo's time, its position between two records
    InLog,         // already stands in the log: not placed again
    NotJpeg,       // not a JPEG whose metadata can be read: skipped
    NoExif,        // no EXIF segment: skipped
    NoTime,        // no usable DateTimeOriginal: skipped
    TooFar,        // 60 minutes or more from the record it would go on: not placed
    PathTooLong,   // the full path does not fit the log's text fields: not placed
    NotReadable,   // a raw file whose metadata the EXIF library cannot read: skipped (refusal)
  };
  Kind kind = Kind::NoExif;
  std::string photo;  // the photo's full path as the pass was given it
  // The capture time as the camera wrote it (DateTimeOriginal), when read.
  DateTime cameraTime = kNullDateTime;
  // The time matched against the log (see PhotoOptions.h); the camera's time when no option
  // corrects it.
  DateTime photoTime = kNullDateTime;
  std::optional<int> zone;  // the camera's zone (seconds east), when the match used it
  // Placed: the record's time; Copied/TooFar: the next record's; Interpolated: the later of the
  // two records; InLog: the record that holds the photo.
  DateTime recordTime = kNullDateTime;
  DateTime previousTime = kNullDateTime;  // Interpolated: the earlier of the two records
  bool tagged = false;                    // the GPS tags were written into the photo
  UserText refusal;  // when placed but not tagged: why the photo was left untouched
  // A raw file that went with its JPEG: the JPEG's file name (the record holds the JPEG).
  std::string pairedWith;

  // The photo went onto a record of the log (whether or not its file could be tagged).
  bool IsPlaced() const {
    return kind == Kind::Placed || kind == Kind::Copied || kind == Kind::Interpolated;
  }
};

// One line of what happened to the photo, without its name, for instance
//   "2009/07/14 10:15:30 -> record 2009/07/14 10:16:00, GPS tags written"
//   "camera 2009/07/14 10:13:30, corrected 2009/07/14 10:15:30 -> new record 2009/07/14 10:15:30
//    interpolated between records 2009/07/14 10:15:00 and 2009/07/14 10:16:00, GPS tags written"
//   "2009/07/14 12:00:00 -> skipped: 60 minutes or more from record 2009/07/14 10:16:00"
//   "skipped: no EXIF data"
// A placed photo whose file was left untouched ends in
//   ", GPS tags not written (photo left untouched: REASON)".
// The window shows it in the user's language; PlacementText is its English.
UserText PlacementMessage(const TPhotoPlacement& placement);
inline std::string PlacementText(const TPhotoPlacement& placement) {
  return PlacementMessage(placement).English();
}
// The end of a placed photo's line: "GPS tags written" or "GPS tags not written (...)".
UserText PlacementTags(const TPhotoPlacement& placement);

}  // namespace geolark
