/*
 * Turns a raw image of the logger's track memory into fixes, and the fixes into nav text.
 * DecodeLogMemory walks each 64 KB sector after its header and keeps the current format word,
 * which a settings record can change partway through. LayoutOf and RecordSize use that format to
 * find where each record ends, the XOR checksum decides whether the record is kept, and ReadFix
 * takes time, position, height, speed and the button flag from good records. A logging-on setting
 * is held until the next usable fix. FixesToNav then corrects the week rollover, applies the time
 * shift and the units, and numbers journeys in one pass in log order.
 */
#include "device/MtkLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "store/NavFile.h"
#include "store/TextForms.h"

namespace geolark::mtk {

namespace {

// Load copies bytes straight into native types, so the host must share the log's little-endian
// order.
static_assert(std::endian::native == std::endian::little, "the log is little-endian");

template <typename T>
T Load(const std::uint8_t* p) {
  // memcpy avoids unaligned reads: records are packed with no padding, so a double may start at
  // any byte.
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Bytes of the fields before SID, and after the satellite blocks, for a format.
struct RecordLayout {
  std::size_t head = 0;  // UTC .. NSAT
  std::size_t perSatellite = 0;
  std::size_t tail = 0;  // RCR, MILLISECOND, DISTANCE
  bool satellites = false;
};

// Example: UTC, VALID, LATITUDE, LONGITUDE and HEIGHT give a head of 4+2+8+8+4 = 26 bytes; adding
// SID, ELEVATION and SNR gives 8 bytes per satellite; RCR alone gives a tail of 2.
RecordLayout LayoutOf(std::uint32_t format) {
  static constexpr std::pair<std::uint32_t, std::size_t> kHead[] = {
      {kFmtUtc, 4},   {kFmtValid, 2},   {kFmtLatitude, 8}, {kFmtLongitude, 8}, {kFmtHeight, 4},
      {kFmtSpeed, 4}, {kFmtHeading, 4}, {kFmtDsta, 2},     {kFmtDage, 4},      {kFmtPdop, 2},
      {kFmtHdop, 2},  {kFmtVdop, 2},    {kFmtNsat, 2},
  };
  RecordLayout layout;
  for (const auto& [bit, size] : kHead) {
    if (format & bit) layout.head += size;
  }
  layout.satellites = (format & kFmtSid) != 0;
  if (layout.satellites) {
    layout.perSatellite = 4 + ((format & kFmtElevation) ? 2 : 0) +
                          ((format & kFmtAzimuth) ? 2 : 0) + ((format & kFmtSnr) ? 2 : 0);
  }
  if (format & kFmtRcr) layout.tail += 2;
  if (format & kFmtMillisecond) layout.tail += 2;
  if (format & kFmtDistance) layout.tail += 8;
  return layout;
}

// Size of the record at p (without '*' and checksum); nullopt when it would pass `end`.
std::optional<std::size_t> RecordSize(const RecordLayout& layout, const std::uint8_t* p,
                                      const std::uint8_t* end) {
  std::size_t size = layout.head;
  if (layout.satellites) {
    // The count sits in bytes 2-3 of the first satellite block, right after the head, so those 4
    // bytes must lie inside the data before it is read.
    if (p + size + 4 > end) return std::nullopt;
    const std::size_t count = Load<std::uint16_t>(p + size + 2);
    // A count of 0 still takes one 4-byte block; a count of 5 at 8 bytes per satellite adds 40.
    size += count == 0 ? 4 : count * layout.perSatellite;
  }
  size += layout.tail;
  // The '*' and the checksum byte after the record must also fit before end.
  if (p + size + 2 > end) return std::nullopt;
  return size;
}

bool IsSettingsRecord(const std::uint8_t* p) {
  for (int i = 0; i < 7; ++i) {
    if (p[i] != 0xAA) return false;
  }
  for (int i = 12; i < 16; ++i) {
    if (p[i] != 0xBB) return false;
  }
  return true;
}

bool IsFill(const std::uint8_t* p, const std::uint8_t* end) {
  // Near the end only the bytes that are left are tested, so a short all-0xFF tail also ends the
  // sector.
  const auto* stop = std::min(end, p + 16);
  return std::all_of(p, stop, [](std::uint8_t b) { return b == 0xFF; });
}

// Reads a checked fix record of the given format; false when it holds no usable fix.
bool ReadFix(std::uint32_t format, const std::uint8_t* p, LoggedFix& fix) {
  const RecordLayout layout = LayoutOf(format);
  bool hasTime = false;
  bool hasPosition = (format & kFmtLatitude) && (format & kFmtLongitude);
  bool valid = true;
  if (format & kFmtUtc) {
    fix.utc = Load<std::uint32_t>(p);
    hasTime = true;
    p += 4;
  }
  if (format & kFmtValid) {
    valid = (Load<std::uint16_t>(p) & kValidNoFix) == 0;
    p += 2;
  }
  if (format & kFmtLatitude) {
    fix.latitude = Load<double>(p);
    p += 8;
  }
  if (format & kFmtLongitude) {
    fix.longitude = Load<double>(p);
    p += 8;
  }
  if (format & kFmtHeight) {
    fix.height = Load<float>(p);
    // A non-finite height, or a negative or non-finite speed, keeps the fix but marks the value
    // absent, and FixesToNav then writes a null for it.
    fix.hasHeight = std::isfinite(fix.height);
    p += 4;
  }
  if (format & kFmtSpeed) {
    fix.speed = Load<float>(p);
    fix.hasSpeed = std::isfinite(fix.speed) && fix.speed >= 0;
    p += 4;
  }
  // Skip the fields between SPEED and the satellites, then the satellites themselves.
  std::size_t skip = 0;
  for (const auto& [bit, size] : {std::pair{kFmtHeading, 4},
                                  {kFmtDsta, 2},
                                  {kFmtDage, 4},
                                  {kFmtPdop, 2},
                                  {kFmtHdop, 2},
                                  {kFmtVdop, 2},
                                  {kFmtNsat, 2}}) {
    if (format & bit) skip += static_cast<std::size_t>(size);
  }
  p += skip;
  // The same rule as in RecordSize: a count of zero still skips one block.
  if (layout.satellites) {
    const std::size_t count = Load<std::uint16_t>(p + 2);
    p += count == 0 ? 4 : count * layout.perSatellite;
  }
  if (format & kFmtRcr) fix.button = (Load<std::uint16_t>(p) & kRcrButton) != 0;
  // NaN coordinates fail isfinite, so an unwritten position never reaches the output.
  const bool plausible = std::isfinite(fix.latitude) && std::isfinite(fix.longitude) &&
                         std::fabs(fix.latitude) <= 90 && std::fabs(fix.longitude) <= 180;
  return hasTime && hasPosition && valid && plausible;
}

}  // namespace

DecodedLog DecodeLogMemory(std::span<const std::uint8_t> memory, std::size_t used) {
  DecodedLog log;
  used = std::min(used, memory.size());
  const std::uint8_t* base = memory.data();
  bool switchedOn = false;
  // A sector is read only if its whole header lies within used: with used at 0x10100, only sector
  // 0 is read, since the second header would end at 0x10200.
  for (std::size_t sector = 0; sector + kSectorHeaderSize <= used; sector += kSectorSize) {
    // The format word sits at offset 2 of the header and is loaded again for each sector, so a
    // settings record changes the format only for the rest of its own sector.
    std::uint32_t format = Load<std::uint32_t>(base + sector + 2);
    if (format == 0xFFFFFFFFu) continue;  // a sector never written
    const std::uint8_t* p = base + sector + kSectorHeaderSize;
    // end is the smaller of the sector end and used, so no record is read past the written part.
    const std::uint8_t* end = base + std::min(sector + kSectorSize, used);
    while (p < end && !IsFill(p, end)) {
      // A settings record needs all 16 bytes before end; a shorter remainder is parsed as a fix
      // record.
      if (p + 16 <= end && IsSettingsRecord(p)) {
        const std::uint32_t value = Load<std::uint32_t>(p + 8);
        if (p[7] == kSettingFormat) format = value;
        // switchedOn stays set, even across sectors, until a usable fix takes it.
        if (p[7] == kSettingLogOnOff && (value & kStatusLogging)) switchedOn = true;
        p += 16;
        continue;
      }
      const auto size = RecordSize(LayoutOf(format), p, end);
      // A record that would run past end stops this sector, and decoding goes on at the next
      // sector.
      if (!size) break;
      std::uint8_t sum = 0;
      for (std::size_t i = 0; i < *size; ++i) sum ^= p[i];
      LoggedFix fix;
      // A damaged record is still stepped over by its computed size, so decoding continues at the
      // next record.
      if (p[*size] != '*' || p[*size + 1] != sum) {
        ++log.damagedRecords;
      } else if (ReadFix(format, p, fix)) {
        fix.switchedOnBefore = switchedOn;
        switchedOn = false;
        log.fixes.push_back(fix);
      }
      p += *size + 2;
    }
  }
  return log;
}

std::int64_t CorrectWeekRollover(std::int64_t utc) {
  // At most 4 steps: 600000000 gets one step of 619315200 to 1219315200, which is already past the
  // threshold.
  for (int i = 0; i < 4 && utc < kEarliestPlausibleUtc; ++i) utc += kGpsRolloverSeconds;
  return utc;
}

std::string FixesToNav(const std::vector<LoggedFix>& fixes, int unitIndex, double daylightSaving) {
  // Seconds from 1899-12-30 (our date-time origin) to 1970-01-01.
  constexpr std::int64_t kUnixEpoch = 25569LL * 86400;
  // Rounded to whole seconds: 1.5 h gives 5400 and -0.25 h gives -900; a non-finite value gives no
  // shift.
  const std::int64_t shift = std::isfinite(daylightSaving)
                                 ? std::llround(std::clamp(daylightSaving, -24.0, 24.0) * 3600.0)
                                 : 0;
  // Unit 1 turns km/h into mph and unit 2 into knots; for both units the height factor turns
  // metres into feet.
  const double speedFactor = unitIndex == 1 ? 1 / 1.609344 : unitIndex == 2 ? 1 / 1.852 : 1.0;
  const double heightFactor = (unitIndex == 1 || unitIndex == 2) ? 1 / 0.3048 : 1.0;
  const RecordTexts noTexts;
  std::string out;
  out.reserve(fixes.size() * 72);
  int journey = 0;
  std::int64_t previous = 0;
  bool first = true;
  for (const auto& fix : fixes) {
    const std::int64_t utc = CorrectWeekRollover(fix.utc);
    // Example: fixes at 1000 and 1700 s are 700 s apart, more than 600, so the second fix gets
    // journey 1. The first fix always gets journey 0, even after a switch-on.
    if (!first && (fix.switchedOnBefore || utc - previous > kJourneyPauseSeconds)) ++journey;
    first = false;
    previous = utc;
    LogRecord r;
    r.nulls = 0;
    r.dateTime = kUnixEpoch + utc + shift;
    r.latitude = RoundHalfEvenTo(std::fabs(fix.latitude), 6);
    r.ns = fix.latitude < 0 ? 'S' : 'N';
    r.longitude = RoundHalfEvenTo(std::fabs(fix.longitude), 6);
    r.ew = fix.longitude < 0 ? 'W' : 'E';
    if (fix.hasHeight) {
      const double h = RoundHalfEven(fix.height * heightFactor);
      // Clamped before the cast, so an extreme height cannot overflow int32.
      r.altitude = static_cast<std::int32_t>(std::clamp(h, -2.0e9, 2.0e9));
    } else {
      r.SetNull(LogRecord::kAltitudeNull, true);
    }
    if (fix.hasSpeed) {
      r.speed = RoundHalfEvenTo(fix.speed * speedFactor, 1);
    } else {
      r.SetNull(LogRecord::kSpeedNull, true);
    }
    r.mode = fix.button ? -1 : 1;
    r.journeyIndex = journey;
    AppendNavLine(out, r, noTexts);
  }
  return out;
}

}  // namespace geolark::mtk
