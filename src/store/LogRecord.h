// The log record: one GPS fix with its twelve fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/DateTime.h"

namespace geolark {

enum class Field : std::uint8_t {
  GPS_DATETIME,
  LONGITUDE,
  EW,
  LATITUDE,
  NS,
  ALTITUDE,
  SPEED,
  MODE,
  JOURNEY_INDEX,
  PATH,
  FILENAME,
  RESERVED,
};

inline constexpr int kFieldCount = 12;
inline constexpr std::size_t kTextFieldWidth = 256;

std::string_view FieldName(Field field);
bool IsTextField(Field field);

// PATH, FILENAME and RESERVED of a record; most records have none, so they live apart.
struct RecordTexts {
  std::string path;
  std::string filename;
  std::string reserved;
  bool Empty() const { return path.empty() && filename.empty() && reserved.empty(); }
};

// 56 bytes. Numbers that may be null carry a bit in `nulls`; a null reads as 0. The null
// date-time is the value 0. EW and NS hold one byte each, 0 when empty.
struct LogRecord {
  DateTime dateTime = kNullDateTime;
  double longitude = 0;
  double latitude = 0;
  double speed = 0;
  std::int32_t altitude = 0;
  std::int32_t mode = 0;
  std::int32_t journeyIndex = 0;
  std::uint32_t texts = 0;  // index into the log's text table; 0: all three texts empty
  std::uint8_t nulls = kAllNumbersNull;
  char ew = 0;
  char ns = 0;

  static constexpr std::uint8_t kLongitudeNull = 1;
  static constexpr std::uint8_t kLatitudeNull = 2;
  static constexpr std::uint8_t kSpeedNull = 4;
  static constexpr std::uint8_t kAltitudeNull = 8;
  static constexpr std::uint8_t kModeNull = 16;
  static constexpr std::uint8_t kJourneyNull = 32;
  static constexpr std::uint8_t kAllNumbersNull = 63;

  bool IsNull(std::uint8_t bit) const { return (nulls & bit) != 0; }
  void SetNull(std::uint8_t bit, bool isNull) {
    nulls = static_cast<std::uint8_t>(isNull ? (nulls | bit) : (nulls & ~bit));
  }
  std::string_view EW() const { return ew ? std::string_view(&ew, 1) : std::string_view(); }
  std::string_view NS() const { return ns ? std::string_view(&ns, 1) : std::string_view(); }
  // Signed degrees: the longitude is negative when EW is "W", the latitude when NS is "S".
  double SignedLongitude() const { return ew == 'W' ? -longitude : longitude; }
  double SignedLatitude() const { return ns == 'S' ? -latitude : latitude; }
};

// A text with leading and trailing blanks and control characters removed is not empty.
bool HasPhotoName(std::string_view filename);

}  // namespace geolark
