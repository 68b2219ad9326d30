// NMEA 0183 logs: each valid RMC sentence (date, time, position, speed in knots) is a point; a
// GGA or GNS sentence of the same time gives its altitude. Any talker (GP, GN, GL, GA, BD, ...)
// is read. Checksums are checked where a sentence has one; a sentence that does not hold what its
// kind must, and a fix the receiver marks invalid, are skipped and counted. Other sentences and
// lines that are no sentences are passed over.
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "store/TextForms.h"
#include "store/TrackReader.h"

namespace geolark {

namespace {

bool IsSentenceChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "$" and an address of five letters or digits followed by ",".
bool StartsSentence(std::string_view s) {
  if (s.size() < 7 || s[0] != '$' || s[6] != ',') return false;
  for (std::size_t i = 1; i < 6; ++i) {
    if (!IsSentenceChar(s[i])) return false;
  }
  return true;
}

class TNmeaReader final : public ITrackReader {
 public:
  std::string_view Name() const override { return "NMEA"; }
  bool Recognises(std::string_view head) const override {
    // One of the first lines that hold anything is a sentence.
    std::size_t lines = 0;
    std::size_t i = 0;
    while (i < head.size() && lines < 20) {
      std::size_t end = head.find_first_of("\r\n", i);
      if (end == std::string_view::npos) end = head.size();
      const std::string_view line = head.substr(i, end - i);
      i = end + 1;
      if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
      ++lines;
      const std::size_t dollar = line.find('$');
      if (dollar != std::string_view::npos && StartsSentence(line.substr(dollar))) return true;
    }
    return false;
  }
  void Read(ByteSource& source, TrackBuilder& out) const override;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The first six characters of `s` as three two-digit numbers ("hhmmss", "ddmmyy").
bool ThreePairs(std::string_view s, int (&v)[3]) {
  for (int k = 0; k < 3; ++k) {
    const char a = s[2 * k];
    const char b = s[2 * k + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    v[k] = (a - '0') * 10 + (b - '0');
  }
  return true;
}

// "hhmmss[.sss]" as milliseconds of the day.
bool ParseTimeOfDay(std::string_view s, std::int64_t& ms) {
  if (s.size() < 6) return false;
  int v[3];
  if (!ThreePairs(s, v)) return false;
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
  int frac = 0;
  if (s.size() > 6) {
    if (s[6] != '.' || s.size() == 7) return false;
    int scale = 100;
    for (std::size_t i = 7; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      frac += (s[i] - '0') * scale;
      scale /= 10;
    }
  }
  ms = ((std::int64_t{v[0]} * 60 + v[1]) * 60 + v[2]) * 1000 + frac;
  return true;
}

// "ddmmyy"; years 80 to 99 are 1980 to 1999, the others 2000 to 2079.
bool ParseDate(std::string_view s, int& year, int& month, int& day) {
  if (s.size() != 6) return false;
  int v[3];
  if (!ThreePairs(s, v)) return false;
  day = v[0];
  month = v[1];
  year = v[2] >= 80 ? 1900 + v[2] : 2000 + v[2];
  return month >= 1 && month <= 12 && IsValidDate(year, month, day);
}

// "ddmm.mmmm" or "dddmm.mmmm" with its hemisphere letter as signed degrees. The minutes are read
// from their own digits, so that a written value reads back as exactly as it can.
bool ParseAngle(std::string_view s, std::string_view hemisphere, char positive, char negative,
                int maxDegrees, double& value) {
  if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative)) {
    return false;
  }
  const std::size_t dot = s.find('.');
  const std::size_t whole = dot == std::string_view::npos ? s.size() : dot;
  if (whole < 3 || whole > 5) return false;
  int degrees = 0;
  for (std::size_t i = 0; i + 2 < whole; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    degrees = degrees * 10 + (s[i] - '0');
  }
  double minutes = 0;
  const std::string_view m = s.substr(whole - 2);
  const auto r = std::from_chars(m.data(), m.data() + m.size(), minutes, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != m.data() + m.size() || minutes >= 60 || m[0] == '-') {
    return false;
  }
  value = degrees + minutes / 60;
  if (value > maxDegrees) return false;
  if (hemisphere[0] == negative) value = -value;
  return true;
}

class NmeaRun {
 public:
  explicit NmeaRun(TrackBuilder& out) : out_(out) {}

