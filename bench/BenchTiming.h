// Timing for the benchmarks: the best of a few runs, since the machine may be shared and the
// best run is the least disturbed one.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>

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

}  // namespace geolark::bench
