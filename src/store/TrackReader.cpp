/*
 * Reads a log file of any supported kind into log records. ReadLogFile and ParseLogText look at
 * the first 64 KB, and ChooseReader rejects UTF-16 files and XML of an unknown kind. When a reader
 * from the TrackReaders table recognises the content, it streams points into a TrackBuilder.
 * Finish then fills in missing speeds from neighbouring points and copies the skip count into the
 * load report. Content that no reader claims is handed to the nav-log parser. The shared helpers
 * parse numbers and xsd:dateTime text and build the messages that describe skipped points.
 */
#include "store/TrackReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>

#include "stats/JourneyStatistics.h"
#include "store/TextForms.h"
#include "store/VectorState.h"
#include "store/XmlReader.h"

namespace geolark {

namespace {

// Two consecutive track points more than this far apart, whether forward or backward in time,
// start a new journey.
constexpr std::int64_t kJourneyGapSeconds = 10 * 60;
// How many leading bytes are examined to choose a reader; the same head size the readers'
// Recognises is promised.
constexpr std::size_t kHeadSize = 64 * 1024;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Reads exactly `count` digits at `i`.
bool Digits(std::string_view s, std::size_t& i, std::size_t count, int& value) {
  if (i + count > s.size()) return false;
  value = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  i += count;
  return true;
}

}  // namespace

UserText TLoadReport::Skipped() const {
  if (skipped == 0) return {};
  if (skipped == 1) {
    return firstSkip.Empty()
               ? UserText("MessageSkippedPoint", "1 point was skipped.")
               : UserText("MessageSkippedPointCause", "1 point was skipped (%1).", {firstSkip});
  }
  const std::string count = std::to_string(skipped);
  return firstSkip.Empty() ? UserText("MessageSkippedPoints", "%1 points were skipped.", {count})
                           : UserText("MessageSkippedPointsCause",
                                      "%1 points were skipped (first: %2).", {count, firstSkip});
}

// std::from_chars accepts no leading '+', so one is stripped here and a second one ("++5") is
// refused. Requiring the end pointer to reach the end rejects trailing text. isfinite rejects the
// "inf" and "nan" that from_chars would accept, and an out-of-range value fails through its error
// code.
bool ParseTrackNumber(std::string_view text, double& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto r =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

bool ParseXmlDateTime(std::string_view text, DateTime& utc, bool dateOnly) {
  const std::string_view s = Trim(text);
  std::size_t i = 0;
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The year is required; with `dateOnly`, each later part may end the text, and the missing
  // month, day and time keep their defaults of 1, 1 and midnight.
  if (!Digits(s, i, 4, year)) return false;
  bool timeFollows = true;
  if (i == s.size() && dateOnly) {
    timeFollows = false;
  } else {
    if (i >= s.size() || s[i++] != '-' || !Digits(s, i, 2, month)) return false;
    if (i == s.size() && dateOnly) {
      timeFollows = false;
    } else if (i >= s.size() || s[i++] != '-' || !Digits(s, i, 2, day)) {
      return false;
    }
  }
  std::int64_t offset = 0;
  // A bare date such as "2009-05-12" is accepted only with `dateOnly`; otherwise a time must
  // follow.
  if (timeFollows && i == s.size()) {
    if (!dateOnly) return false;
  } else if (timeFollows) {
    if (s[i] == 'T' || s[i] == 't' || s[i] == ' ') {
      ++i;
      if (!Digits(s, i, 2, hour) || i >= s.size() || s[i++] != ':' || !Digits(s, i, 2, minute)) {
        return false;
      }
      if (i < s.size() && s[i] == ':') {
        ++i;
        if (!Digits(s, i, 2, second)) return false;
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
          // Parts of a second are dropped: the log keeps whole seconds.
          ++i;
          const std::size_t from = i;
          while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
          if (i == from) return false;
        }
      }
    } else if (!dateOnly) {
      return false;
    }
    if (i < s.size()) {
      if (s[i] == 'Z' || s[i] == 'z') {
        ++i;
      } else if (s[i] == '+' || s[i] == '-') {
        const int sign = s[i++] == '-' ? -1 : 1;
        int zh = 0;
        int zm = 0;
        if (!Digits(s, i, 2, zh)) return false;
        if (i < s.size() && s[i] == ':') ++i;
        // The minutes of the zone are optional, and the colon is too: "+02", "+0230" and "+02:30"
        // all read.
        if (i < s.size() && !Digits(s, i, 2, zm)) return false;
        if (zh > 14 || zm > 59) return false;
        // Local time is universal time plus the offset, so the offset is subtracted below:
        // "14:03:07+02:00" gives 12:03:07 universal time.
        offset = sign * (std::int64_t{zh} * 3600 + zm * 60);
      } else {
        return false;
      }
    }
    if (i != s.size()) return false;
  }
  if (year < 1900 || year > 3999 || month < 1 || month > 12 || !IsValidDate(year, month, day) ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  utc = EncodeDateTime(year, month, day, hour, minute, second) - offset;
  // A result at or below kNullDateTime is refused, so a parsed time can never be mistaken for the
  // null time.
  return utc > kNullDateTime;
}

std::string Quoted(std::string_view text) {
  text = Trim(text);
  // Longer text is cut to 40 bytes without splitting a UTF-8 character, and "..." is added inside
  // the quotes.
  if (text.size() > 40) return "\"" + std::string(CutAtCharacter(text, 40)) + "...\"";
  return "\"" + std::string(text) + "\"";
}

UserText PositionProblem(double latitude, double longitude) {
  // The negated comparisons make NaN count as out of range as well.
  if (!(latitude >= -90 && latitude <= 90)) {
    return UserText("ProblemLatitude", "has the latitude %1, out of the range -90 to 90",
                    {FloatToText(latitude)});
  }
  if (!(longitude >= -180 && longitude <= 180)) {
    return UserText("ProblemLongitude", "has the longitude %1, out of the range -180 to 180",
                    {FloatToText(longitude)});
  }
  return {};
}

UserText AltitudeProblem(double metres) {
  if (std::fabs(metres) > 1e6)
    return UserText("ProblemAltitude", "has the altitude %1 m, out of range",
                    {FloatToText(metres)});
  return {};
}

UserText TimeProblem(std::string_view text) {
  return UserText("ProblemTime", "has the time %1, which does not read as a date and time",
                  {Quoted(text)});
}

UserText NotANumber(const UserText& what, std::string_view text) {
  return UserText("ProblemNotNumber", "has the %1 %2, which is not a number", {what, Quoted(text)});
}

UserText NotASpeed(std::string_view text) {
  return UserText("ProblemNotSpeed", "has the speed %1, which is not a speed", {Quoted(text)});
}

UserText WrongRoot(std::string_view name, std::string_view expected) {
  return UserText("ProblemWrongRoot", "has the root <%1>, not <%2>",
                  {std::string(name), std::string(expected)});
}

void TrackBuilder::Skip(std::size_t line, const UserText& cause) {
  // The post-increment tests the old count, so only the first skip records its line and cause;
  // later skips only raise the count.
  if (skipped_++ == 0)
    firstSkip_ = UserText("SkipAtLine", "line %1: %2", {std::to_string(line), cause});
}

// Records store the magnitude of each coordinate together with a hemisphere letter, and the time
// shifted into the time zone. Altitude is rounded half-to-even to whole metres. Speed is marked
// for derivation only on track points that lack one. A track point opens a new journey after
// NewJourney, at the very first track point, or after a gap of more than 10 minutes; journey_
// starts at -1, so the first journey is 0. For example, points at 12:00, 12:05 and 12:20 fall into
// journeys 0, 0 and 1.
void TrackBuilder::Add(const TrackPoint& p, std::int32_t mode) {
  LogRecord r;
  r.dateTime = p.time + zoneSeconds_;
  r.latitude = std::fabs(p.latitude);
  r.ns = p.latitude < 0 ? 'S' : 'N';
  r.longitude = std::fabs(p.longitude);
  r.ew = p.longitude < 0 ? 'W' : 'E';
  r.SetNull(LogRecord::kLatitudeNull, false);
  r.SetNull(LogRecord::kLongitudeNull, false);
  if (!std::isnan(p.altitude)) {
    r.altitude = static_cast<std::int32_t>(RoundHalfEven(p.altitude));
    r.SetNull(LogRecord::kAltitudeNull, false);
  }
  const bool derive = std::isnan(p.speed) && mode == 1;
  if (!std::isnan(p.speed)) {
    r.speed = p.speed;
    r.SetNull(LogRecord::kSpeedNull, false);
  }
  r.mode = mode;
  r.SetNull(LogRecord::kModeNull, false);
  if (mode == 1) {
    const std::int64_t gap = p.time - lastTime_;
    if (newJourney_ || trackPoints_ == 0 || gap > kJourneyGapSeconds || gap < -kJourneyGapSeconds) {
      ++journey_;
      newJourney_ = false;
    }
    lastTime_ = p.time;
    ++trackPoints_;
    r.journeyIndex = journey_;
  } else {
    // Waypoints are placed in journey 0 and leave lastTime_ untouched, so they never split a run
    // of track points.
    r.journeyIndex = 0;
  }
  r.SetNull(LogRecord::kJourneyNull, false);
  data_.records.push_back(r);
  // derive_ runs parallel to data_.records, one flag per record, indexed the same way.
  derive_.push_back(derive);
}

LogData TrackBuilder::Finish(TLoadReport& report) {
  // Speeds the file does not give: the distance to the previous point of the same journey over
  // the time between them (for a journey's first point, to the next one), in km/h.
  auto& recs = data_.records;
  // The indices of the track points in order, so that neighbours are found while waypoints are
  // skipped over.
  std::vector<std::size_t> track;
  track.reserve(trackPoints_);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].mode == 1) track.push_back(i);
  }
  auto speedBetween = [&](const LogRecord& a, const LogRecord& b, double& kmh) {
    const std::int64_t dt = b.dateTime - a.dateTime;
    // Points at the same time, or in different journeys, give no speed. llabs below makes the
    // result the same when time runs backwards.
    if (dt == 0 || a.journeyIndex != b.journeyIndex) return false;
    const double lat1 = a.SignedLatitude();
    const double lon1 = a.SignedLongitude();
    const double lat2 = b.SignedLatitude();
    const double lon2 = b.SignedLongitude();
    const long double km =
        (lat1 == lat2 && lon1 == lon2) ? 0 : GeodesicDistance(0, lat1, lon1, lat2, lon2);
    // The distance in km times 3600 over the seconds, rounded half-to-even to one decimal: 1.5 km
    // in 60 s gives 90.0 km/h.
    kmh = RoundHalfEven(static_cast<double>(km * 3600 / static_cast<long double>(std::llabs(dt))) *
                        10) /
          10;
    return std::isfinite(kmh);
  };
  for (std::size_t k = 0; k < track.size(); ++k) {
    const std::size_t i = track[k];
    if (!derive_[i]) continue;
    double kmh = 0;
    // The previous neighbour is tried first and the next one only if that gives nothing; when
    // neither gives a speed, the speed stays null.
    if ((k > 0 && speedBetween(recs[track[k - 1]], recs[i], kmh)) ||
        (k + 1 < track.size() && speedBetween(recs[i], recs[track[k + 1]], kmh))) {
      recs[i].speed = kmh;
      recs[i].SetNull(LogRecord::kSpeedNull, false);
    }
  }
  // The flags are not needed once speeds are filled, so their memory is released.
  derive_.clear();
  derive_.shrink_to_fit();
  report.skipped = skipped_;
  report.firstSkip = firstSkip_;
  return std::move(data_);
}

