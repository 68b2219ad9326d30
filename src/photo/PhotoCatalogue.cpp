// The photo record convention and the placement of photos on the log by their capture time.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
// Full photo paths are handled as text of at most 255 characters; the fields hold 256.
constexpr std::size_t kMaxPhotoPath = 255;

// PATH = the folder (a root keeps its separator), FILENAME = the bare name. False when the
// path does not fit, so that a saved log never names a wrong file.
bool SplitPhotoPath(const std::string& path, std::string& folder, std::string& name) {
  if (path.size() > kMaxPhotoPath) return false;
  const std::size_t slash = path.rfind(kSeparator);
  if (slash == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, slash == 0 ? 1 : slash);
    name = path.substr(slash + 1);
  }
  return true;
}

void SetPhotoFields(RecordTexts& texts, const std::string& folder, const std::string& name) {
  texts.path = folder;
  texts.filename = name;
}

bool ReadPart(std::string_view text, std::size_t from, std::size_t length, int& value) {
  value = 0;
  for (std::size_t i = from; i < from + length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasPosition(const LogRecord& r) {
  return !r.IsNull(LogRecord::kLatitudeNull) && !r.IsNull(LogRecord::kLongitudeNull);
}

// Degrees kept to 7 decimals (about a centimetre), so that a saved log stays readable.
double Degrees(double value) {
  return RoundHalfEven(value * 1e7) / 1e7;
}

// The record at `t` (before < t < after) with the position and altitude between the two, and
// the speed, mode and journey of the later one.
LogRecord Interpolated(const LogRecord& before, const LogRecord& after, DateTime t) {
  LogRecord r = after;
  r.dateTime = t;
  const double f = static_cast<double>(t - before.dateTime) /
                   static_cast<double>(after.dateTime - before.dateTime);
  auto lerp = [f](double a, double b) { return a + (b - a) * f; };
  if (before.ns == after.ns) {
    r.latitude = Degrees(lerp(before.latitude, after.latitude));
  } else {  // across the equator
    const double lat = lerp(before.SignedLatitude(), after.SignedLatitude());
    r.latitude = Degrees(std::fabs(lat));
    r.ns = lat < 0 ? 'S' : 'N';
  }
  if (before.ew == after.ew) {
    r.longitude = Degrees(lerp(before.longitude, after.longitude));
  } else {  // across the prime meridian or the 180th: the shorter way
    const double a = before.SignedLongitude();
    double b = after.SignedLongitude();
    if (b - a > 180) b -= 360;
    if (a - b > 180) b += 360;
    double lon = lerp(a, b);
    if (lon > 180) lon -= 360;
    if (lon <= -180) lon += 360;
    r.longitude = Degrees(std::fabs(lon));
    r.ew = lon < 0 ? 'W' : 'E';
  }
  if (!before.IsNull(LogRecord::kAltitudeNull) && !after.IsNull(LogRecord::kAltitudeNull)) {
    r.altitude = static_cast<std::int32_t>(RoundHalfEven(lerp(before.altitude, after.altitude)));
  }
  return r;
}

}  // namespace

DateTime TdmGeolark::ConvertEXIFDateTimeToDateTime(std::string_view text) const {
  if (text.size() != 19) return kNullDateTime;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadPart(text, 0, 4, year) || !ReadPart(text, 5, 2, month) || !ReadPart(text, 8, 2, day) ||
      !ReadPart(text, 11, 2, hour) || !ReadPart(text, 14, 2, minute) ||
      !ReadPart(text, 17, 2, second)) {
    return kNullDateTime;
  }
  if (year < 1 || !IsValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) {
    return kNullDateTime;
  }
  return EncodeDateTime(year, month, day, hour, minute, second);
}

bool TdmGeolark::ISEXIFDateTimeInDataRange(DateTime t) {
  auto& log = CDSGeolark;
  if (log.IsEmpty()) return false;
  log.First();
  const DateTime first = log.Current().dateTime;
  log.Last();
  const DateTime last = log.Current().dateTime;
  return first <= t && t <= last;
}

bool TdmGeolark::IsFileExistInDB(const std::string& path) {
  auto& log = CDSGeolark;
  const std::size_t slash = path.rfind(kSeparator);
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
  // Most photos of a pass are in no record: the few stored texts tell so without a walk.
  if (!log.AnyTexts([&](const RecordTexts& t) { return SameNameIgnoringCase(t.filename, name); })) {
    return false;
  }
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    if (r.texts != 0 && SameNameIgnoringCase(log.TextsOf(r).filename, name)) {
      log.MoveTo(i + 1);
      return true;
    }
  }
  return false;
}

