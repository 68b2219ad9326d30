// Track export benchmark: ExportToFile of 1M points to gpx, kml and nmea and a KMZ of 10k
// placemarks with 200 photos, each beside gpsbabel converting the same points (unicsv input) to
// the same format and a bare loop that formats the same text and writes it the same way (temporary
// file, fsync, rename). The bare loop's file is checked to be byte-equal to the export's.
//
//   cmake --build build --target bench_export && build/bench/bench_export [POINTS] [FOLDER]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "BenchTiming.h"
#include "GenerateLog.h"
#include "export/ExportTexts.h"
#include "store/AtomicFileWriter.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

using namespace geolark;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Seconds;

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes text in 1 MB pieces through the same kind of file as the export.
class ChunkWriter {
 public:
  // 1 MB plus 4096 bytes: Maybe flushes only after a whole record is appended, so the buffer can
  // pass 1 MB by one record before it is written.
  explicit ChunkWriter(const std::string& name) : file_(name) { buf_.reserve((1 << 20) + 4096); }
  // Writers append straight into this buffer by reference and call Maybe after each record.
  std::string& buf() { return buf_; }
  void Maybe() {
    if (buf_.size() >= (1 << 20)) {
      file_.Write(buf_);
      buf_.clear();
    }
  }
  // Must be the last call: whatever is left in the buffer goes out before the commit, and main
  // reads the file only after the writer returns.
  void Finish() {
    file_.Write(buf_);
    file_.Commit();
  }

 private:
  AtomicFileWriter file_;
  std::string buf_;
};

// Two decimal digits with a leading zero, e.g. 7 gives "07"; only 0 to 99 comes out as two digits.
void Append2(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// Formats by hand the same GPX text as ExportToFile with format 3; any byte it differs by shows as
// NO in the same-bytes column.
void BareGpx(const TLogDataSet& log, const std::string& name) {
  ChunkWriter w(name);
  std::string& o = w.buf();
  // The track name comes from the first record's time, so the view must hold at least one record.
  o = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx version=\"1.1\" creator=\"VIR Eduz "
      "Oruder\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\" xsi:schemaLocation=\""
      "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
      "http://www.topografix.com/GPX/gpx_overlay/0/3 "
      "http://www.topografix.com/GPX/gpx_overlay/0/3/gpx_overlay.xsd "
      "http://www.topografix.com/GPX/gpx_modified/0/1 "
      "http://www.topografix.com/GPX/gpx_modified/0/1/gpx_modified.xsd\">\r\n  <trk>\r\n"
      "    <name>" +
      GpxTrackName(log.ViewRecord(0).dateTime) + "</name>\r\n    <trkseg>\r\n";
  // Each value is formatted once per record into a reused string, then appended twice: in the
  // trkpt attributes and again in desc.
  std::string lat, lon, alt, speed;
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    lat.clear();
    AppendFloatText(lat, r.SignedLatitude());
    lon.clear();
    AppendFloatText(lon, r.SignedLongitude());
    alt.clear();
    AppendInteger(alt, r.altitude);
    speed.clear();
    AppendFloatText(speed, r.speed);
    o.append("      <trkpt lat=\"").append(lat).append("\" lon=\"").append(lon).append("\">\r\n");
    o.append("        <ele>").append(alt).append("</ele>\r\n        <time>");
    AppendIsoDateTime(o, r.dateTime);
    o.append("</time>\r\n        <desc>lat.=").append(lat).append(", lon.=").append(lon);
    o.append(", Alt.=").append(alt).append("m. Speed=").append(speed).append("m/h.</desc>\r\n");
    o.append("        <speed>").append(speed).append("</speed>\r\n      </trkpt>\r\n");
    w.Maybe();
  }
  o.append("    </trkseg>\r\n  </trk>\r\n</gpx>\r\n");
  w.Finish();
}

