#!/bin/sh
# Renders the application icon velmora.svg into the PNG sizes of the hicolor icon theme
# (png/<size>.png); the install copies them and the SVG. Edit the SVG, never the PNGs.
# Needs rsvg-convert (Debian package librsvg2-bin). Run from anywhere: sh resources/desktop/render-icons.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
command -v rsvg-convert >/dev/null 2>&1 || {
  echo "render-icons.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
  exit 1
}
mkdir -p "$here/png"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -f png -o "$here/png/$size.png" "$here/velmora.svg"
done
