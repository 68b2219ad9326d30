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
export XDG_DATA_HOME="$scratch/data" XDG_DATA_DIRS=/usr/share
"$MIME_PROBE" "$scratch/track.nav" "$scratch/downloaded" "$scratch/notes" > "$scratch/types"
cat "$scratch/types"
diff -u - "$scratch/types" <<TYPES || fail "detected file types"
$scratch/track.nav application/x-geolark-nav
$scratch/downloaded application/x-geolark-nav
$scratch/notes text/plain
TYPES

# Manual pages: no warning from groff.
for page in "$data/man/geolark.1" "$data/man/geolark-cli.1"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
done
echo "desktop files OK"