// main passes the export's base path as docName, and it goes into the Document name.
void BareKml(const TLogDataSet& log, const std::string& name, const std::string& docName) {
  ChunkWriter w(name);
  std::string& o = w.buf();
  o = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml>\r\n  <Document "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n    <name>" +
      docName +
      "</name>\r\n    <visibility>1</visibility>\r\n    <Style id=\"lineStyle\">\r\n"
      "      <LineStyle>\r\n        <colorMode>random</colorMode>\r\n        <width>4</width>\r\n"
      "      </LineStyle>\r\n    </Style>\r\n    <Folder>\r\n      <name>Tracks</name>\r\n"
      "      <visibility>1</visibility>\r\n      <Placemark>\r\n"
      "        <styleUrl>#lineStyle</styleUrl>\r\n        <name>Path</name>\r\n"
      "        <MultiGeometry>\r\n          <LineString>\r\n            <coordinates>";
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    // Latitude and longitude are kept unsigned with hemisphere letters, so W and S put back the
    // minus sign.
    if (r.ew == 'W') o.push_back('-');
    AppendFloatText(o, r.longitude);
    o.push_back(',');
    if (r.ns == 'S') o.push_back('-');
    AppendFloatText(o, r.latitude);
    o.push_back(',');
    AppendInteger(o, r.altitude);
    // Coordinate tuples are separated by a lone CR, not CR LF.
    o.push_back('\r');
    w.Maybe();
  }
  o.append(
      "</coordinates>\r\n          </LineString>\r\n        </MultiGeometry>\r\n"
      "      </Placemark>\r\n    </Folder>\r\n  </Document>\r\n</kml>\r\n");
  w.Finish();
}

// NMEA ddmm form: integer degrees, then minutes rounded to millionths; a zero pads minutes below
// 10, so 25.0339 gives 25 degrees and 02.034 minutes.
void NmeaCoordinate(std::string& o, double v) {
  const double d = std::trunc(v);
  const double m = (v - d) * 60;
  const double mm = std::nearbyint(m / 1e-6) * 1e-6;
  AppendFloatText(o, d);
  if (mm >= 0 && mm < 10) o.push_back('0');
  AppendFloatText(o, mm);
}

// start is the index of the '$'; the checksum XORs every byte after it up to the end, then appends
// '*', two upper-case hex digits and CR LF, e.g. a sum of 0x3A gives *3A.
void Sentence(std::string& o, std::size_t start) {
  unsigned char sum = 0;
  for (std::size_t i = start + 1; i < o.size(); ++i) sum ^= static_cast<unsigned char>(o[i]);
  static constexpr char kHex[] = "0123456789ABCDEF";
  o.push_back('*');
  o.push_back(kHex[sum >> 4]);
  o.push_back(kHex[sum & 15]);
  o.append("\r\n");
}

void BareNmea(const TLogDataSet& log, const std::string& name) {
  ChunkWriter w(name);
  std::string& o = w.buf();
  std::string lat, lon, knots, time, date;
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    lat.clear();
    NmeaCoordinate(lat, r.latitude);
    lon.clear();
    NmeaCoordinate(lon, r.longitude);
    knots.clear();
    // Zero speed is written as plain 0 rather than through the float formatter.
    if (r.speed == 0) {
      knots = "0";
    } else {
      // km/h to knots (1.852 km/h per knot), rounded to millionths.
      AppendFloatText(knots, std::nearbyint(r.speed / 1.852 / 1e-6) * 1e-6);
    }
    const DateParts p = DecodeDateTime(r.dateTime);
    time.clear();
    Append2(time, p.hour);
    Append2(time, p.minute);
    Append2(time, p.second);
    date.clear();
    Append2(date, p.day);
    Append2(date, p.month);
    // year % 2000 gives the two-digit year for years 2000 to 2099.
    Append2(date, p.year % 2000);
    std::size_t s = o.size();
    o.append("$GPRMC,").append(time).append(",A,").append(lat).push_back(',');
    o.push_back(r.ns);
    o.append(",").append(lon).push_back(',');
    o.push_back(r.ew);
    o.append(",").append(knots).append(",0.000000,").append(date).append(",,");
    Sentence(o, s);
    s = o.size();
    o.append("$GPGGA,").append(time).append(",").append(lat).push_back(',');
    o.push_back(r.ns);
    o.append(",").append(lon).push_back(',');
    o.push_back(r.ew);
    o.append(",1,00,0.0,");
    AppendInteger(o, r.altitude);
    o.append(",M,0.0,M,,");
    Sentence(o, s);
    // A fixed GSA sentence with its checksum already written, so it does not go through Sentence.
    o.append("$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n");
    w.Maybe();
  }
  w.Finish();
}

