// A device library that lacks Purge, for the binding's error test.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t Download(std::int32_t, std::int32_t,
                                                                        double,
                                                                        const unsigned char*) {
  return -1;
}
