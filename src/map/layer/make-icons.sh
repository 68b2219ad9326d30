#!/usr/bin/env bash
# Draws the map layer's icons (committed beside this script); run again after changing a drawing.
# Needs ImageMagick's real convert (/usr/bin/convert).
set -euo pipefail
cd "$(dirname "$0")"
C=/usr/bin/convert
mkdir -p mapfiles/kml/shapes mapfiles/kml/pushpin mapfiles/kml/pal4
strip=(-strip -define png:exclude-chunks=date,time)

# Blue pushpin, 20 x 20, needle tip at (6, 20).
$C -size 20x20 xc:none -stroke '#555555' -strokewidth 1.5 -draw 'line 6,19 11,9' \
   -stroke '#123c8c' -strokewidth 1 -fill '#2e6bff' -draw 'circle 12,6 12,1' \
   -stroke none -fill '#cfe0ff' -draw 'circle 10,4 10,3' "${strip[@]}" \
   mapfiles/kml/pushpin/blue-pushpin_maps.png
$C -size 22x20 xc:none -fill 'rgba(0,0,0,0.35)' -draw 'line 6,19 15,13' \
   -draw 'ellipse 17,12 5,3 0,360' "${strip[@]}" mapfiles/kml/pushpin/blue-pushpin_maps.shadow.png

# Camera, 20 x 20, pointer tip at (6, 20).
$C -size 20x20 xc:none -fill '#3a3a3a' -stroke '#111111' -draw 'roundrectangle 1,5 18,15 2,2' \
   -draw 'rectangle 4,3 8,5' -stroke none -draw 'polygon 3,15 9,15 6,19' \
   -fill '#d8d8d8' -stroke '#111111' -draw 'circle 11,10 11,6.5' \
   -stroke none -fill '#ffd84a' -draw 'rectangle 15,6 17,7' "${strip[@]}" \
   mapfiles/kml/shapes/camera_maps.png
$C -size 22x20 xc:none -fill 'rgba(0,0,0,0.35)' -draw 'polygon 6,19 10,15 21,11 15,19' \
   "${strip[@]}" mapfiles/kml/shapes/camera_maps.shadow.png

# The KMZ document's icons: a camera and a small speed stamp, 32 x 32.
$C mapfiles/kml/shapes/camera_maps.png -filter point -resize 32x32 "${strip[@]}" \
   mapfiles/kml/shapes/camera.png
$C -size 32x32 xc:none -fill '#ffcc00' -stroke '#604000' -strokewidth 2 \
   -draw 'circle 16,16 16,6' "${strip[@]}" mapfiles/kml/pal4/icon15.png
