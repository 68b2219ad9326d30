// Timing for the benchmarks: the best of a few runs, since the machine may be shared and the
// best run is the least disturbed one.
#pragma once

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

}  // namespace geolark::bench
