#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch root outside the
# source and build trees, and runs the installed programs from there: geolark-cli on a sample log
# and against an emulated logger, the window offscreen on a log. lintian reports no error.
# Usage: PackageTest.sh SOURCE_DIR BUILD_DIR LOGGER_EMULATOR
set -euo pipefail
src="$1"
build="$2"
emulator="$3"
scratch=$(mktemp -d /tmp/geolark-package.XXXXXX)
emulator_pid=""
cleanup() {
  [[ -n "$emulator_pid" ]] && kill "$emulator_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(Geolark VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log") ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb="$scratch/out/geolark_${version}_amd64.deb"
[[ -f "$deb" ]] || fail "no $deb"
dpkg-deb -I "$deb"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dependencies not worked out"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
for f in bin/geolark bin/geolark-cli lib/geolark/libgps_dl.so share/geolark/maplayer/maps \
         share/applications/geolark.desktop share/icons/hicolor/scalable/apps/geolark.svg \
         share/icons/hicolor/48x48/apps/geolark.png share/mime/packages/geolark.xml \
         share/man/man1/geolark.1.gz share/man/man1/geolark-cli.1.gz \
         share/doc/geolark/copyright share/doc/geolark/changelog.gz; do
  [[ -e "$usr/$f" ]] || fail "missing /usr/$f"
done
ls "$usr/share/geolark/lng/"*.lng >/dev/null || fail "no language files"
grep -q 'BSD-2-Clause' "$usr/share/doc/geolark/copyright" || fail "Leaflet's licence"
grep -q 'Natural Earth' "$usr/share/doc/geolark/copyright" || fail "Natural Earth's licence"

# The installed programs, in a home and working folder of their own.
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$scratch/work"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$scratch/work"
cp "$src/tests/data/sample.nav" .
"$usr/bin/geolark-cli" --version | grep -q "$version" || fail "geolark-cli --version"
"$usr/bin/geolark-cli" stats sample.nav > stats.txt || fail "geolark-cli stats"
cat stats.txt
[[ -s stats.txt ]] || fail "no statistics"
"$usr/bin/geolark-cli" map sample.nav page >/dev/null || fail "geolark-cli map"
grep -q 'file:///tmp/.*/root/usr/share/geolark/maplayer/maps' page/gmap.html ||
  fail "the map page does not use the installed map layer"

# The device library from the private folder, against an emulated logger.
mkfifo "$scratch/keep"
"$emulator" --points 30 < "$scratch/keep" > "$scratch/pty" &
emulator_pid=$!
exec 9>"$scratch/keep"
for _ in $(seq 50); do [[ -s "$scratch/pty" ]] && break; sleep 0.1; done
pty=$(head -n1 "$scratch/pty")
[[ -n "$pty" ]] || fail "the emulator did not start"
mkdir download
GEOLARK_PORT_3="$pty" "$usr/bin/geolark-cli" download --port 3 download > usage.txt ||
  fail "geolark-cli download"
grep -qx '[0-9]*%' usage.txt || fail "usage: $(cat usage.txt)"
[[ $(wc -l < download/gps_log.nav) -eq 30 ]] || fail "downloaded log"
exec 9>&-

# The window, offscreen, long enough to load the log.
QT_QPA_PLATFORM=offscreen GEOLARK_QUIT_AFTER_LOAD=1 timeout 60 "$usr/bin/geolark" sample.nav \
  > window.txt 2>&1 || { cat window.txt; fail "geolark"; }
cat window.txt
grep -q '^sample.nav: [1-9][0-9]* records in the view' window.txt || fail "the window's load"

lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian"
echo "package OK: $deb"
