// Placeholder commands until the subsystem provides them.
#include <cstdio>

#include "app/CliCommon.h"

namespace geolark::cli {

int CmdMap(Args) {
  std::fprintf(stderr, "geolark-cli: this command is not available yet\n");
  return 1;
}

}  // namespace geolark::cli
