// Map page benchmark: a view of 100k points with 200 photo records is written as a map page
// (MakeGoogleMap: gmap.html, TempPhoto with 200 copies, PolylineEncoder.js), its gmap.gpx is
// written, and headless Chromium loads and draws the page with the bundled layer (no network).
// Targets: page written in under 1 s; 100k points drawn in under 1 s, 1M in under 5 s. The
// machine may be shared: the best of the runs is the least disturbed one.
//   build/bench/map_bench [POINTS] [PHOTOS] [RUNS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/MapPageHost.h"
#include "map/class_MAP.h"
#include "store/AtomicFile.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace {

using namespace geolark;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The wall seconds since from, as a fraction.
double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Answers the map page writer with a fixed 1024 x 768 browser and otherwise only counts: gauge
// steps and chart points, both printed for each run.
class BenchHost : public IMapPageHost {
 public:
  explicit BenchHost(std::string folder) : folder_(std::move(folder)) {}
  std::string StartFolder() const override { return folder_; }
  std::int32_t BrowserWidth() const override { return 1024; }
  std::int32_t BrowserHeight() const override { return 768; }
  void StartGauge(std::size_t) override {}
  void StepGauge() override { ++steps; }
  // points is reset at each chart start, so it holds the last chart's count. steps is never reset,
  // but each run makes a new host.
  void BeginCharts() override { points = 0; }
  void AddChartPoint(DateTime, double, double) override { ++points; }
  void EndCharts() override {}
  std::size_t steps = 0;
  std::size_t points = 0;

 private:
  std::string folder_;
};

// A drive: one fix per second, about 12 m/s, the heading drifting.
LogData MakeLog(int count, int photos, const std::string& photoFolder) {
  LogData data;
  data.records.reserve(count);
  // The single text entry names the one photo; the records with texts set to 1 below are the photo
  // records.
  data.texts.push_back({photoFolder, "photo.jpg", ""});
  double lat = 47.3, lon = 8.5, heading = 0.3;
  std::uint32_t seed = 12345;
  // A linear congruential generator modulo 2^32 with a fixed seed, so every run makes the same
  // drive. The top 24 bits divided by 2^24 give [0, 1), and the - 0.5 shifts this to [-0.5, 0.5).
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
  };
  const DateTime t0 = EncodeDateTime(2009, 5, 12, 8, 0, 0);
  // This is the spacing of the photo records. With 100000 points and 200 photos, every is 500, and
  // the records with i % 500 == 250 (250, 750, …) carry the photo: 200 in all.
  const int every = photos > 0 ? count / photos : count + 1;
  for (int i = 0; i < count; ++i) {
    heading += rnd() * 0.2;
    // Each step moves 12 m: a degree of latitude is taken as 111000 m, and a degree of longitude
    // as that times cos(latitude).
    lat += std::cos(heading) * 12.0 / 111000.0;
    lon += std::sin(heading) * 12.0 / (111000.0 * std::cos(lat * M_PI / 180));
    LogRecord r;
    r.dateTime = t0 + i;
    // Rounded to 6 decimals, about 0.1 m.
    r.latitude = std::round(lat * 1e6) / 1e6;
    r.longitude = std::round(lon * 1e6) / 1e6;
    r.ns = 'N';
    r.ew = 'E';
    r.speed = 40 + rnd() * 10;
    r.altitude = 400 + i % 50;
    r.mode = 3;
    r.journeyIndex = 1;
    r.nulls = 0;
    r.texts = (i % every == every / 2) ? 1 : 0;
    data.records.push_back(r);
  }
  return data;
}

// gmap.gpx in the track export's layout, used while the export is not part of this build.
void WriteGpx(const TLogDataSet& ds, const std::string& path) {
  // Writes the records of the current view (ViewRecord up to RecordCount) as one segment with CRLF
  // line ends. Each point carries ele and speed but no time.
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx version=\"1.1\" creator=\"VIR Eduz "
      "Oruder\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n  <trk>\r\n    "
      "<name>Track</name>\r\n    <trkseg>\r\n";
  for (std::size_t i = 0; i < ds.RecordCount(); ++i) {
    const LogRecord& r = ds.ViewRecord(i);
    out += "      <trkpt lat=\"";
    AppendFloatText(out, r.SignedLatitude());
    out += "\" lon=\"";
    AppendFloatText(out, r.SignedLongitude());
    out += "\">\r\n        <ele>";
    AppendInteger(out, r.altitude);
    out += "</ele>\r\n        <speed>";
    AppendFloatText(out, r.speed);
    out += "</speed>\r\n      </trkpt>\r\n";
  }
  out += "    </trkseg>\r\n  </trk>\r\n</gpx>\r\n";
  WriteFileAtomically(path, out);
}

