// KMZ conversion of a large view through geolark-cli: wall time and the command's peak memory
// (maximum resident set size, load included), for the program given and, optionally, another
// build of it to compare with.
//
//   cmake --build build --target bench_kmz geolark-cli
//   build/bench/bench_kmz build/src/app/geolark-cli [POINTS] [OTHER-geolark-cli]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GenerateLog.h"

namespace fs = std::filesystem;

namespace {

// One command's result: wall seconds, peak resident memory in MB, and the exit status, -1 if the
// child did not exit normally.
struct Run {
  double seconds = 0;
  double peakMb = 0;
  int status = -1;
};

Run Convert(const std::string& cli, const std::string& log, const std::string& out) {
  Run run;
  // Flushed before fork, so text still buffered is not written a second time by the child's copy
  // of stdout.
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    // In the child, output goes to /dev/null; the exit code is 126 if that fails and 127 if execl
    // returns.
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    ::execl(cli.c_str(), cli.c_str(), "kmz", log.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // ru_maxrss is in kB on Linux: 524288 kB gives 512 MB.
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: bench_kmz GEOLARK-CLI [POINTS] [OTHER-GEOLARK-CLI]\n");
    return 2;
  }
  const std::size_t points = argc > 2 ? std::stoul(argv[2]) : 1000000;
  const fs::path dir =
      fs::temp_directory_path() / ("geolark-bench-kmz-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string log = (dir / "log.nav").string();
  geolark::bench::GenerateNavFile(geolark::bench::LogShape{points, 20081217, 0.02, 200}, log);
  ::setenv("XDG_DATA_HOME", (dir / "trash").c_str(), 1);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::printf("bench_kmz: %zu points (log %.1f MB), interval 1, allocator: GLIBC_TUNABLES=%s\n",
              points, static_cast<double>(fs::file_size(log)) / 1e6,
              tunables ? tunables : "(default)");
  std::printf("%-40s %9s %12s %11s %s\n", "program", "seconds", "peak RSS MB", "archive MB",
              "exit");
  std::vector<std::string> programs = {argv[1]};
  if (argc > 3) programs.push_back(argv[3]);
  // Each program writes the same out.kmz, which is removed after its row so that the next size
  // read is its own; a missing archive prints 0.
  for (const auto& cli : programs) {
    const std::string out = (dir / "out.kmz").string();
    const Run run = Convert(cli, log, out);
    std::error_code ec;
    const double size = static_cast<double>(fs::file_size(out, ec)) / 1e6;
    std::printf("%-40s %9.2f %12.1f %11.1f %d\n", cli.c_str(), run.seconds, run.peakMb,
                ec ? 0.0 : size, run.status);
    fs::remove(out, ec);
  }
  fs::remove_all(dir);
  return 0;
}
