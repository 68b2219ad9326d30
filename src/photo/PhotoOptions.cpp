/*
 * Converts the photo pass's time options between text and signed seconds, moves a photo's capture
 * time onto the log's clock, and reads and writes the options in the settings storage. The parsers
 * share Digits for their fixed-width fields. CorrectPhotoTime uses ParseZoneOffset and the clock
 * offset, and LoadPhotoOptions accepts a stored clock offset only inside the same ±kMaxClockOffset
 * range that OffsetFromPair enforces.
 */
#include "photo/PhotoOptions.h"

#include <cstdlib>
#include <exception>

namespace geolark {

namespace {

// `length` decimal digits from `text` at `at`; nullopt when any is not a digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t length) {
  // Checking the span first means a short text fails cleanly instead of being read past its end;
  // for example "2009" at 0 with length 4 gives 2009.
  if (at + length > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + length; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The latest date-time the log's type handles here: 9999-12-31 23:59:59.
const DateTime kLastDateTime = EncodeDateTime(9999, 12, 31, 23, 59, 59);

}  // namespace

std::optional<std::int64_t> ParseClockOffset(std::string_view text) {
  int sign = 1;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  std::int64_t days = 0;
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    // The day part holds one to four digits, so days range from 0 to 9999; ".02:00:00" and
    // "12345.00:00:00" are both refused.
    if (dot == 0 || dot > 4) return std::nullopt;
    const auto d = Digits(text, 0, dot);
    if (!d) return std::nullopt;
    days = *d;
    text.remove_prefix(dot + 1);
  }
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto h = Digits(text, 0, 2), m = Digits(text, 3, 2), s = Digits(text, 6, 2);
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  // For example "+00:02:05" gives 2 * 60 + 5 = 125, and a leading '-' negates the whole sum, days
  // included.
  return sign * (days * kSecondsPerDay + *h * 3600 + *m * 60 + *s);
}

std::string FormatClockOffset(std::int64_t seconds) {
  std::string out;
  // Zero gets no sign, so 0 formats as "00:00:00" while 125 formats as "+00:02:05", matching what
  // ParseClockOffset accepts.
  if (seconds != 0) out += seconds < 0 ? '-' : '+';
  const std::int64_t magnitude = std::llabs(seconds);
  if (const std::int64_t days = magnitude / kSecondsPerDay; days > 0) {
    out += std::to_string(days) + '.';
  }
  const std::int64_t rest = magnitude % kSecondsPerDay;
  AppendTwoDigits(out, static_cast<int>(rest / 3600));
  out += ':';
  AppendTwoDigits(out, static_cast<int>(rest / 60 % 60));
  out += ':';
  AppendTwoDigits(out, static_cast<int>(rest % 60));
  return out;
}

std::optional<int> ParseZoneOffset(std::string_view text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') {
    return std::nullopt;
  }
  const auto h = Digits(text, 1, 2), m = Digits(text, 4, 2);
  // The limit applies to the combined value: "+14:00" passes but "+14:01" fails; "-03:30" gives
  // -12600.
  if (!h || !m || *m > 59 || *h * 60 + *m > 14 * 60) return std::nullopt;
  const int seconds = *h * 3600 + *m * 60;
  return text[0] == '-' ? -seconds : seconds;
}

std::string FormatZoneOffset(int seconds) {
  // Zero formats as "+00:00"; seconds below a whole minute are dropped.
  std::string out(1, seconds < 0 ? '-' : '+');
  const int magnitude = std::abs(seconds);
  AppendTwoDigits(out, magnitude / 3600);
  out += ':';
  AppendTwoDigits(out, magnitude / 60 % 60);
  return out;
}

TPhotoTime CorrectPhotoTime(DateTime camera, std::string_view zoneText,
                            const TPhotoOptions& options, int timeZoneDifferent) {
  TPhotoTime time;
  time.camera = camera;
  if (camera == kNullDateTime) return time;
  // The clock offset is the fallback: it stays in effect when CameraZone is off or the zone text
  // does not parse.
  DateTime corrected = camera + options.ClockOffset;
  if (options.CameraZone) {
    if (const auto zone = ParseZoneOffset(zoneText)) {
      time.zone = zone;
      // For example, a camera time of 10:00:00 with zone "+02:00" and a TimeZoneDifferent of 9
      // gives 10:00 - 2 h + 9 h = 17:00:00.
      corrected = camera - *zone + std::int64_t{timeZoneDifferent} * 3600;
    }
  }
  // A correction that leaves the calendar the log can hold makes the photo unusable.
  if (corrected <= kNullDateTime || corrected > kLastDateTime) return time;
  // When the range check fails, `zone` may still be set while `corrected` stays null.
  time.corrected = corrected;
  return time;
}

std::optional<std::int64_t> OffsetFromPair(DateTime camera, DateTime record) {
  if (camera == kNullDateTime || record == kNullDateTime) return std::nullopt;
  const std::int64_t offset = record - camera;
  if (offset > kMaxClockOffset || offset < -kMaxClockOffset) return std::nullopt;
  return offset;
}

void LoadPhotoOptions(ISettingsStorage& storage, TPhotoOptions& options) {
  auto read = [&](const char* name, auto apply) {
    try {
      // ReadInteger's empty result, meaning the key is absent, leaves the option at its current
      // value; only exceptions derived from std::exception are caught.
      if (const auto v = storage.ReadInteger(name)) apply(*v);
    } catch (const std::exception&) {
      // A value of another type keeps the default.
    }
  };
  read("Photos/ClockOffset", [&](int v) {
    // A value outside ±kMaxClockOffset is ignored, so a loaded offset is always one that
    // OffsetFromPair could produce.
    if (v >= -kMaxClockOffset && v <= kMaxClockOffset) options.ClockOffset = v;
  });
  read("Photos/CameraZone", [&](int v) { options.CameraZone = v != 0; });
  read("Photos/Interpolate", [&](int v) { options.Interpolate = v != 0; });
  read("Photos/WriteAltitudeTime", [&](int v) { options.WriteAltitudeTime = v != 0; });
}

void SavePhotoOptions(ISettingsStorage& storage, const TPhotoOptions& options) {
  storage.WriteInteger("Photos/ClockOffset", static_cast<int>(options.ClockOffset));
  storage.WriteInteger("Photos/CameraZone", options.CameraZone ? 1 : 0);
  storage.WriteInteger("Photos/Interpolate", options.Interpolate ? 1 : 0);
  storage.WriteInteger("Photos/WriteAltitudeTime", options.WriteAltitudeTime ? 1 : 0);
}

}  // namespace geolark