  // One line ended by LF. A CR inside it also ends a sentence (files with CR alone as the line
  // end); such pieces count as lines of their own.
  void Line(std::string_view text, std::size_t& line) {
    for (;;) {
      std::size_t cr = text.find('\r');
      while (cr != std::string_view::npos && cr + 1 < text.size() && text[cr + 1] == '\r') ++cr;
      if (cr == std::string_view::npos || cr + 1 >= text.size()) break;
      Sentence(text.substr(0, cr), line);
      text.remove_prefix(cr + 1);
      ++line;
    }
    Sentence(text, line);
  }

  void Sentence(std::string_view text, std::size_t line) {
    const std::size_t dollar = text.find('$');
    if (dollar == std::string_view::npos) return;
    text.remove_prefix(dollar);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    }
    if (!StartsSentence(text)) return;
    const std::string_view kind = text.substr(3, 3);
    const bool wanted = kind == "RMC" || kind == "GGA" || kind == "GNS";
    const std::size_t star = text.rfind('*');
    if (star != std::string_view::npos) {
      unsigned sum = 0;
      for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(text[i]);
      const int hi = star + 1 < text.size() ? HexDigit(text[star + 1]) : -1;
      const int lo = star + 2 < text.size() ? HexDigit(text[star + 2]) : -1;
      if (hi < 0 || lo < 0 || star + 3 != text.size() ||
          static_cast<unsigned>(hi * 16 + lo) != sum) {
        out_.Skip(line, UserText("SkipChecksum", "a sentence whose checksum does not match"));
        return;
      }
      text = text.substr(0, star);
    }
    if (!wanted) return;
    fields_.clear();
    std::size_t i = 0;
    while (i <= text.size()) {
      std::size_t comma = text.find(',', i);
      if (comma == std::string_view::npos) comma = text.size();
      fields_.push_back(text.substr(i, comma - i));
      i = comma + 1;
    }
    if (kind == "RMC") {
      Rmc(line);
    } else {
      Altitude(kind == "GGA", line);
    }
  }

  void Finish(const ByteSource& source) {
    Flush();
    if (rmcCount_ == 0 && positionsWithoutDate_ > 0) {
      source.FailFile(UserText("ProblemNoDate",
                               "its sentences hold no date (it has no RMC sentence), and "
                               "positions without a date cannot make log records"));
    }
  }

 private:
  void Rmc(std::size_t line) {
    ++rmcCount_;
    // $--RMC,time,status,lat,N/S,lon,E/W,knots,course,date,variation,E/W[,mode[,status]]
    if (fields_.size() < 10)
      return Broken(line, UserText("SkipRmcFewFields", "an RMC sentence with too few fields"));
    if (fields_[2] != "A" || (fields_.size() > 12 && fields_[12] == "N")) {
      out_.Skip(line, UserText("SkipInvalidFix", "an invalid fix"));
      return;
    }
    std::int64_t ms = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    TrackPoint p;
    if (!ParseTimeOfDay(fields_[1], ms) || !ParseDate(fields_[9], year, month, day)) {
      return Broken(line,
                    UserText("SkipRmcTime", "an RMC sentence whose date or time does not read"));
    }
    if (!ParseAngle(fields_[3], fields_[4], 'N', 'S', 90, p.latitude) ||
        !ParseAngle(fields_[5], fields_[6], 'E', 'W', 180, p.longitude)) {
      return Broken(line,
                    UserText("SkipRmcPosition", "an RMC sentence whose position does not read"));
    }
    if (!fields_[7].empty()) {
      double knots = 0;
      if (!ParseTrackNumber(fields_[7], knots) || knots < 0) {
        return Broken(line, UserText("SkipRmcSpeed", "an RMC sentence whose speed does not read"));
      }
      p.speed = RoundHalfEven(knots * 1.852 * 1e5) / 1e5;
    }
    p.time = EncodeDateTime(year, month, day) + ms / 1000;
    const std::int64_t stamp = p.time * 1000 + ms % 1000;
    if (pending_ && stamp == pendingStamp_) return;  // the same fix from another talker
    Flush();
    pending_ = true;
    pendingStamp_ = stamp;
    pendingTimeOfDay_ = ms;
    point_ = p;
    if (altitudeTimeOfDay_ == ms) point_.altitude = altitude_;
  }