// The probe writes one fact per line as kind, a tab, then the value. This returns the text after
// that first tab on the first line that starts with kind and a tab, or an empty string if there is
// none. rfind from position 0 only tests the prefix.
std::string Fact(const std::string& file, const std::string& kind) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(kind + "\t", 0) == 0) return line.substr(kind.size() + 1);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const int points = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int photos = argc > 2 ? std::atoi(argv[2]) : 200;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string out = std::string(GEOLARK_BENCH_OUT) + "/map";
  // Everything under the output folder is removed at each start, so no page, photo or probe file
  // from an earlier run is read.
  fs::remove_all(out);
  fs::create_directories(out + "/photos");
  const std::string photo = out + "/photos/photo.jpg";
  // The photo is a 1600 x 1200 plasma fractal. Its error output is discarded, and either a failing
  // exit or a missing file stops the bench.
  const std::string make =
      "/usr/bin/convert -size 1600x1200 plasma:fractal -quality 85 '" + photo + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0 || !fs::exists(photo)) {
    std::fprintf(stderr, "map_bench: cannot make the photo with /usr/bin/convert\n");
    return 1;
  }
  std::printf("map page benchmark: %d points, %d photo records (photo of %ju bytes), %d runs\n",
              points, photos, static_cast<std::uintmax_t>(fs::file_size(photo)), runs);
  std::printf("allocator: %s\n",
              std::getenv("GLIBC_TUNABLES") ? std::getenv("GLIBC_TUNABLES") : "glibc default");

  TdmGeolark dm;
  dm.LoadData(MakeLog(points, photos, out + "/photos"));
  // Filtering is done once, before the runs, so every run writes the map from the same view.
  dm.SelectAllModes();
  const std::string page = out + "/page";
  fs::create_directories(page);

  std::vector<double> writes, gpxs, loads, draws;
  for (int run = 0; run < runs; ++run) {
    BenchHost host(page);
    auto t = Clock::now();
    dm.MakeGoogleMap(host);
    writes.push_back(Seconds(t));

    t = Clock::now();
    bool exported = true;
    try {
      // If the export throws GeolarkError, the bench's own writer makes gmap.gpx, and the printed
      // line says which one did.
      dm.ExportToFile(3, page + "/gmap");
    } catch (const GeolarkError&) {
      exported = false;
      WriteGpx(dm.CDSGeolark, page + "/gmap.gpx");
    }
    gpxs.push_back(Seconds(t));

    const std::string facts = out + "/probe.txt";
    // Loads the page at 1024 x 768, writes the facts file and a screenshot, and zooms and pans
    // after drawing. The timeout is 180000 ms, that is, 3 minutes.
    const std::string cmd = std::string(GEOLARK_NODE) + " " + GEOLARK_MAP_PROBE + " --url '" +
                            MapURL(page) + "' --out '" + facts +
                            "' --size 1024 768 --screenshot '" + out +
                            "/page.png' --interact --timeout 180000";
    // A failing probe ends the whole bench rather than just skipping one run.
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "map_bench: the browser probe failed\n");
      return 1;
    }
    const std::string load = Fact(facts, "time_load");
    const std::string drawn = Fact(facts, "time_drawn");
    const std::string error = Fact(facts, "error");
    const std::string cpu = Fact(facts, "cpu");
    // Zooms and pans after drawing: the longest task of the page meanwhile.
    const std::string interaction = Fact(facts, "interaction");
    // The probe's times are in milliseconds. A missing load time reads as 0 s, and a missing draw
    // time is kept as -1.
    loads.push_back(std::atof(load.c_str()) / 1000);
    draws.push_back(drawn.empty() ? -1 : std::atof(drawn.c_str()) / 1000);
    std::printf(
        "run %d: page written %.3f s (%zu records, %zu chart points), gmap.gpx %.3f s (%s, %ju "
        "bytes), loaded %.3f s, drawn %.3f s (the page's main thread busy %.3f s of it), "
        "polyline %s; zooms and pans (steps, longest task ms, long tasks): %s%s%s\n",
        run + 1, writes.back(), host.steps, host.points, gpxs.back(),
        exported ? "track export" : "bench writer",
        static_cast<std::uintmax_t>(fs::file_size(page + "/gmap.gpx")), loads.back(), draws.back(),
        std::atof(cpu.c_str()) / 1000,
        Fact(facts, "polyline").substr(0, Fact(facts, "polyline").find('\t')).c_str(),
        interaction.c_str(), error.empty() ? "" : ", error: ", error.c_str());
  }
  // Takes a copy and sorts it, then picks index size / 2: the runs 0.8, 1.2 and 0.9 sort to 0.8,
  // 0.9, 1.2 and give 0.9. For an even count this picks the upper of the two middle values.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // The fastest run, taken as the one least disturbed by other load on a shared machine.
  const auto best = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  std::printf(
      "median: page written %.3f s, drawn %.3f s; best: page written %.3f s (target < 1 s), "
      "drawn %.3f s (target < 1 s for 100k points, < 5 s for 1M)\n",
      median(writes), median(draws), best(writes), best(draws));
  std::printf("screenshot: %s/page.png\n", out.c_str());
  return 0;
}
