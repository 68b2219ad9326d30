// Benchmark of the automatic photo mapping: 200 photos (640x480, about 35 KB) against a
// 10,000-point log, measured in one run beside `exiftool -geotag` and `gpscorrelate` working on
// copies of the same photos; then 200 raw files (copies of the raw samples of the tests, tagged
// through new XMP sidecars) against the same 200 JPEG photos; then the pass in process with each
// photo time option on (the options must not make it more than 20% slower). Not a test; see the
// README for the command.
//
//   bench_photo GEOLARK_CLI [WORKDIR] [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "store/DataModuleGeolark.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using geolark::bench::Seconds;

namespace {

constexpr int kPoints = 10000;
constexpr int kPhotos = 200;
const geolark::DateTime kStart = geolark::EncodeDateTime(2009, 7, 14, 8, 0, 0);

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

// The track: one point a second along a slow curve, as nav and as GPX (times in UTC).
void MakeTrack(const fs::path& dir) {
  std::string nav, gpx =
                       "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
  char line[256];
  for (int i = 0; i < kPoints; ++i) {
    const double lat = 25.0339 + i * 0.00001, lon = 121.5634 + i * 0.000013;
    const auto d = geolark::DecodeDateTime(kStart + i);
    std::snprintf(line, sizeof line,
                  "%04d/%02d/%02d %02d:%02d:%02d,%.6f,E,%.6f,N,%d,35.2,1,1,,,\r\n", d.year, d.month,
                  d.day, d.hour, d.minute, d.second, lon, lat, 10 + i % 50);
    nav += line;
    std::snprintf(
        line, sizeof line,
        "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d</ele><time>%04d-%02d-%02dT%02d:%02d:%02dZ"
        "</time></trkpt>\n",
        lat, lon, 10 + i % 50, d.year, d.month, d.day, d.hour, d.minute, d.second);
    gpx += line;
  }
  gpx += "</trkseg></trk></gpx>\n";
  Write(dir / "log.nav", nav);
  // The same track with a point every 3 seconds: most photos fall between two points.
  std::string sparse;
  std::size_t at = 0;
  for (int i = 0; i < kPoints; ++i) {
    const std::size_t end = nav.find('\n', at) + 1;
    if (i % 3 == 0) sparse.append(nav, at, end - at);
    at = end;
  }
  Write(dir / "sparse.nav", sparse);
  Write(dir / "track.gpx", gpx);
}

// One camera-like photo, then 200 copies whose DateTimeOriginal is patched in place (every 49 s).
std::vector<std::string> MakePhotos(const fs::path& dir, const fs::path& base) {
  fs::create_directories(dir);
  const std::string bytes = Read(base);
  const std::string marker = "2000:01:01 00:00:00";
  std::vector<std::string> names;
  for (int i = 0; i < kPhotos; ++i) {
    std::string copy = bytes;
    const auto d = geolark::DecodeDateTime(kStart + 5 + i * 49);
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
    for (auto at = copy.find(marker); at != std::string::npos; at = copy.find(marker, at + 1)) {
      copy.replace(at, marker.size(), text);
    }
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
    Write(dir / name, copy);
    names.push_back((dir / name).string());
  }
  return names;
}

// 200 raw files: the raw samples in turn, each copy's DateTimeOriginal patched in place to the
// time the JPEG photo of the same number has.
std::vector<std::string> MakeRawPhotos(const fs::path& dir) {
  struct Sample {
    const char* file;
    const char* time;
  };
  const Sample samples[] = {
      {"CanonRaw.cr2", "2005:08:03 18:59:18"},  {"CanonRaw.cr3", "2018:02:21 12:08:56"},
      {"DNG.dng", "2005:08:03 18:59:18"},       {"FujiFilm.raf", "2007:05:22 13:58:30"},
      {"Minolta.mrw", "2004:11:18 23:14:58"},   {"Nikon.nef", "2004:06:09 16:02:35"},
      {"Panasonic.rw2", "2008:08:06 15:21:56"}, {"PhaseOne.iiq", "2013:06:19 15:44:21"},
  };
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (int i = 0; i < kPhotos; ++i) {
    const Sample& sample = samples[i % std::size(samples)];
    const fs::path from = fs::path(GEOLARK_RAW_SAMPLES) / sample.file;
    std::string copy = Read(from);
    const auto d = geolark::DecodeDateTime(kStart + 5 + i * 49);
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
    const std::string marker = sample.time;
    for (auto at = copy.find(marker); at != std::string::npos; at = copy.find(marker, at + 1)) {
      copy.replace(at, marker.size(), text);
    }
    char name[32];
    std::snprintf(name, sizeof name, "RAW_%04d", i);
    const fs::path to = dir / (name + from.extension().string());
    Write(to, copy);
    names.push_back(to.string());
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_photo GEOLARK_CLI [WORKDIR] [ROUNDS]\n");
    return 2;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const fs::path work = fs::absolute(argc > 2 ? argv[2] : "bench/out/photo");
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  fs::remove_all(work);
  fs::create_directories(work);
  MakeTrack(work);
  const fs::path base = work / "base.jpg";
  Run("/usr/bin/convert -size 640x480 -seed 7 plasma:tan-steelblue -quality 74 '" + base.string() +
      "'");
  Run("exiftool -q -overwrite_original -Make=BenchCam -Model='Bench 1' -Orientation#=1 "
      "-XResolution=72 -YResolution=72 -ResolutionUnit=inches -ExifVersion=0230 "
      "-DateTimeOriginal='2000:01:01 00:00:00' -OffsetTimeOriginal=+00:00 -ExposureTime=1/250 "
      "-FNumber=4 -ISO=100 "
      "-Software=bench '" +
      base.string() + "'");
  std::printf("bench_photo: %d photos of %zu bytes (640x480), log of %d points, %d rounds\n",
              kPhotos, static_cast<std::size_t>(fs::file_size(base)), kPoints, rounds);
  std::printf("allocator: glibc default (no GLIBC_TUNABLES)\n");

  double best[4] = {1e9, 1e9, 1e9, 1e9};
  for (int r = 0; r < rounds; ++r) {
    const auto ours = MakePhotos(work / "ours", base);
    const auto inproc = MakePhotos(work / "inproc", base);
    MakePhotos(work / "exiftool", base);
    MakePhotos(work / "gpscorrelate", base);
    std::string files;
    for (const auto& p : ours) files += " '" + p + "'";
    const double tCli = Seconds([&] {
      Run("'" + cli + "' geotag '" + (work / "log.nav").string() + "'" + files + " > /dev/null");
    });
    // The pass alone, in this process, on a log already loaded.
    geolark::TdmGeolark dm;
    dm.LoadNav((work / "log.nav").string());
    dm.SelectAllModes();
    const double tPass = Seconds([&] {
      dm.DeleteAllMapping();
      dm.PhotoMappingActive = true;
      dm.PhotoGPSMapping(inproc);
    });
    const double tExif = Seconds([&] {
      Run("cd '" + (work / "exiftool").string() +
          "' && TZ=UTC exiftool -q -q -overwrite_original "
          "-geotag ../track.gpx '-geotime<${DateTimeOriginal}+00:00' *.jpg");
    });
    const double tGpsc = Seconds([&] {
      Run("cd '" + (work / "gpscorrelate").string() +
          "' && TZ=UTC gpscorrelate -g ../track.gpx -z 0 *.jpg > /dev/null");
    });
    const double t[4] = {tCli, tPass, tExif, tGpsc};
    for (int i = 0; i < 4; ++i) best[i] = std::min(best[i], t[i]);
    std::printf(
        "round %d: geolark-cli geotag %.3f s, pass in process %.3f s, exiftool -geotag %.3f s, "
        "gpscorrelate %.3f s\n",
        r + 1, tCli, tPass, tExif, tGpsc);
  }
  std::printf("\nbest of %d rounds (200 photos):\n", rounds);
  std::printf("  geolark-cli geotag (load 10k log + pass) %8.3f s  %6.2f ms/photo\n", best[0],
              best[0] * 1000 / kPhotos);
  std::printf("  automatic pass in process               %8.3f s  %6.2f ms/photo\n", best[1],
              best[1] * 1000 / kPhotos);
  std::printf("  exiftool -geotag                        %8.3f s  %6.2f ms/photo\n", best[2],
              best[2] * 1000 / kPhotos);
  std::printf("  gpscorrelate                            %8.3f s  %6.2f ms/photo\n", best[3],
              best[3] * 1000 / kPhotos);
  std::printf(
      "  exiftool / geolark-cli: %.1fx (target >= 10x); gpscorrelate / geolark-cli: %.2fx "
      "(target >= 4x)\n",
      best[2] / best[0], best[3] / best[0]);

  // Raw files against JPEG photos of the same times, each on fresh copies, in process and
  // through the command.
  double raw[4] = {1e9, 1e9, 1e9, 1e9};  // pass JPEG, pass raw, cli JPEG, cli raw
  for (int r = 0; r < rounds; ++r) {
    const auto jpegs = MakePhotos(work / "jpeg", base);
    const auto raws = MakeRawPhotos(work / "raw");
    const auto jpegsCli = MakePhotos(work / "jpeg-cli", base);
    const auto rawsCli = MakeRawPhotos(work / "raw-cli");
    double t[4];
    int slot = 0;
    for (const auto* photos : {&jpegs, &raws}) {
      geolark::TdmGeolark dm;
      dm.LoadNav((work / "log.nav").string());
      dm.SelectAllModes();
      t[slot++] = Seconds([&] {
        dm.DeleteAllMapping();
        dm.PhotoMappingActive = true;
        dm.PhotoGPSMapping(*photos);
      });
    }
    for (const auto* photos : {&jpegsCli, &rawsCli}) {
      std::string files;
      for (const auto& p : *photos) files += " '" + p + "'";
      t[slot++] = Seconds([&] {
        Run("'" + cli + "' geotag '" + (work / "log.nav").string() + "'" + files + " > /dev/null");
      });
    }
    for (int i = 0; i < 4; ++i) raw[i] = std::min(raw[i], t[i]);
    std::printf(
        "raw round %d: pass JPEG %.3f s, pass raw %.3f s, cli JPEG %.3f s, cli raw %.3f s\n", r + 1,
        t[0], t[1], t[2], t[3]);
  }
  std::size_t sidecars = 0;
  for (const auto& e : fs::directory_iterator(work / "raw")) {
    sidecars += e.path().extension() == ".xmp" ? 1 : 0;
  }
  std::printf(
      "\nbest of %d rounds, 200 raw files (%zu sidecars written) against 200 JPEG photos:\n",
      rounds, sidecars);
  std::printf("  automatic pass in process: JPEG %8.3f s, raw %8.3f s: raw / JPEG %.2fx\n", raw[0],
              raw[1], raw[1] / raw[0]);
  std::printf("  geolark-cli geotag:        JPEG %8.3f s, raw %8.3f s: raw / JPEG %.2fx\n", raw[2],
              raw[3], raw[3] / raw[2]);
  std::printf("  (target: raw within 2x of JPEG)\n");

  // The pass in process with each photo time option on, against all off, on the track with a
  // point every 3 seconds (the photos carry the zone +00:00, so that the camera zone is read and
  // used). The order of the runs turns from round to round.
  struct Option {
    const char* name;
    geolark::TPhotoOptions options;
  };
  const Option options[] = {
      {"all options off", {}},
      {"clock offset +00:00:07", {7, false, false, false}},
      {"camera time zone", {0, true, false, false}},
      {"interpolate between fixes", {0, false, true, false}},
      {"altitude and time tags", {0, false, false, true}},
      {"all four on", {7, true, true, true}},
  };
  // Differences of a few per cent on a pass of some 30 ms: more rounds than the comparisons above,
  // and the photos in memory (/dev/shm) where there is such a folder, so that the file system's
  // own journal and write-back, which no option changes, do not drown them.
  const int optionRounds = std::max(rounds, 15);
  const fs::path optionsDir =
      fs::is_directory("/dev/shm")
          ? fs::path("/dev/shm") / ("geolark-bench-" + std::to_string(::getpid()))
          : work / "options";
  std::vector<double> bestOption(std::size(options), 1e9);
  for (int r = 0; r < optionRounds; ++r) {
    for (std::size_t k = 0; k < std::size(options); ++k) {
      const std::size_t o = (k + static_cast<std::size_t>(r)) % std::size(options);
      // Fresh files each run: photos written over the files of the run before would leave their
      // write-back to the run measured.
      fs::remove_all(optionsDir);
      const auto photos = MakePhotos(optionsDir, base);
      geolark::TdmGeolark dm;
      dm.PhotoOptions = options[o].options;
      dm.LoadNav((work / "sparse.nav").string());
      dm.SelectAllModes();
      const double t = Seconds([&] {
        dm.DeleteAllMapping();
        dm.PhotoMappingActive = true;
        dm.PhotoGPSMapping(photos);
      });
      bestOption[o] = std::min(bestOption[o], t);
    }
  }
  fs::remove_all(optionsDir);
  std::printf(
      "\nthe pass in process with the photo time options, best of %d rounds (photos in %s):\n",
      optionRounds, optionsDir.parent_path().c_str());
  for (std::size_t o = 0; o < std::size(options); ++o) {
    std::printf("  %-28s %8.3f s  %6.2f ms/photo  %+5.1f%% (target <= +20%%)\n", options[o].name,
                bestOption[o], bestOption[o] * 1000 / kPhotos,
                (bestOption[o] / bestOption[0] - 1) * 100);
  }
  return 0;
}
