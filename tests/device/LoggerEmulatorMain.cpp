// logger-emulator: an emulated GPS logger on a pseudo-terminal, for trying geolark-cli by hand.
//   logger-emulator [--points N] [--memory MIB] [--full] [--silent] [--bad-checksum-every N]
//                   [--drop-after BYTES] [--drip MS] [--four-byte-id] [--flash-id HEX]
// Prints the pseudo-terminal's path and serves until standard input closes (or Ctrl-D).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "LoggerEmulator.h"

int main(int argc, char** argv) {
  using namespace geolark::test;
  int points = 1000;
  std::size_t mib = 2;
  bool full = false;
  EmulatorFaults faults;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : "0";
    if (a == "--points") {
      points = std::atoi(next), ++i;
    } else if (a == "--memory") {
      mib = std::strtoull(next, nullptr, 10), ++i;
    } else if (a == "--drip") {
      faults.dripMs = std::atoi(next), ++i;
    } else if (a == "--four-byte-id") {
      faults.fourByteFlashId = true;
    } else if (a == "--flash-id") {
      faults.flashId = next, ++i;
    } else if (a == "--full") {
      full = true;
    } else if (a == "--silent") {
      faults.silent = true;
    } else if (a == "--bad-checksum-every") {
      faults.badChecksumEvery = std::atoi(next), ++i;
    } else if (a == "--drop-after") {
      faults.dropAfterBytes = std::strtoull(next, nullptr, 10), ++i;
    } else {
      std::fprintf(stderr,
                   "Usage: logger-emulator [--points N] [--memory MIB] [--full] [--silent] "
                   "[--bad-checksum-every N] [--drop-after BYTES] [--drip MS] [--four-byte-id] "
                   "[--flash-id HEX]\n");
      return 2;
    }
  }
  if (mib < 1 || mib > 16) {
    std::fprintf(stderr, "--memory takes 1 to 16 (MiB)\n");
    return 2;
  }
  auto track = GenerateTrack(1622534400, full ? static_cast<int>(mib * 36000) : points);
  for (std::size_t i = 0; i < track.size(); i += 97) track[i].button = true;
  LoggerEmulator emulator(BuildLoggerImage(track, mib * 1024 * 1024), faults);
  std::printf("%s\n", emulator.Path().c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
