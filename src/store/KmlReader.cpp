// KML 2.2: gx:Track (when + gx:coord, each track a journey) and Placemark points with a time
// (TimeStamp/when, TimeSpan/begin, or TimeInstant/timePosition as the program's KMZ document
// writes). Timed placemarks are the track when the file has no gx:Track, else its waypoints. Lines
// (LineString) carry no times and make no records.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "store/TrackReader.h"
#include "store/XmlReader.h"

namespace geolark {

namespace {

// Holds no state of its own; each Read builds a KmlRun that holds everything for one file.
class TKmlReader final : public ITrackReader {
 public:
  std::string_view Name() const override { return "KML"; }
  bool Recognises(std::string_view head) const override { return XmlRootName(head) == "kml"; }
  void Read(ByteSource& source, TrackBuilder& out) const override;
};

// The characters that separate the values of a blank-separated gx:coord tuple.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "lon,lat[,alt]" (Point) or "lon lat [alt]" (gx:coord) as a point; false with `problem` set.
bool ParseTuple(std::string_view text, char separator, TrackPoint& p, UserText& problem) {
  // Altitude starts as NaN, which marks it as absent when a tuple has only two values; the NaN is
  // passed on to the point.
  double v[3] = {0, 0, std::numeric_limits<double>::quiet_NaN()};
  std::size_t count = 0;
  std::size_t i = 0;
  const bool blanks = separator == ' ';
  while (i < text.size()) {
    // In blank mode, runs of blanks between the values and at both ends are skipped; with commas,
    // each comma ends exactly one value.
    if (blanks) {
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (i >= text.size()) break;
    }
    std::size_t end = i;
    while (end < text.size() && (blanks ? !IsBlank(text[end]) : text[end] != separator)) ++end;
    const std::string_view part = text.substr(i, end - i);
    // A comma tuple that is blank from end to end counts as having no coordinates, rather than as
    // an unreadable number.
    if (!blanks && count == 0 && end == text.size() &&
        part.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      break;  // nothing at all
    }
    // A fourth value is an error, as in "1,2,3,4".
    if (count == 3) {
      problem = UserText("ProblemCoordinatesTooMany",
                         "has the coordinates %1, more than longitude, latitude, altitude",
                         {Quoted(text)});
      return false;
    }
    if (!ParseTrackNumber(part, v[count])) {
      problem = UserText("ProblemCoordinatesNotNumbers",
                         "has the coordinates %1, which are not numbers", {Quoted(text)});
      return false;
    }
    ++count;
    // Steps over the one separator that ended the value. With a trailing comma, as in "10,52,",
    // the loop then simply ends with two values.
    i = end + (end < text.size() ? 1 : 0);
  }
  // One value alone is a longitude without a latitude; no values at all is a point without
  // coordinates.
  if (count < 2) {
    problem = count == 0 ? UserText("ProblemNoCoordinates", "has a point without coordinates")
                         : UserText("ProblemCoordinatesNoLatitude",
                                    "has the coordinates %1 without a latitude", {Quoted(text)});
    return false;
  }
  // KML puts longitude first: "10.5,52.1" gives longitude 10.5 and latitude 52.1.
  p.longitude = v[0];
  p.latitude = v[1];
  p.altitude = v[2];
  problem = PositionProblem(p.latitude, p.longitude);
  // The altitude is checked only when the position passed and an altitude was given.
  if (problem.Empty() && !std::isnan(p.altitude)) problem = AltitudeProblem(p.altitude);
  return problem.Empty();
}

// The placemark being read. Depth 0 means no placemark is open, and EndPlacemark resets it when
// its end tag arrives.
struct Placemark {
  std::size_t depth = 0;  // 0: not in a placemark
  std::uint64_t offset = 0;
  bool hasPoint = false;
  bool hasTime = false;
  // hasTime is set only by a TimeStamp or TimeInstant time, while hasBegin is set by any time
  // read, including a TimeSpan's begin.
  bool hasBegin = false;
  TrackPoint point;
};

// One run over a KML document. Each gx:Track goes to the builder at once as a journey, while timed
// placemarks are collected and placed by Finish once the whole file is known.
class KmlRun {
 public:
  KmlRun(XmlReader& x, TrackBuilder& out) : x_(x), out_(out) {}