// gpsbabel's input: the view's points as unicsv (made into one track, as ours, before writing).
void WriteUnicsv(const TLogDataSet& log, const std::string& name) {
  // Speed goes in divided by 3.6, km/h to m/s: 36 km/h becomes 10.
  std::string o = "No,Latitude,Longitude,Altitude,Speed,Date,Time\n";
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    AppendInteger(o, static_cast<std::int64_t>(i + 1));
    o.push_back(',');
    AppendFloatText(o, r.SignedLatitude());
    o.push_back(',');
    AppendFloatText(o, r.SignedLongitude());
    o.push_back(',');
    AppendInteger(o, r.altitude);
    o.push_back(',');
    AppendFloatText(o, r.speed / 3.6);
    o.push_back(',');
    // The nav date-time text is cut at its 11th character: the first ten characters as Date, what
    // follows the separator as Time.
    const std::string nav = FormatNavDateTime(r.dateTime);
    o.append(nav.substr(0, 10)).push_back(',');
    o.append(nav.substr(11)).push_back('\n');
  }
  std::ofstream(name, std::ios::binary) << o;
}

// trk=wpt,del makes the waypoints one track and drops the waypoints; a failing command only prints
// a message, and its time is still returned.
double Babel(const std::string& format, const std::string& in, const std::string& out) {
  const std::string command = "gpsbabel -i unicsv -f '" + in + "' -x transform,trk=wpt,del -o " +
                              format + " -F '" + out + "'";
  return Seconds([&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "gpsbabel failed\n");
  });
}

}  // namespace

