#!/usr/bin/env bash
# Installs the Debian packages Geolark needs to build, run and test, when any is missing.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-webengine-dev qt6-svg-dev
  libexiv2-dev libzip-dev zlib1g-dev zipcmp zipmerge ziptool
  libgtest-dev libbenchmark-dev
  xvfb xauth
  librsvg2-bin
  qt6-translations-l10n
)
if [[ "${1:-}" == "--test" ]]; then
  PACKAGES+=(gpsbabel libimage-exiftool-perl imagemagick unzip chromium gpscorrelate
             clang libclang-rt-14-dev
             desktop-file-utils appstream libxml2-utils man-db dpkg-dev lintian file
             shared-mime-info xdg-utils)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# The map layer's build runs npm. Some machines carry a Node.js build that brings its own npm
# (and conflicts with Debian's npm package): any working node and npm will do.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
