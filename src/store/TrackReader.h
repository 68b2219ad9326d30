// Tracks from other devices: GPX, KML, NMEA and TCX files read as logs. Each format has a small
// reader class behind one narrow interface; one table picks the reader by the file's content, and
// a file that none of them recognises is read as a nav log.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "store/ByteSource.h"
#include "store/NavFile.h"

namespace geolark {

// One point of a track file: universal time, signed degrees, metres, km/h; NaN where the file
// gives nothing.
struct TrackPoint {
  DateTime time = kNullDateTime;
  double latitude = 0;
  double longitude = 0;
  double altitude = std::numeric_limits<double>::quiet_NaN();
  double speed = std::numeric_limits<double>::quiet_NaN();
};

// What a load read besides the records: the format and the points left out.
struct TLoadReport {
  std::string format = "nav";
  std::size_t skipped = 0;
  UserText firstSkip;  // the cause and line of the first point left out
  // "N points were skipped (first: CAUSE)."; empty when none were.
  UserText Skipped() const;
  std::string SkippedText() const { return Skipped().English(); }
};

// Turns the points of a track file into log records by one rule for every format: time shifted
// by the time-zone hours, hemisphere letters, whole metres, km/h (derived from the neighbouring
// points when the file has none), MODE 1 for track points and -1 for waypoints, a new journey at
// each track or segment and after a gap of more than 10 minutes.
class TrackBuilder {
 public:
  explicit TrackBuilder(int timeZoneHours) : zoneSeconds_(std::int64_t{timeZoneHours} * 3600) {}

  // The next track point begins a new journey (a new track or segment).
  void NewJourney() { newJourney_ = true; }
  void AddTrackPoint(const TrackPoint& p) { Add(p, 1); }
  void AddWaypoint(const TrackPoint& p) { Add(p, -1); }
  // A point the file holds but that makes no record; counted and shown after the load. Only
  // the first one's line is told, so `line` is asked for that one only.
  void Skip(std::size_t line, const UserText& cause);
  template <typename LineOf>
  void SkipAt(LineOf line, const UserText& cause) {
    if (skipped_ == 0) {
      Skip(line(), cause);
    } else {
      ++skipped_;
    }
  }

  std::size_t TrackPoints() const { return trackPoints_; }
  std::size_t Records() const { return data_.records.size(); }
  // Changes the mode of the records added so far whose mode is `from`.
  void Remode(std::int32_t from, std::int32_t to);

  LogData Finish(TLoadReport& report);

 private:
  void Add(const TrackPoint& p, std::int32_t mode);

  std::int64_t zoneSeconds_;
  LogData data_;
  std::vector<bool> derive_;  // the record's speed is to be derived
  std::int32_t journey_ = -1;
  bool newJourney_ = true;
  DateTime lastTime_ = kNullDateTime;
  std::size_t trackPoints_ = 0;
  std::size_t skipped_ = 0;
  UserText firstSkip_;
};

// A reader of one track format.
class ITrackReader {
 public:
  virtual ~ITrackReader() = default;
  // The format's name in messages ("GPX").
  virtual std::string_view Name() const = 0;
  // Whether the first bytes of a file (up to 64 KB, byte-order mark removed) are this format's.
  virtual bool Recognises(std::string_view head) const = 0;
  // Reads the whole source into `out`. Throws GeolarkError naming the file, line and cause.
  virtual void Read(ByteSource& source, TrackBuilder& out) const = 0;
};

// The track readers in the order they are asked.
const std::vector<const ITrackReader*>& TrackReaders();
// The reader whose format `head` is; null for none (a nav log).
const ITrackReader* ReaderFor(std::string_view head);

// Reads a log file of any format the program knows, chosen by its content. A file that does not
// exist gives an empty log, as for nav files. A track file that yields no record is an error.
LogData ReadLogFile(const std::string& fileName, int timeZoneHours, TLoadReport& report);
// The same on text in memory (tests, fuzzing); `chunk` is the reading step.
LogData ParseLogText(std::string_view text, const std::string& fileName, int timeZoneHours,
                     TLoadReport& report, std::size_t chunk = std::size_t{1} << 20);

// Shared by the readers: xsd:dateTime ("2009-05-12T14:03:07Z", fraction dropped, zone applied;
// no zone is universal time) as universal time; false for any other text or a year outside
// 1900..3999. With `dateOnly` a date, year-month or year alone reads as its first midnight.
bool ParseXmlDateTime(std::string_view text, DateTime& utc, bool dateOnly = false);
// A decimal number with optional blanks around it; false for anything else (also NaN, inf).
bool ParseTrackNumber(std::string_view text, double& value);

// Empty when the signed degrees are a position on Earth, else what is wrong with them.
UserText PositionProblem(double latitude, double longitude);
// Empty when an altitude in metres is plausible (within 1,000 km of sea level), else the problem.
UserText AltitudeProblem(double metres);
// "the time "TEXT" does not read as a date and time"
UserText TimeProblem(std::string_view text);
// "has the WHAT "TEXT", which is not a number"
UserText NotANumber(const UserText& what, std::string_view text);
// "has the speed "TEXT", which is not a speed"
UserText NotASpeed(std::string_view text);
// "has the root <NAME>, not <EXPECTED>"
UserText WrongRoot(std::string_view name, std::string_view expected);
// A decimal number for a message: at most 40 characters of it.
std::string Quoted(std::string_view text);

// The readers of each format (one small class each).
const ITrackReader& GpxReader();
const ITrackReader& KmlReader();
const ITrackReader& TcxReader();
const ITrackReader& NmeaReader();

// Names of a root element by content: the local name of the first element of XML text.
std::string_view XmlRootName(std::string_view head);

}  // namespace geolark