TPhotoPlacement TdmGeolark::AddPicturePath(const std::string& path, DateTime t) {
  auto& log = CDSGeolark;
  TPhotoPlacement result;
  result.photoTime = t;
  std::string folder, name;
  if (!SplitPhotoPath(path, folder, name)) {
    result.kind = TPhotoPlacement::Kind::PathTooLong;
    return result;
  }
  if (log.IsEmpty()) {
    result.kind = TPhotoPlacement::Kind::TooFar;
    return result;
  }
  // The record of that very second.
  if (log.Locate(t)) {
    log.Edit();
    SetPhotoFields(log.BufferTexts(), folder, name);
    log.Post();
    result.kind = TPhotoPlacement::Kind::Placed;
    result.recordTime = t;
    result.tagged = WriteGpsFromRecord(path, CDSGeolark.Current(), &result.refusal);
    return result;
  }
  // Else the next record of the view in time (the last one when t is later than all).
  std::size_t lo = 0, hi = log.RecordCount();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (log.ViewRecord(mid).dateTime < t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // Between two records of the view less than 60 minutes apart, when asked: a new record at the
  // photo's time with the position between them.
  if (PhotoOptions.Interpolate && lo > 0 && lo < log.RecordCount()) {
    const LogRecord before = log.ViewRecord(lo - 1);
    const LogRecord after = log.ViewRecord(lo);
    if (after.dateTime - before.dateTime < 3600 && HasPosition(before) && HasPosition(after)) {
      const LogRecord between = Interpolated(before, after, t);
      log.Insert();
      log.Buffer() = between;
      log.Buffer().texts = 0;
      SetPhotoFields(log.BufferTexts(), folder, name);
      log.Post();
      // When the selection does not show the new record, the later one stays current.
      if (!log.Locate(t)) log.Locate(after.dateTime);
      result.kind = TPhotoPlacement::Kind::Interpolated;
      result.previousTime = before.dateTime;
      result.recordTime = after.dateTime;
      result.tagged = WriteGpsFromRecord(path, between, &result.refusal);
      return result;
    }
  }
  const std::size_t next = std::min(lo, log.RecordCount() - 1);
  log.MoveTo(next + 1);
  const LogRecord n = log.Current();
  result.recordTime = n.dateTime;
  // Within 60 whole minutes only, for a copy record as well: a photo is never tagged with a
  // position hours away.
  const DateTime distance = n.dateTime > t ? n.dateTime - t : t - n.dateTime;
  if (distance / 60 >= 60) {
    result.kind = TPhotoPlacement::Kind::TooFar;
    return result;
  }
  if (HasPhotoName(log.CurrentTexts().filename)) {
    LogRecord copy = n;
    copy.dateTime = t;
    log.Insert();
    log.Buffer() = copy;
    log.Buffer().texts = 0;
    SetPhotoFields(log.BufferTexts(), folder, name);
    log.Post();
    // The copy carries the next record's position; when the selection does not show it (a
    // date-time range that ends before t), that record stays current.
    if (!log.Locate(t)) log.Locate(n.dateTime);
    result.kind = TPhotoPlacement::Kind::Copied;
    result.tagged = WriteGpsFromRecord(path, copy, &result.refusal);
    return result;
  }
  log.Edit();
  SetPhotoFields(log.BufferTexts(), folder, name);
  log.Post();
  log.Locate(n.dateTime);
  result.kind = TPhotoPlacement::Kind::Placed;
  result.tagged = WriteGpsFromRecord(path, CDSGeolark.Current(), &result.refusal);
  return result;
}

bool TdmGeolark::AddPicturePathManually(const std::string& path) {
  return PlacePhotoOnCurrentRecord(path).tagged;
}

TPhotoPlacement TdmGeolark::PlacePhotoOnCurrentRecord(const std::string& path) {
  std::string folder, name;
  if (!SplitPhotoPath(path, folder, name)) {
    throw GeolarkError("ErrorPhotoPathTooLong",
                       "Cannot map photo \"%1\": its full path is longer than %2 characters.",
                       {path, std::to_string(kMaxPhotoPath)});
  }
  auto& log = CDSGeolark;
  log.Edit();
  SetPhotoFields(log.BufferTexts(), folder, name);
  log.Post();
  TPhotoPlacement result;
  result.kind = TPhotoPlacement::Kind::Placed;
  result.photo = path;
  result.recordTime = log.Current().dateTime;
  result.tagged = WriteGpsFromRecord(path, log.Current(), &result.refusal);
  return result;
}

void TdmGeolark::FindPictureInDB(DateTime t) {
  CDSGeolark.DisableControls();
  CDSGeolark.Locate(t);
  CDSGeolark.EnableControls();
}

}  // namespace geolark
