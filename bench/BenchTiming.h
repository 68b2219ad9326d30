// Timing for the benchmarks: the best of a few runs, since the machine may be shared and the
// best run is the least disturbed one.
#pragma once

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace geolark::bench {

inline double Seconds(const std::function<void()>& work, int repeats = 1) {
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Processor time of the whole program (all its threads) so far, in seconds.
inline double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The best wall time and, apart, the best processor time of a few runs: on a machine shared with
// other work the processor time is the steadier figure.
struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
  void Add(const Timing& t) {
    wall = std::min(wall, t.wall);
    cpu = std::min(cpu, t.cpu);
  }
};

inline Timing Time(const std::function<void()>& work, int repeats = 1) {
  Timing best;
  for (int i = 0; i < repeats; ++i) {
    const double cpu = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    best.Add({std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              ProcessorSeconds() - cpu});
  }
  return best;
}

// Processor time (user and system, seconds) of this process and of every process it started
// that still runs or was waited for: a web engine's renderer and GPU processes, a browser started
// by a script. Read from /proc; 0 where that is missing.
inline double ProcessTreeCpuSeconds() {
  struct Entry {
    long parent = 0;
    double seconds = 0;
  };
  std::map<long, Entry> all;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* e = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      const std::string path = "/proc/" + std::string(e->d_name) + "/stat";
      FILE* f = std::fopen(path.c_str(), "r");
      if (!f) continue;
      char line[1024];
      const size_t got = std::fread(line, 1, sizeof line - 1, f);
      std::fclose(f);
      line[got] = '\0';
      // After "pid (name) ": state, ppid, ..., utime (14), stime, cutime, cstime (17).
      const char* after = std::strrchr(line, ')');
      if (!after) continue;
      long ppid = 0;
      unsigned long long ut = 0, st = 0;
      long long cut = 0, cst = 0;
      if (std::sscanf(after + 2, "%*c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld",
                      &ppid, &ut, &st, &cut, &cst) == 5) {
        all[pid] = {ppid,
                    static_cast<double>(ut + st) / tick + static_cast<double>(cut + cst) / tick};
      }
    }
    ::closedir(proc);
  }
  double total = 0;
  std::vector<long> todo{static_cast<long>(::getpid())};
  while (!todo.empty()) {
    const long pid = todo.back();
    todo.pop_back();
    if (const auto it = all.find(pid); it != all.end()) total += it->second.seconds;
    for (const auto& [child, e] : all) {
      if (e.parent == pid) todo.push_back(child);
    }
  }
  return total;
}

}  // namespace geolark::bench