// Skips a UTF-8 byte-order mark, white space, processing instructions, comments and "<!"
// declarations; the DoctypeEnd scanner finds where a declaration ends. Returns the name of the
// first element with any prefix dropped: "<?xml …?><t:gpx>" gives "gpx". It returns empty for text
// that is not markup, or when a construct runs past the end of `head`. The result points into
// `head`.
std::string_view XmlRootName(std::string_view head) {
  std::size_t i = 0;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  for (;;) {
    while (i < head.size() && IsSpace(head[i])) ++i;
    if (i >= head.size() || head[i] != '<') return {};
    const std::string_view rest = head.substr(i);
    std::size_t end = std::string_view::npos;
    if (rest.substr(0, 2) == "<?") {
      end = rest.find("?>");
      if (end != std::string_view::npos) end += 2;
    } else if (rest.substr(0, 4) == "<!--") {
      end = rest.find("-->");
      if (end != std::string_view::npos) end += 3;
    } else if (rest.substr(0, 2) == "<!") {
      DoctypeEnd scan;
      for (std::size_t k = 2; k < rest.size(); ++k) {
        if (scan.Step(rest[k])) {
          end = k + 1;
          break;
        }
      }
    } else {
      std::size_t k = 1;
      while (k < rest.size() && !IsSpace(rest[k]) && rest[k] != '/' && rest[k] != '>') ++k;
      std::string_view name = rest.substr(1, k - 1);
      const std::size_t colon = name.find(':');
      if (colon != std::string_view::npos) name = name.substr(colon + 1);
      return name;
    }
    if (end == std::string_view::npos) return {};
    i += end;
  }
}

