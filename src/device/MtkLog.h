// The track memory of an MTK-family GPS logger, and its conversion into nav lines.
//
// The memory is a row of 64 KB sectors. Each sector starts with a 0x200-byte header (record count,
// log format bits, logging criteria, then 0xFF fill) followed by records until 0xFF fill. A fix
// record holds the fields its format bits select, in bit order and little-endian, then '*' and the
// XOR of its bytes. A 16-byte settings record (seven 0xAA, a type byte, a 32-bit value, four 0xBB)
// notes a change: type 2 a new log format, type 7 logging switched on or off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace geolark::mtk {

inline constexpr std::size_t kSectorSize = 0x10000;
inline constexpr std::size_t kSectorHeaderSize = 0x200;

// Log format bits: which fields a fix record holds.
enum FormatBit : std::uint32_t {
  kFmtUtc = 1u << 0,         // uint32 seconds since 1970-01-01 UTC
  kFmtValid = 1u << 1,       // uint16 fix kind, 0x0001 = no fix
  kFmtLatitude = 1u << 2,    // double, degrees, south negative
  kFmtLongitude = 1u << 3,   // double, degrees, west negative
  kFmtHeight = 1u << 4,      // float, metres
  kFmtSpeed = 1u << 5,       // float, km/h
  kFmtHeading = 1u << 6,     // float
  kFmtDsta = 1u << 7,        // uint16
  kFmtDage = 1u << 8,        // uint32
  kFmtPdop = 1u << 9,        // uint16
  kFmtHdop = 1u << 10,       // uint16
  kFmtVdop = 1u << 11,       // uint16
  kFmtNsat = 1u << 12,       // two bytes
  kFmtSid = 1u << 13,        // per satellite: id byte, in-use byte, uint16 count; one block if none
  kFmtElevation = 1u << 14,  // int16 per satellite
  kFmtAzimuth = 1u << 15,    // uint16 per satellite
  kFmtSnr = 1u << 16,        // uint16 per satellite
  kFmtRcr = 1u << 17,        // uint16 reason: 1 time, 2 speed, 4 distance, 8 button
  kFmtMillisecond = 1u << 18,  // uint16
  kFmtDistance = 1u << 19,     // double
};

inline constexpr std::uint16_t kRcrButton = 0x08;
inline constexpr std::uint16_t kValidNoFix = 0x0001;
inline constexpr std::uint8_t kSettingFormat = 2;
inline constexpr std::uint8_t kSettingLogOnOff = 7;
// Log status bits (answer to the status query and value of a type 7 settings record).
inline constexpr std::uint32_t kStatusLogging = 0x02;
inline constexpr std::uint32_t kStatusStopWhenFull = 0x04;
inline constexpr std::uint32_t kStatusFull = 0x800;

struct LoggedFix {
  std::int64_t utc = 0;  // seconds since 1970-01-01 UTC, as the logger wrote it
  double latitude = 0;   // signed degrees
  double longitude = 0;
  double height = 0;  // metres
  double speed = 0;   // km/h
  bool hasHeight = false;
  bool hasSpeed = false;
  bool button = false;            // logged by the user with the logger's button
  bool switchedOnBefore = false;  // logging was switched on since the previous fix
};

struct DecodedLog {
  std::vector<LoggedFix> fixes;
  std::size_t damagedRecords = 0;  // records whose checksum did not match, left out
};

// Decodes the first `used` bytes of the memory image (the rest is never written).
DecodedLog DecodeLogMemory(std::span<const std::uint8_t> memory, std::size_t used);

// GPS week rollover: receivers built before 2019 count the GPS week in 10 bits and can date a fix
// 1024 weeks too early. A fix dated before 2006 (older than any logger of this family) is moved
// forward by 1024 weeks until it is not.
inline constexpr std::int64_t kGpsRolloverSeconds = 1024LL * 7 * 86400;
inline constexpr std::int64_t kEarliestPlausibleUtc = 1136073600;  // 2006-01-01 00:00:00 UTC
std::int64_t CorrectWeekRollover(std::int64_t utc);

// A pause longer than this starts a new journey.
inline constexpr std::int64_t kJourneyPauseSeconds = 600;

// Nav lines (CR LF) of the fixes: times corrected for the rollover and shifted from UTC by
// `daylightSaving` hours; speed in km/h, mph or knots and altitude in metres or feet for unit 0,
// 1, 2 (any other unit as 0); MODE 1, or -1 for button points; JOURNEY_INDEX from 0, a new
// journey after logging was switched on or after a pause of more than 10 minutes.
std::string FixesToNav(const std::vector<LoggedFix>& fixes, int unitIndex, double daylightSaving);

}  // namespace geolark::mtk