int main(int argc, char** argv) {
  // std::stoul throws on text that is not a number.
  const std::size_t points = argc > 1 ? std::stoul(argv[1]) : 1000000;
  const fs::path dir =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "geolark-bench-export";
  fs::create_directories(dir);
  // Line buffering prints each row as soon as its format is done.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::printf("bench_export: %zu points, folder %s, allocator: GLIBC_TUNABLES=%s\n", points,
              dir.c_str(), tunables ? tunables : "(default)");

  TdmGeolark dm;
  // LogShape fields in order: points, seed, poiShare, photoRows.
  dm.LoadData(
      ParseNav(bench::GenerateNavText(bench::LogShape{points, 20081217, 0.02, 200}), "gen"));
  dm.SelectAllModes();
  // A reference into dm: the bare loops and the unicsv input read the same view that ExportToFile
  // writes.
  const TLogDataSet& log = dm.CDSGeolark;
  std::printf("view: %zu records (all named modes, interval 1)\n\n", log.RecordCount());
  const std::string csv = (dir / "points.csv").string();
  WriteUnicsv(log, csv);

  std::printf(
      "geolark and bare: best of 5 alternating runs, wall and processor time; gpsbabel: one run\n");
  std::printf("%-6s %10s %10s %10s %9s %9s %9s %9s %9s %s\n", "format", "geolark s", "bare s",
              "gpsbabel s", "vs bare", "cpu s", "bare cpu", "vs bare", "vs babel", "same bytes");
  struct Row {
    int format;
    const char* name;
  };
  // Each row pairs the format number given to ExportToFile with the extension its files carry.
  for (const Row row : {Row{3, "gpx"}, Row{5, "kml"}, Row{4, "nmea"}}) {
    const std::string base = (dir / "out").string();
    // ExportToFile gets base without extension; its output is read back under base plus the
    // extension.
    const std::string ours = base + "." + row.name;
    const std::string bare = (dir / "bare.").string() + row.name;
    // Ours and the bare loop alternately, so that a disturbance of the machine hits both alike.
    bench::Timing t, b;
    // Timing::Add keeps the wall and processor minima apart, so the two best figures may come from
    // different runs.
    for (int run = 0; run < 5; ++run) {
      t.Add(bench::Time([&] { dm.ExportToFile(row.format, base); }));
      b.Add(bench::Time([&] {
        if (row.format == 3) BareGpx(log, bare);
        if (row.format == 5) BareKml(log, bare, base);
        if (row.format == 4) BareNmea(log, bare);
      }));
    }
    // GEOLARK_BENCH_NO_GPSBABEL=1 leaves gpsbabel out, for quick runs while tuning.
    const double g = std::getenv("GEOLARK_BENCH_NO_GPSBABEL")
                         ? 0.0
                         : Babel(row.name, csv, (dir / "babel.").string() + row.name);
    // Both files are read whole into memory for the comparison.
    const bool same = ReadAll(ours) == ReadAll(bare);
    // vs bare is ours over bare; vs babel is gpsbabel over ours, so with gpsbabel left out it
    // prints 0.
    std::printf("%-6s %10.3f %10.3f %10.3f %8.2fx %9.3f %9.3f %8.2fx %8.1fx %s\n", row.name, t.wall,
                b.wall, g, t.wall / b.wall, t.cpu, b.cpu, t.cpu / b.cpu, g / t.wall,
                same ? "yes" : "NO");
    fs::remove(ours);
    fs::remove(bare);
  }

  // KMZ: 10k placemarks, 200 photos of 100 kB each (stored), document deflated.
  TdmGeolark kmz;
  const fs::path photos = dir / "photos";
  fs::create_directories(photos);
  std::string nav = bench::GenerateNavText(bench::LogShape{10000, 7, 0.0, 200});
  // The generated photo folders are replaced by the folder written below, so every photo row names
  // an existing file.
  nav = std::regex_replace(nav, std::regex("/home/ann/Pictures/Trip [0-9]+"), photos.string());
  std::string jpeg(100000, '\0');
  for (std::size_t i = 0; i < jpeg.size(); ++i)
    jpeg[i] = static_cast<char>((i * 2654435761u) >> 13);
  jpeg[0] = '\xFF';  // the JPEG start-of-image marker: only JPEG files are packed
  jpeg[1] = '\xD8';
  for (int i = 0; i < 200; ++i) {
    std::ofstream(photos / ("IMG_" + std::to_string(1000 + i) + ".JPG"), std::ios::binary) << jpeg;
  }
  kmz.LoadData(ParseNav(nav, "gen"));
  kmz.SelectAllModes();
  // The archive lands at dir/bench.kmz, whose size is printed below.
  kmz.KMZFolder = dir.string() + "/";
  kmz.KMZFileName = "bench.kmz";
  ::setenv("XDG_DATA_HOME", (dir / "trash").c_str(), 1);
  const double k = Seconds(
      [&] {
        // Reset before each of the three runs, so every run starts with the same value.
        kmz.KMZProgress = 1;
        kmz.ExportToKMZ(kmz.AppTitle);
      },
      3);
  std::printf(
      "\nkmz    %10.3f s best of 3 (%zu placemarks, 200 photos of 100 kB, archive %.1f MB)\n", k,
      kmz.CDSGeolark.RecordCount(), static_cast<double>(fs::file_size(dir / "bench.kmz")) / 1e6);
  fs::remove_all(dir);
  return 0;
}
