// geolark-cli: batch use of the Geolark core.
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>

#include "app/CliCommon.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(geolark::cli::Args);
  std::string_view summary;
};

constexpr Command kCommands[] = {
    {"view", geolark::cli::CmdView, "print the view as nav lines"},
    {"stats", geolark::cli::CmdStats, "print the summary figures of the view"},
    {"tree", geolark::cli::CmdTree, "print the journey tree"},
    {"export", geolark::cli::CmdExport, "write the view as nav, csv, gpx, nmea or kml"},
    {"kmz", geolark::cli::CmdKmz, "write the view as a KMZ archive for Google Earth"},
    {"map", geolark::cli::CmdMap, "write the map page of the view"},
    {"geotag", geolark::cli::CmdGeotag, "place photos on the track and write their GPS tags"},
    {"download", geolark::cli::CmdDownload, "download the logger's memory as gps_log.nav"},
    {"purge", geolark::cli::CmdPurge, "erase the logger's memory"},
};

void Usage(std::FILE* to) {
  std::fprintf(to, "Usage: geolark-cli COMMAND [ARGS...]\n\nCommands:\n");
  for (const auto& c : kCommands) {
    std::fprintf(to, "  %-9.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
  }
  std::fprintf(to, "\n'geolark-cli COMMAND --help' tells more about a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // A write past the file-size limit fails with EFBIG and is reported, rather than killing the
  // program with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Usage(stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (name == "--version") {
    std::printf("geolark-cli %s\n", GEOLARK_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  for (const auto& c : kCommands) {
    if (c.name != name) continue;
    try {
      const int status = c.run(geolark::cli::Args(argv + 2, argv + argc));
      // Output that did not reach its place (a full disk, a closed pipe, a file-size limit) is a
      // failure, not a success with half a text.
      geolark::cli::FinishOutput();
      return status;
    } catch (const geolark::cli::UsageError& e) {
      std::fprintf(stderr, "geolark-cli %s: %s\nTry 'geolark-cli %s --help'.\n", argv[1], e.what(),
                   argv[1]);
      return 2;
    } catch (const std::exception& e) {
      std::fflush(stdout);
      std::clearerr(stdout);
      std::fprintf(stderr, "geolark-cli %s: %s\n", argv[1], e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "geolark-cli: unknown command \"%s\"\n", argv[1]);
  Usage(stderr);
  return 2;
}
