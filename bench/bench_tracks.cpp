// Track files: a GPX of N points (default 1M, as a receiver writes it: ele and time per point)
// opened as a log against the same points as a nav log, in process (read; load, first filtering
// and tree) and as `geolark-cli view` runs, with gpsbabel's reading of the same GPX beside.
// Usage: bench_tracks GEOLARK_CLI [POINTS] [FOLDER]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchTiming.h"
#include "GenerateLog.h"
#include "store/AtomicFileWriter.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"
#include "store/TrackReader.h"

using namespace geolark;
using bench::Seconds;

namespace {

// The nav log's track points as a receiver's GPX: one track, a segment per journey.
void WriteGpx(const LogData& nav, const std::string& fileName) {
  // The GPX text is built in out and handed to file whenever it passes 1 MiB (1 << 20 = 1048576
  // bytes, checked below), so the whole file never sits in one string; Commit comes once, after
  // the last Write.
  AtomicFileWriter file(fileName);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      " <trk>\n  <name>Bench</name>\n  <trkseg>\n";
  // -1 stands for no point written yet, so the first kept point opens no new segment. After that,
  // a change of journeyIndex closes the current trkseg and opens the next: journeys 1, 1, 2 give
  // two segments of two points and one point.
  std::int32_t journey = -1;
  for (const LogRecord& r : nav.records) {
    // Records with a mode below 1 get no trkpt and do not touch journey, so they never split a
    // segment.
    if (r.mode < 1) continue;
    if (journey != -1 && r.journeyIndex != journey) out += "  </trkseg>\n  <trkseg>\n";
    journey = r.journeyIndex;
    out += "   <trkpt lat=\"";
    AppendFloatText(out, r.SignedLatitude());
    out += "\" lon=\"";
    AppendFloatText(out, r.SignedLongitude());
    out += "\">\n    <ele>";
    AppendInteger(out, r.altitude);
    out += "</ele>\n    <time>";
    // The stored DateTime is split into calendar parts and written as a UTC time with a trailing
    // Z, one per point, as a receiver writes it.
    const DateParts p = DecodeDateTime(r.dateTime);
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    out += time;
    out += "</time>\n   </trkpt>\n";
    if (out.size() > (1 << 20)) {
      file.Write(out);
      out.clear();
    }
  }
  // If no record had a mode of 1 or more, the file still closes with one empty trkseg.
  out += "  </trkseg>\n </trk>\n</gpx>\n";
  file.Write(out);
  file.Commit();
}

// Wall time and peak memory of a shell command run `repeats` times (best run).
struct Run {
  // Starts far above any real time, so the first run's time always replaces it.
  double seconds = 1e9;
  // The largest peak over all runs, not the peak of the fastest run.
  long maxRssKb = 0;
  // The raw wait status of the last run, not an exit code.
  int status = 0;
};
// Each run forks a child that runs the command through /bin/sh -c, and wait4 returns that child's
// resource usage. The timed span therefore includes fork and shell start-up. If execl fails, the
// child leaves at once with 127. ru_maxrss is in kilobytes on Linux.
Run Measure(const std::string& command, int repeats) {
  Run best;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best.seconds) best.seconds = s;
    best.maxRssKb = std::max(best.maxRssKb, usage.ru_maxrss);
    best.status = status;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: bench_tracks GEOLARK_CLI [POINTS] [FOLDER]\n");
    return 2;
  }
  const std::string cli = argv[1];
  // std::stoul throws on a POINTS argument that is not a number.
  const std::size_t points = argc > 2 ? std::stoul(argv[2]) : 1000000;
  const std::string folder =
      argc > 3 ? argv[3]
               : (std::filesystem::temp_directory_path() / "geolark-bench-tracks").string();
  std::filesystem::create_directories(folder);
  const std::string navFile = folder + "/bench.nav";
  const std::string gpxFile = folder + "/bench.gpx";

  bench::LogShape shape;
  shape.points = points;
  shape.poiShare = 0;
  shape.photoRows = 0;
  bench::GenerateNavFile(shape, navFile);
  // The nav file is read back and the GPX is made from what was read, so both files hold the same
  // track points.
  WriteGpx(ReadNavFile(navFile), gpxFile);
  const auto mb = [](const std::string& f) {
    return static_cast<double>(std::filesystem::file_size(f)) / 1e6;
  };
  std::printf("%zu points: nav %.0f MB, GPX %.0f MB; allocator: %s\n", points, mb(navFile),
              mb(gpxFile),
              std::getenv("GLIBC_TUNABLES") ? std::getenv("GLIBC_TUNABLES") : "default");

  TLoadReport report;
  std::size_t n = 0;
  // n is overwritten on every repetition; the count printed is the last one's.
  const double readNav = Seconds([&] { n = ReadLogFile(navFile, 0, report).records.size(); }, 3);
  std::printf("read nav             %7.3f s  (%zu records)\n", readNav, n);
  const double readGpx = Seconds([&] { n = ReadLogFile(gpxFile, 0, report).records.size(); }, 3);
  std::printf("read GPX             %7.3f s  (%zu records)\n", readGpx, n);

  // Each repetition builds a fresh TdmGeolark, so no loaded data or filter state carries from one
  // timing into the next.
  auto open = [&](const std::string& file) {
    return Seconds(
        [&] {
          TdmGeolark dm;
          dm.LoadNav(file);
          dm.FilterType = kFilterAll;
          dm.LogFiltering();
          TJourneyTree tree;
          dm.CreateDBTree(tree);
        },
        3);
  };
  std::printf("open nav (load, filter, tree) %7.3f s\n", open(navFile));
  std::printf("open GPX (load, filter, tree) %7.3f s\n", open(gpxFile));

  // Standard output goes to /dev/null, so the time of writing the view to a terminal is not
  // counted.
  const Run viewNav = Measure("'" + cli + "' view '" + navFile + "' > /dev/null", 3);
  const Run viewGpx = Measure("'" + cli + "' view '" + gpxFile + "' > /dev/null", 3);
  std::printf("geolark-cli view nav %7.3f s  peak %ld MB\n", viewNav.seconds,
              viewNav.maxRssKb / 1024);
  // The GPX run's time is divided by the nav run's time, both being best-of-3 times.
  std::printf("geolark-cli view GPX %7.3f s  peak %ld MB  (%.2fx the nav run)\n", viewGpx.seconds,
              viewGpx.maxRssKb / 1024, viewGpx.seconds / viewNav.seconds);
  // gpsbabel is measured, once, only where `gpsbabel -V` succeeds, that is, where the tool can be
  // run at all.
  if (std::system("gpsbabel -V > /dev/null 2>&1") == 0) {
    const Run babel = Measure("gpsbabel -i gpx -f '" + gpxFile + "' -o unicsv -F /dev/null", 1);
    std::printf("gpsbabel -i gpx -o unicsv %7.3f s  peak %ld MB\n", babel.seconds,
                babel.maxRssKb / 1024);
  }
  // Only the two generated files are removed; the folder stays.
  std::filesystem::remove(navFile);
  std::filesystem::remove(gpxFile);
  return 0;
}
