// TCX (Garmin Training Center): the Trackpoints of activities (their laps and tracks) and of
// courses, each activity or course a journey: Time, Position, AltitudeMeters and the speed of the
// activity extension (metres per second). A trackpoint without a position (indoors, or while the
// receiver had no fix) makes no record and is counted.
#include <string>

#include "store/TextForms.h"
#include "store/TrackReader.h"
#include "store/XmlReader.h"

namespace geolark {

namespace {

// Reader for TCX documents, found by the root element's name and shared through TcxReader.
class TTcxReader final : public ITrackReader {
 public:
  std::string_view Name() const override { return "TCX"; }
  bool Recognises(std::string_view head) const override {
    return XmlRootName(head) == "TrainingCenterDatabase";
  }
  void Read(ByteSource& source, TrackBuilder& out) const override;
};

// Reads the element's text into the shared buffer; when x.Fail returns, the value is 0.
double ReadNumber(XmlReader& x, std::string& text, const UserText& what) {
  x.ReadText(text);
  double v = 0;
  if (!ParseTrackNumber(text, v)) x.Fail(NotANumber(what, text));
  return v;
}

// Called at a Trackpoint start tag at Depth(); reads until that element's end tag, taking Time,
// AltitudeMeters and Extensions from direct children and the degrees from grandchildren under any
// child, not only Position.
void ReadTrackpoint(XmlReader& x, std::string& text, TrackBuilder& out) {
  const std::uint64_t at = x.Offset();
  const std::size_t depth = x.Depth();
  TrackPoint p;
  bool timed = false;
  bool hasLatitude = false;
  bool hasLongitude = false;
  bool inExtensions = false;
  std::uint64_t positionAt = 0;
  for (;;) {
    const XmlReader::Event e = x.Next();
    const std::size_t d = x.Depth();
    if (e == XmlReader::kEnd) {
      if (d == depth) break;
      // Speed counts only while inside the point's Extensions child, at any depth below it.
      if (d == depth + 1 && x.LocalName() == "Extensions") inExtensions = false;
      continue;
    }
    const std::string_view name = x.LocalName();
    if (d == depth + 1) {
      if (name == "Time") {
        x.ReadText(text);
        if (!ParseXmlDateTime(text, p.time)) x.Fail(TimeProblem(text));
        timed = true;
      } else if (name == "AltitudeMeters") {
        p.altitude = ReadNumber(x, text, UserText("WordAltitude", "altitude"));
        if (const UserText problem = AltitudeProblem(p.altitude); !problem.Empty()) x.Fail(problem);
      } else if (name == "Position") {
        // Remembered only to name the line in the error for a half-given position.
        positionAt = x.Offset();
      } else if (name == "Extensions") {
        inExtensions = true;
      }
    } else if (d == depth + 2 && name == "LatitudeDegrees") {
      p.latitude = ReadNumber(x, text, UserText("WordLatitude", "latitude"));
      hasLatitude = true;
    } else if (d == depth + 2 && name == "LongitudeDegrees") {
      p.longitude = ReadNumber(x, text, UserText("WordLongitude", "longitude"));
      hasLongitude = true;
    } else if (inExtensions && name == "Speed") {
      const double v = ReadNumber(x, text, UserText("WordSpeed", "speed"));
      if (v < 0) x.Fail(NotASpeed(text));
      // Metres per second to kilometres per hour, rounded half-even to five decimals: 1.23456789
      // gives 444444.44 after scaling, rounded to 444444, so 4.44444.
      p.speed = RoundHalfEven(v * 3.6 * 1e5) / 1e5;
    }
  }
  if (hasLatitude != hasLongitude) {
    const std::string line = std::to_string(x.LineOfOffset(positionAt));
    x.Fail(hasLatitude ? UserText("ProblemPositionNoLongitude",
                                  "ends a position begun at line %1 that has no longitude", {line})
                       : UserText("ProblemPositionNoLatitude",
                                  "ends a position begun at line %1 that has no latitude", {line}));
  }
  // Position problems are raised even for a point that lacks a time and will be skipped.
  if (hasLatitude) {
    if (const UserText problem = PositionProblem(p.latitude, p.longitude); !problem.Empty()) {
      x.Fail(problem);
    }
  }
  // A missing time is checked first, so a point with neither time nor position is counted as
  // untimed; the line is computed only when the skip needs it.
  if (!timed) {
    out.SkipAt([&] { return x.LineOfOffset(at); },
               UserText("SkipTrackpointNoTime", "a trackpoint without a time"));
  } else if (!hasLatitude) {
    out.SkipAt([&] { return x.LineOfOffset(at); },
               UserText("SkipTrackpointNoPosition", "a trackpoint without a position"));
  } else {
    out.AddTrackPoint(p);
  }
}

void TTcxReader::Read(ByteSource& source, TrackBuilder& out) const {
  XmlReader x(source);
  std::string text;
  // Activity, Course and Trackpoint are matched at any depth below the root, so each Activity or
  // Course start tag begins a journey for the points after it.
  for (XmlReader::Event e = x.Next(); e != XmlReader::kEof; e = x.Next()) {
    if (e != XmlReader::kStart) continue;
    const std::string_view name = x.LocalName();
    if (x.Depth() == 1) {
      if (name != "TrainingCenterDatabase") {
        x.Fail(WrongRoot(name, "TrainingCenterDatabase"));
      }
    } else if (name == "Activity" || name == "Course") {
      out.NewJourney();
    } else if (name == "Trackpoint") {
      ReadTrackpoint(x, text, out);
    }
  }
}

}  // namespace

// One reader for the program, made on first use.
const ITrackReader& TcxReader() {
  static const TTcxReader reader;
  return reader;
}

}  // namespace geolark