  void Run() {
    for (XmlReader::Event e = x_.Next(); e != XmlReader::kEof; e = x_.Next()) {
      const std::size_t depth = x_.Depth();
      if (e == XmlReader::kEnd) {
        // A placemark ends at the end event reported at its own depth.
        if (depth == mark_.depth) EndPlacemark();
        continue;
      }
      const std::string_view name = x_.LocalName();
      // path_ holds the local name of the open element at each depth, so the parent is the entry
      // one level up. Entries left over from earlier, deeper elements are overwritten before they
      // are read.
      if (path_.size() < depth) path_.resize(depth);
      path_[depth - 1].assign(name);
      const std::string_view parent = depth >= 2 ? std::string_view(path_[depth - 2]) : "";
      if (depth == 1) {
        if (name != "kml") x_.Fail(WrongRoot(name, "kml"));
      } else if (name == "Track") {
        ReadTrack();
      } else if (name == "Placemark") {
        mark_ = Placemark{};
        mark_.depth = depth;
        mark_.offset = x_.Offset();
      } else if (name == "coordinates") {
        // Only the first Point of an open placemark is read; a LineString or LinearRing is only
        // noted.
        if (parent == "Point" && mark_.depth != 0 && !mark_.hasPoint) {
          x_.ReadText(text_, std::size_t{1} << 16);
          if (!ParseTuple(text_, ',', mark_.point, problem_)) x_.Fail(problem_);
          mark_.hasPoint = true;
        } else if (parent == "LineString" || parent == "LinearRing") {
          sawLine_ = true;
        }
      } else if (mark_.depth != 0 && !mark_.hasTime &&
                 ((name == "when" && parent == "TimeStamp") ||
                  (name == "timePosition" && parent == "TimeInstant") ||
                  (name == "begin" && parent == "TimeSpan"))) {
        x_.ReadText(text_);
        // An empty time element is ignored and leaves the placemark untimed.
        if (text_.empty()) continue;
        if (!ParseXmlDateTime(text_, mark_.point.time, true)) x_.Fail(TimeProblem(text_));
        // A time stamp or instant wins over the beginning of a span.
        mark_.hasTime = name != "begin";
        mark_.hasBegin = true;
      }
    }
    Finish();
  }

 private:
  void EndPlacemark() {
    if (mark_.hasPoint) {
      // A placemark with a position but no time is skipped with a message; one without a Point is
      // dropped with no message.
      if (mark_.hasTime || mark_.hasBegin) {
        placemarks_.push_back(mark_.point);
      } else {
        const std::uint64_t at = mark_.offset;
        out_.SkipAt([&] { return x_.LineOfOffset(at); },
                    UserText("SkipPlacemarkNoTime", "a placemark without a time"));
      }
    }
    mark_ = Placemark{};
  }

  void ReadTrack() {
    // when and gx:coord pair up in order; a track holds as many of one as of the other.
    const std::size_t depth = x_.Depth();
    const std::uint64_t at = x_.Offset();
    times_.clear();
    points_.clear();
    for (;;) {
      const XmlReader::Event e = x_.Next();
      // Stops at the Track's own end tag; only its direct when and coord children are read.
      if (e == XmlReader::kEnd && x_.Depth() == depth) break;
      if (e != XmlReader::kStart || x_.Depth() != depth + 1) continue;
      const std::string_view name = x_.LocalName();
      if (name == "when") {
        x_.ReadText(text_);
        DateTime t = kNullDateTime;
        if (!ParseXmlDateTime(text_, t, true)) x_.Fail(TimeProblem(text_));
        times_.push_back(t);
      } else if (name == "coord") {
        x_.ReadText(text_);
        TrackPoint p;
        if (!ParseTuple(text_, ' ', p, problem_)) x_.Fail(problem_);
        points_.push_back(p);
      }
    }
    // The i-th when pairs with the i-th gx:coord, so unequal counts are reported with both counts
    // and the line where the track began.
    if (times_.size() != points_.size()) {
      x_.Fail(UserText("ProblemTrackCounts",
                       "ends a track begun at line %1 that has %2 times (when) but %3 positions "
                       "(gx:coord)",
                       {std::to_string(x_.LineOfOffset(at)), std::to_string(times_.size()),
                        std::to_string(points_.size())}));
    }
    // Each gx:Track starts its own journey.
    out_.NewJourney();
    for (std::size_t i = 0; i < points_.size(); ++i) {
      points_[i].time = times_[i];
      out_.AddTrackPoint(points_[i]);
    }
    // A single track point from any gx:Track is enough for Finish to treat the placemarks as
    // waypoints.
    trackPoints_ += points_.size();
  }

  void Finish() {
    // For example, one gx:Track of 50 points plus 3 timed placemarks gives 50 track points and 3
    // waypoints. Without the track, the 3 placemarks form one journey of track points.
    if (trackPoints_ > 0) {
      for (const TrackPoint& p : placemarks_) out_.AddWaypoint(p);
    } else {
      out_.NewJourney();
      for (const TrackPoint& p : placemarks_) out_.AddTrackPoint(p);
    }
    // A file whose only content is lines without times would otherwise load as empty, so it fails
    // with the reason instead.
    if (out_.Records() == 0 && sawLine_) {
      throw GeolarkError("ErrorCannotLoad", "Cannot load \"%1\": %2.",
                         {x_.FileName(), UserText("ProblemLinesWithoutTimes",
                                                  "its lines (LineString) have no times, and a "
                                                  "line without times cannot make log records")});
    }
  }

  XmlReader& x_;
  TrackBuilder& out_;
  std::vector<std::string> path_;
  Placemark mark_;
  std::vector<TrackPoint> placemarks_;
  // times_ and points_ are reused from one track to the next and cleared at the start of each
  // ReadTrack.
  std::vector<DateTime> times_;
  std::vector<TrackPoint> points_;
  std::size_t trackPoints_ = 0;
  bool sawLine_ = false;
  // Scratch buffer shared by every read of element text.
  std::string text_;
  UserText problem_;
};

void TKmlReader::Read(ByteSource& source, TrackBuilder& out) const {
  XmlReader x(source);
  KmlRun(x, out).Run();
}

}  // namespace

const ITrackReader& KmlReader() {
  static const TKmlReader reader;
  return reader;
}

}  // namespace geolark
