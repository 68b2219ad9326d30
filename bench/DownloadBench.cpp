// Download of a full 16 Mbit (2 MB) logger memory from the emulated logger over its
// pseudo-terminal, through the binding and libgps_dl.so, as the program makes it.
// Target: under 5 seconds per download.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "LoggerEmulator.h"
#include "device/DeviceLibrary.h"

int main(int argc, char** argv) {
  using namespace geolark;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  // The MB/s figure divides these 2,097,152 bytes by 1e6, so a 1-second download reads as about
  // 2.10 MB/s.
  const std::size_t memory = 2 * 1024 * 1024;
  auto track = test::GenerateTrack(1622534400, 70000, 1);
  // Every 97th fix (indices 0, 97, 194, ...) gets the button flag, so the image holds
  // button-marked points too.
  for (std::size_t i = 0; i < track.size(); i += 97) track[i].button = true;
  const auto image = test::BuildLoggerImage(track, memory);
  std::printf("memory image: %zu bytes, full: %s, %zu points\n", image.memory.size(),
              image.full ? "yes" : "no", image.pointsWritten);
  std::printf("allocator: %s\n",
              std::getenv("GLIBC_TUNABLES") ? std::getenv("GLIBC_TUNABLES") : "glibc default");
  // mkdtemp overwrites the XXXXXX in place, which is why the name is a writable array.
  char folder[] = "/tmp/geolark-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  test::LoggerEmulator logger(image);
  ::setenv("GEOLARK_PORT_1", logger.Path().c_str(), 1);
  const TDeviceLibrary library;
  double worst = 0;
  for (int run = 1; run <= runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const int result = library.Download(1, 0, 0, folder);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The slowest run, not the best, is kept, since the target holds for every download.
    worst = std::max(worst, seconds);
    const auto size = std::filesystem::file_size(std::filesystem::path(folder) / "gps_log.nav");
    std::printf("run %d: result %d%%, %.3f s, %.2f MB/s of memory, gps_log.nav %ju bytes\n", run,
                result, seconds, static_cast<double>(memory) / 1e6 / seconds,
                static_cast<std::uintmax_t>(size));
    // A download short of 100% ends the bench with status 1 and leaves the temporary folder in
    // place.
    if (result != 100) return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("worst %.3f s: %s (target under 5 s)\n", worst, worst < 5.0 ? "PASS" : "FAIL");
  return worst < 5.0 ? 0 : 1;
}
