// Loading and filtering benchmark: LoadNav plus the first LogFiltering (all named modes, with the
// statistics) against a bare split-and-parse loop over the same file, then re-filterings.
// The load and the floor each run in a fresh process of their own, as a log is opened by a newly
// started program: in one process, whichever ran second would find the allocator's state (its
// mmap threshold, pages already faulted in) left by the other, and the floor's time moved by a
// quarter with what the store had freed before it.
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "GenerateLog.h"
#include "store/DataModuleGeolark.h"

using namespace geolark;
using Clock = std::chrono::steady_clock;

using bench::Seconds;

namespace {

// The floor: read the file, split lines and fields, parse the numbers into flat records.
struct Bare {
  std::int64_t t;
  double lon, lat, speed;
  int alt, mode, journey;
};

std::size_t BareLoad(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Bare> records;
  records.reserve(content.size() / 60);
  const char* p = content.data();
  const char* end = p + content.size();
  while (p < end) {
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!eol) eol = end;
    const char* f[12];
    std::size_t n = 0;
    const char* s = p;
    for (const char* q = p; q <= eol && n < 12; ++q) {
      if (q == eol || *q == ',') {
        f[n++] = s;
        s = q + 1;
      }
    }
    Bare b{};
    if (n >= 9) {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
      std::from_chars(f[0], f[0] + 4, y);
      std::from_chars(f[0] + 5, f[0] + 7, mo);
      std::from_chars(f[0] + 8, f[0] + 10, d);
      std::from_chars(f[0] + 11, f[0] + 13, h);
      std::from_chars(f[0] + 14, f[0] + 16, mi);
      std::from_chars(f[0] + 17, f[0] + 19, se);
      b.t = ((y * 400 + mo * 31 + d) * 24 + h) * 3600 + mi * 60 + se;
      std::from_chars(f[1], f[2] - 1, b.lon);
      std::from_chars(f[3], f[4] - 1, b.lat);
      std::from_chars(f[5], f[6] - 1, b.alt);
      std::from_chars(f[6], f[7] - 1, b.speed);
      std::from_chars(f[7], f[8] - 1, b.mode);
      std::from_chars(f[8], eol, b.journey);
    }
    records.push_back(b);
    p = eol + 1;
  }
  return records.size();
}

// Peak resident memory that loading and filtering the file adds to a fresh process, in bytes.
long PeakOfThisProcess(const std::string& file) {
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  TdmGeolark dm;
  dm.LoadNav(file);
  dm.SelectAllModes();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  return (after.ru_maxrss - before.ru_maxrss) * 1024;
}

long PeakBytesOfLoad(const char* self, const std::string& file) {
  const std::string command = std::string("'") + self + "' --peak '" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long bytes = -1;
  if (std::fscanf(pipe, "%ld", &bytes) != 1) bytes = -1;
  pclose(pipe);
  return bytes;
}

// One timed run of `kind` in this process: "floor" (the bare loop), "load" (LoadNav) or "first"
// (LoadNav and the first filtering). Prints the wall and processor seconds.
int RunOnce(const std::string& kind, const std::string& file) {
  std::size_t sink = 0;
  bench::Timing t;
  if (kind == "floor") {
    t = bench::Time([&] { sink = BareLoad(file); });
  } else {
    TdmGeolark dm;
    t = bench::Time([&] {
      dm.LoadNav(file);
      if (kind == "first") dm.SelectAllModes();
      sink = dm.CDSGeolark.TotalCount();
    });
  }
  std::printf("%.6f %.6f\n", t.wall, t.cpu);
  return sink > 0 ? 0 : 1;
}

bench::Timing TimeInFreshProcess(const char* self, const char* kind, const std::string& file) {
  const std::string command = std::string("'") + self + "' --once " + kind + " '" + file + "'";
  bench::Timing t;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return t;
  if (std::fscanf(pipe, "%lf %lf", &t.wall, &t.cpu) != 2) t = bench::Timing{};
  pclose(pipe);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak") {
    std::printf("%ld\n", PeakOfThisProcess(argv[2]));
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--once") return RunOnce(argv[2], argv[3]);
  const std::string outDir = argc > 1 ? argv[1] : "bench/out";
  std::filesystem::create_directories(outDir);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::printf("allocator: glibc malloc, GLIBC_TUNABLES=%s\n", tunables ? tunables : "(unset)");
  std::printf(
      "best of 3 alternating runs, each in a fresh process; processor time (all threads) beside "
      "wall time\n");
  std::printf("%9s %7s %8s %8s %8s %10s %8s %7s %7s %9s %10s %8s %10s\n", "points", "MB", "floor s",
              "cpu s", "load s", "load+flt s", "cpu s", "ratio", "cpu", "range ms", "journey ms",
              "all ms", "bytes/rec");
  for (std::size_t points : {std::size_t{10000}, std::size_t{100000}, std::size_t{1000000}}) {
    const std::string file = outDir + "/log_" + std::to_string(points) + ".nav";
    if (!std::filesystem::exists(file)) bench::GenerateNavFile({points}, file);
    const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    // Measured alternately with the floor, so that other load on the machine hits both alike.
    bench::Timing floor, load, loadOnly;
    for (int i = 0; i < 3; ++i) {
      floor.Add(TimeInFreshProcess(argv[0], "floor", file));
      loadOnly.Add(TimeInFreshProcess(argv[0], "load", file));
      load.Add(TimeInFreshProcess(argv[0], "first", file));
    }
    TdmGeolark dm;
    dm.LoadNav(file);
    dm.SelectAllModes();
    // A range over the middle third of the log, then one journey, then all modes again.
    const DateTime first = dm.CDSGeolark.OrderedRecord(0).dateTime;
    const DateTime last = dm.CDSGeolark.OrderedRecord(dm.CDSGeolark.TotalCount() - 1).dateTime;
    const DateTime third = (last - first) / 3;
    const double range =
        Seconds([&] { dm.SelectRange(first + third, last - third, 5, 80); }, 5) * 1000;
    const auto& mid = dm.CDSGeolark.OrderedRecord(dm.CDSGeolark.TotalCount() / 2);
    const int mode = mid.mode > 0 ? mid.mode : 1;
    const int journey = mid.journeyIndex;
    const double oneJourney = Seconds([&] { dm.SelectJourney(mode, journey); }, 5) * 1000;
    const double all = Seconds([&] { dm.SelectAllModes(); }, 5) * 1000;
    const long peak = PeakBytesOfLoad(argv[0], file);
    std::printf("%9zu %7.1f %8.3f %8.3f %8.3f %10.3f %8.3f %7.2f %7.2f %9.1f %10.1f %8.1f %10.1f\n",
                points, mb, floor.wall, floor.cpu, loadOnly.wall, load.wall, load.cpu,
                load.wall / floor.wall, load.cpu / floor.cpu, range, oneJourney, all,
                static_cast<double>(peak) / static_cast<double>(points));
    if (dm.CDSGeolark.TotalCount() == 0) return 1;
  }
  return 0;
}