  void Altitude(bool gga, std::size_t line) {
    // $--GGA,time,lat,N/S,lon,E/W,quality,satellites,hdop,altitude,M,...
    // $--GNS,time,lat,N/S,lon,E/W,modes,satellites,hdop,altitude,separation,...
    if (fields_.size() < 10)
      return Broken(line, gga ? UserText("SkipGgaFewFields", "a GGA sentence with too few fields")
                              : UserText("SkipGnsFewFields", "a GNS sentence with too few fields"));
    const std::string_view fix = fields_[6];
    const bool valid =
        gga ? (!fix.empty() && fix != "0") : fix.find_first_not_of('N') != std::string_view::npos;
    std::int64_t ms = 0;
    double metres = 0;
    if (!valid || !ParseTimeOfDay(fields_[1], ms)) return;
    ++positionsWithoutDate_;
    if (fields_[9].empty()) return;
    if (!ParseTrackNumber(fields_[9], metres) || !AltitudeProblem(metres).Empty()) {
      return Broken(line, UserText("SkipAltitude", "a sentence whose altitude does not read"));
    }
    altitudeTimeOfDay_ = ms;
    altitude_ = metres;
    if (pending_ && pendingTimeOfDay_ == ms && std::isnan(point_.altitude))
      point_.altitude = metres;
  }

  void Broken(std::size_t line, const UserText& cause) { out_.Skip(line, cause); }

  void Flush() {
    if (pending_) out_.AddTrackPoint(point_);
    pending_ = false;
  }

  TrackBuilder& out_;
  std::vector<std::string_view> fields_;
  bool pending_ = false;
  std::int64_t pendingStamp_ = 0;
  std::int64_t pendingTimeOfDay_ = -1;
  TrackPoint point_;
  std::int64_t altitudeTimeOfDay_ = -1;
  std::size_t rmcCount_ = 0;
  std::size_t positionsWithoutDate_ = 0;
  double altitude_ = 0;
};

void TNmeaReader::Read(ByteSource& source, TrackBuilder& out) const {
  NmeaRun run(out);
  std::size_t pos = 0;
  std::size_t line = 1;
  for (;;) {
    source.Mark(pos);
    const char* d = source.Data();
    const std::size_t n = source.Size();
    const void* nl = pos < n ? std::memchr(d + pos, '\n', n - pos) : nullptr;
    if (!nl) {
      std::size_t shift = 0;
      const bool more = source.More(shift, std::size_t{1} << 20);
      pos -= shift;  // the bytes before the mark are gone, whatever More found
      if (more) continue;
      if (pos < source.Size())
        run.Line(std::string_view(source.Data() + pos, source.Size() - pos), line);
      break;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - d);
    run.Line(std::string_view(d + pos, end - pos), line);
    pos = end + 1;
    ++line;
  }
  run.Finish(source);
}

}  // namespace

const ITrackReader& NmeaReader() {
  static const TNmeaReader reader;
  return reader;
}

}  // namespace geolark
