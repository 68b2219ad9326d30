#!/usr/bin/env bash
# Installs what is missing, builds Geolark with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --test
scripts/build.sh -DGEOLARK_BUILD_TESTS=ON
cd build
ctest --output-on-failure --timeout 600 -j2
