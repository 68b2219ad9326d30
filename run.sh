#!/usr/bin/env bash
# Installs what is missing, builds Geolark and starts the window (a log given as the argument
# opens at start).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
exec build/src/ui/geolark "$@"