const std::vector<const ITrackReader*>& TrackReaders() {
  // Built once; the order is the priority in which the readers are asked, and the first reader
  // that recognises the head wins.
  static const std::vector<const ITrackReader*> readers{&GpxReader(), &KmlReader(), &TcxReader(),
                                                        &NmeaReader()};
  return readers;
}

const ITrackReader* ReaderFor(std::string_view head) {
  // The readers' Recognises expects a head without the byte-order mark.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  for (const ITrackReader* reader : TrackReaders()) {
    if (reader->Recognises(head)) return reader;
  }
  return nullptr;
}

namespace {

// Checks what a file's first bytes say before any reader runs.
const ITrackReader* ChooseReader(std::string_view head, const std::string& fileName) {
  // These are the UTF-16 byte-order marks, little- and big-endian; such a file is refused with
  // advice rather than misread.
  if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") {
    throw GeolarkError(
        "ErrorCannotLoad", "Cannot load \"%1\": %2.",
        {fileName,
         UserText("ProblemUtf16", "it is written in UTF-16; save it as UTF-8 to open it")});
  }
  const ITrackReader* reader = ReaderFor(head);
  // XML that no reader recognises is an error with its root named. Any other unrecognised content
  // returns null and is read as a nav log.
  if (!reader) {
    const std::string_view root = XmlRootName(head);
    if (!root.empty()) {
      throw GeolarkError("ErrorCannotLoad", "Cannot load \"%1\": %2.",
                         {fileName, UserText("ProblemOtherXml",
                                             "it is an XML document of the kind <%1>, not a GPX, "
                                             "KML or TCX track",
                                             {std::string(root)})});
    }
  }
  return reader;
}

