// geolark-genlog POINTS OUT.nav [SEED]: writes a generated log for benchmarks and trials.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "GenerateLog.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: geolark-genlog POINTS OUT.nav [SEED]\n");
    return 2;
  }
  geolark::bench::LogShape shape;
  shape.points = std::strtoull(argv[1], nullptr, 10);
  if (argc > 3) shape.seed = std::strtoull(argv[3], nullptr, 10);
  try {
    geolark::bench::GenerateNavFile(shape, argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "geolark-genlog: %s\n", e.what());
    return 1;
  }
  return 0;
}
