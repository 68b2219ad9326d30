// The options of the photo pass: how a photo's capture time is corrected before it is matched to
// the log, how a photo between two fixes is placed, and which GPS tags are written. Every option
// is off by default, and then the pass matches the camera's own time against the log's clock,
// places a photo on the record of its second or on the next record, and writes the position only.
//
// A photo's time as matched (its "corrected" time, on the log's clock):
//   - with CameraZone and a zone tag in the photo (OffsetTimeOriginal, else OffsetTime):
//     DateTimeOriginal - zone + TimeZoneDifferent hours, that is universal time compared with the
//     log's time - TimeZoneDifferent; the clock offset is not added;
//   - otherwise: DateTimeOriginal + ClockOffset.
// They are stored in the [Photos] group of the settings file (LoadPhotoOptions, SavePhotoOptions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/Settings.h"
#include "store/DateTime.h"

namespace geolark {

struct TPhotoOptions {
  // Seconds added to every photo's capture time (signed); see ParseClockOffset for the text form.
  std::int64_t ClockOffset = 0;
  // Match a photo that carries a zone tag in universal time.
  bool CameraZone = false;
  // A photo whose corrected time lies between two records of the view less than 60 minutes
  // apart gets a copy record at its own time with the position and altitude interpolated
  // linearly between them (speed, mode and journey of the later record).
  bool Interpolate = false;
  // Also write GPSAltitudeRef/GPSAltitude (metres) and GPSDateStamp/GPSTimeStamp (universal
  // time) of the record the photo is placed on.
  bool WriteAltitudeTime = false;

  bool operator==(const TPhotoOptions&) const = default;
};

// The largest clock offset accepted: 9999 days (in seconds).
inline constexpr std::int64_t kMaxClockOffset = 9999 * kSecondsPerDay + 86399;

// "[-|+][D.]HH:MM:SS" (hours 0-23, minutes and seconds 0-59, days 0-9999; "H:MM:SS" and
// "HH:MM" are not accepted) as signed seconds; nullopt when the text is not of that form.
std::optional<std::int64_t> ParseClockOffset(std::string_view text);
// The text form of an offset: "00:00:00", "+00:02:05", "-1.02:00:00" (days only when not 0).
std::string FormatClockOffset(std::int64_t seconds);

// An EXIF zone text "+05:30" / "-03:00" (sign, two-digit hours up to 14, two-digit minutes) as
// signed seconds east of universal time; nullopt when absent or malformed.
std::optional<int> ParseZoneOffset(std::string_view text);
// "+05:30" from seconds.
std::string FormatZoneOffset(int seconds);

// A photo's capture time as read and as matched against the log.
struct TPhotoTime {
  DateTime camera = kNullDateTime;     // DateTimeOriginal as the camera wrote it; 0 when unusable
  DateTime corrected = kNullDateTime;  // on the log's clock; 0 when `camera` is 0 or out of range
  std::optional<int> zone;             // the camera's zone, when it was used
};

// The corrected time of a photo taken at `camera` (its DateTimeOriginal) whose zone tag reads
// `zoneText` (empty when it has none), under `options`, for a log whose TimeZoneDifferent is
// `timeZoneDifferent` hours.
TPhotoTime CorrectPhotoTime(DateTime camera, std::string_view zoneText,
                            const TPhotoOptions& options, int timeZoneDifferent);

// The clock offset that makes a photo taken (by the camera's clock) at `camera` match a record
// at `record`: record - camera; nullopt when it is beyond kMaxClockOffset or a time is null.
std::optional<std::int64_t> OffsetFromPair(DateTime camera, DateTime record);

// The [Photos] group: "Photos/ClockOffset" (seconds), "Photos/CameraZone",
// "Photos/Interpolate", "Photos/WriteAltitudeTime" (0 or 1). A value that is absent or of the
// wrong type keeps its default; Save throws what the storage throws.
void LoadPhotoOptions(ISettingsStorage& storage, TPhotoOptions& options);
void SavePhotoOptions(ISettingsStorage& storage, const TPhotoOptions& options);

}  // namespace geolark