LogData ReadTrack(const ITrackReader& reader, ByteSource& source, int timeZoneHours,
                  TLoadReport& report) {
  // Called before any reading of a track.
  ClearUpperVectorState();
  TrackBuilder builder(timeZoneHours);
  reader.Read(source, builder);
  // The report is reset only once Read has returned; if Read throws, the report is left as it was.
  report = TLoadReport{};
  report.format = std::string(reader.Name());
  LogData data = builder.Finish(report);
  // A track that yields no record is an error, and the skip summary is added when points were left
  // out.
  if (data.records.empty()) {
    if (report.skipped == 0) {
      throw GeolarkError("ErrorNoTimedPoint", "Cannot load \"%1\": it holds no point with a time.",
                         {source.FileName()});
    }
    throw GeolarkError("ErrorNoTimedPointSkipped",
                       "Cannot load \"%1\": it holds no point with a time. %2",
                       {source.FileName(), report.Skipped()});
  }
  return data;
}

}  // namespace

LogData ParseLogText(std::string_view text, const std::string& fileName, int timeZoneHours,
                     TLoadReport& report, std::size_t chunk) {
  // Only the first kHeadSize bytes of the text decide the reader.
  const ITrackReader* reader = ChooseReader(text.substr(0, kHeadSize), fileName);
  if (!reader) {
    report = TLoadReport{};
    return ParseNav(text, fileName);
  }
  ByteSource source(text, fileName, chunk);
  return ReadTrack(*reader, source, timeZoneHours, report);
}

LogData ReadLogFile(const std::string& fileName, int timeZoneHours, TLoadReport& report) {
  UserText cause;
  FileHandle file = OpenRegularFile(fileName, cause);
  if (!file) {
    report = TLoadReport{};
    // A missing file gives an empty log, as for nav files; any other open failure is an error
    // carrying its cause.
    if (errno == ENOENT) return LogData{};
    throw GeolarkError("ErrorCannotLoad", "Cannot load \"%1\": %2.", {fileName, cause});
  }
  std::string head(kHeadSize, '\0');
  ssize_t got = 0;
  do {
    // A positioned read from offset 0, retried when interrupted by a signal; a shorter file gives
    // a shorter head.
    got = ::pread(file.get(), head.data(), head.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    throw GeolarkError("ErrorCannotReadToEnd", "Cannot read \"%1\" to its end: %2.",
                       {fileName, SystemCause(errno)});
  }
  head.resize(static_cast<std::size_t>(got));
  const ITrackReader* reader = ChooseReader(head, fileName);
  if (!reader) {
    // The handle is released before ReadNavFile, which is given only the name.
    file = FileHandle();
    report = TLoadReport{};
    return ReadNavFile(fileName);
  }
  try {
    ByteSource source(std::move(file), fileName);
    return ReadTrack(*reader, source, timeZoneHours, report);
  } catch (const std::bad_alloc&) {
    throw GeolarkError("ErrorLogTooLarge",
                       "Cannot load \"%1\": there is not enough memory for a log of this size.",
                       {fileName});
  }
}

}  // namespace geolark
