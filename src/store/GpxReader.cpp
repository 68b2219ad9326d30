// GPX 1.0 and 1.1: track points (trk/trkseg/trkpt), route points and waypoints with a time.
// Only the elements of a point's own level are read (lat, lon, ele, time, speed); extensions and
// everything else are passed over.
#include <string>

#include "store/TextForms.h"
#include "store/TrackReader.h"
#include "store/XmlReader.h"

namespace geolark {

namespace {

// The creator this program's own GPX export writes: its speeds are in the log's unit already.
constexpr std::string_view kOwnCreator = "VIR Eduz Oruder";

// Holds no state of its own; everything for one file lives in Read's locals, so the single shared
// instance serves every read.
class TGpxReader final : public ITrackReader {
 public:
  std::string_view Name() const override { return "GPX"; }
  // Chooses this reader when the root element that XmlRootName finds in `head` is named gpx.
  bool Recognises(std::string_view head) const override { return XmlRootName(head) == "gpx"; }
  void Read(ByteSource& source, TrackBuilder& out) const override;
};

enum class PointKind { Track, Route, Way };

// State shared by every point of one file: whether the file came from this program's own export,
// and one text buffer reused for each attribute and element text.
struct GpxState {
  bool ownSpeeds = false;
  std::string text;
};

// Reads one required numeric attribute of the current element into `value`, with `text` as scratch
// space. A missing attribute and a non-number go to Fail with different messages.
void ReadCoordinate(XmlReader& x, std::string_view name, double& value, std::string& text) {
  if (!x.Attribute(name, text)) {
    x.Fail(UserText("ProblemNoAttribute", "has a <%1> without its %2 attribute",
                    {std::string(x.LocalName()), std::string(name)}));
  }
  if (!ParseTrackNumber(text, value)) {
    x.Fail(UserText("ProblemAttributeNotNumber", "has %1=%2, which is not a number",
                    {std::string(name), Quoted(text)}));
  }
}

void ReadPoint(XmlReader& x, PointKind kind, GpxState& state, TrackBuilder& out) {
  // The start offset is kept so that a skipped point can be reported by its line. The line lookup
  // sits inside a lambda, so it runs only if SkipAt calls it.
  const std::uint64_t at = x.Offset();
  const std::string element(x.LocalName());
  TrackPoint p;
  ReadCoordinate(x, "lat", p.latitude, state.text);
  ReadCoordinate(x, "lon", p.longitude, state.text);
  if (const UserText problem = PositionProblem(p.latitude, p.longitude); !problem.Empty()) {
    x.Fail(problem);
  }
  // Depth of the point element itself: its children are one level deeper, and its own end event
  // arrives at this depth.
  const std::size_t depth = x.Depth();
  bool timed = false;
  for (;;) {
    const XmlReader::Event e = x.Next();
    if (e == XmlReader::kEnd && x.Depth() == depth) break;
    // Only direct children are read; elements nested deeper, such as those under extensions, are
    // passed over.
    if (e != XmlReader::kStart || x.Depth() != depth + 1) continue;
    const std::string_view name = x.LocalName();
    if (name == "time") {
      x.ReadText(state.text);
      // An empty time element leaves the point untimed, exactly as if the element were absent.
      if (state.text.empty()) continue;
      if (!ParseXmlDateTime(state.text, p.time)) x.Fail(TimeProblem(state.text));
      timed = true;
    } else if (name == "ele") {
      x.ReadText(state.text);
      if (state.text.empty()) continue;
      if (!ParseTrackNumber(state.text, p.altitude)) {
        x.Fail(NotANumber(UserText("WordElevation", "elevation"), state.text));
      }
      if (const UserText problem = AltitudeProblem(p.altitude); !problem.Empty()) x.Fail(problem);
    } else if (name == "speed") {
      x.ReadText(state.text);
      if (state.text.empty()) continue;
      double v = 0;
      // Negative speeds are rejected as well as non-numbers. Unless the file is this program's
      // own, the speed is then multiplied by 3.6 and rounded half to even at five decimals, so 2.5
      // gives 9.0.
      if (!ParseTrackNumber(state.text, v) || v < 0) {
        x.Fail(NotASpeed(state.text));
      }
      // GPX gives metres per second; this program's own files hold the log's speed as it was.
      p.speed = state.ownSpeeds ? v : RoundHalfEven(v * 3.6 * 1e5) / 1e5;
    }
  }
  // A point with no time cannot become a log record, so it is skipped with a message that names
  // its kind.
  if (!timed) {
    out.SkipAt([&] { return x.LineOfOffset(at); },
               kind == PointKind::Way ? UserText("SkipWaypointNoTime", "a waypoint without a time")
               : kind == PointKind::Route
                   ? UserText("SkipRoutePointNoTime", "a route point without a time")
                   : UserText("SkipTrackPointNoTime", "a track point without a time"));
    return;
  }
  // Waypoints go to the builder as waypoints, while track and route points both go in as track
  // points.
  if (kind == PointKind::Way) {
    out.AddWaypoint(p);
  } else {
    out.AddTrackPoint(p);
  }
}

void TGpxReader::Read(ByteSource& source, TrackBuilder& out) const {
  XmlReader x(source);
  GpxState state;
  // A single pass over the events that looks only at start tags. ReadPoint consumes a point's
  // children up to its end tag before this loop resumes.
  for (XmlReader::Event e = x.Next(); e != XmlReader::kEof; e = x.Next()) {
    if (e != XmlReader::kStart) continue;
    const std::size_t depth = x.Depth();
    const std::string_view name = x.LocalName();
    if (depth == 1) {
      if (name != "gpx") x.Fail(WrongRoot(name, "gpx"));
      std::string_view creator;
      // The creator attribute is compared raw and exactly; any other creator, or none at all,
      // means speeds are converted.
      state.ownSpeeds = x.RawAttribute("creator", creator) && creator == kOwnCreator;
    } else if (depth == 2 && (name == "trk" || name == "rte")) {
      // NewJourney is called for each track or route, and again for each trkseg inside a track.
      out.NewJourney();
    } else if (depth == 3 && name == "trkseg") {
      out.NewJourney();
    } else if ((depth == 4 || depth == 3) && name == "trkpt") {
      // A track point straight in its track (no trkseg) is one some programs write.
      ReadPoint(x, PointKind::Track, state, out);
    } else if (depth == 3 && name == "rtept") {
      ReadPoint(x, PointKind::Route, state, out);
    } else if (depth == 2 && name == "wpt") {
      ReadPoint(x, PointKind::Way, state, out);
    }
  }
}

}  // namespace

// One shared reader, built on first use.
const ITrackReader& GpxReader() {
  static const TGpxReader reader;
  return reader;
}

}  // namespace geolark
