#!/usr/bin/env bash
# The desktop entry, the AppStream metainfo, the file type of nav logs and the manual pages, checked
# by the desktop's own tools.
# Usage: DesktopFilesTest.sh SOURCE_DIR
set -euo pipefail
src="$1"
data="$src/data"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$data/geolark.desktop"
grep -qx 'Exec=geolark %f' "$data/geolark.desktop" || fail "Exec line"
for type in application/x-geolark-nav application/gpx+xml application/vnd.google-earth.kml+xml \
            application/vnd.garmin.tcx+xml application/x-nmea; do
  grep -q "^MimeType=.*$type;" "$data/geolark.desktop" || fail "the entry does not open $type"
done
appstreamcli validate --no-net --pedantic "$data/geolark.metainfo.xml"
xmllint --noout "$data/geolark-mime.xml"

# The file type, known to shared-mime-info in a scratch data folder: by name, and by the first
# bytes of a log whose name says nothing.
mkdir -p "$scratch/data/mime/packages"
cp "$data/geolark-mime.xml" "$scratch/data/mime/packages/geolark.xml"
update-mime-database "$scratch/data/mime"
grep -q 'application/x-geolark-nav' "$scratch/data/mime/globs2" || fail "glob not registered"
grep -q 'application/x-geolark-nav' "$scratch/data/mime/magic" || fail "magic not registered"
cp "$src/tests/data/sample.nav" "$scratch/track.nav"
cp "$src/tests/data/sample.nav" "$scratch/downloaded"
printf 'just some text\n' > "$scratch/notes"
tracks="$src/tests/data/tracks"
cp "$tracks/device.gpx" "$tracks/earth.kml" "$tracks/run.tcx" "$tracks/receiver.nmea" "$scratch/"
cp "$tracks/run.tcx" "$scratch/activity"
printf '$GNRMC,120000,A,4807.038,N,01131.000,E,0,0,010120,,*00\r\n' > "$scratch/receiver"
export XDG_DATA_HOME="$scratch/data" XDG_DATA_DIRS=/usr/share
"$MIME_PROBE" "$scratch/track.nav" "$scratch/downloaded" "$scratch/notes" "$scratch/device.gpx" \
  "$scratch/earth.kml" "$scratch/run.tcx" "$scratch/receiver.nmea" "$scratch/receiver" \
  > "$scratch/types"
cat "$scratch/types"
diff -u - "$scratch/types" <<TYPES || fail "detected file types"
$scratch/track.nav application/x-geolark-nav
$scratch/downloaded application/x-geolark-nav
$scratch/notes text/plain
$scratch/device.gpx application/gpx+xml
$scratch/earth.kml application/vnd.google-earth.kml+xml
$scratch/run.tcx application/vnd.garmin.tcx+xml
$scratch/receiver.nmea application/x-nmea
$scratch/receiver application/x-nmea
TYPES
# A TCX file whose name says nothing, by its root element, as GLib's file managers see it (Qt's
# database reads XML files by their root only for types it ships).
if command -v gio >/dev/null 2>&1; then
  type=$(gio info -a standard::content-type "$scratch/activity" | sed -n 's/.*content-type: //p')
  [[ "$type" == application/vnd.garmin.tcx+xml ]] || fail "a nameless TCX file is $type"
fi

# Manual pages: no warning from groff.
for page in "$data/man/geolark.1" "$data/man/geolark-cli.1"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
done
echo "desktop files OK"
