#!/usr/bin/env bash
# Installs what is missing, builds Geolark and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
# Until the desktop window exists, show what the core makes of the sample log.
sample=tests/data/sample.nav
echo "== geolark-cli tree $sample"
build/src/app/geolark-cli tree "$sample"
echo
echo "== geolark-cli stats $sample"
build/src/app/geolark-cli stats "$sample"
echo
echo "== geolark-cli view $sample --mode 1 --journey 3"
build/src/app/geolark-cli view "$sample" --mode 1 --journey 3
