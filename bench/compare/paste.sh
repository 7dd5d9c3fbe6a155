#!/usr/bin/env bash
# Side-by-side paste commit timings: Velmora's Hermite render of a 4-megapixel object onto 12 megapixels
# against OpenCV's warpAffine (INTER_CUBIC) of the same object plus an alpha blend, in the same run.
#   bash bench/compare/paste.sh [build-dir] [repeats]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
repeats="${2:-5}"

# The Debian packages belong to the system interpreter, whatever else is first on PATH.
python=/usr/bin/python3
if ! "$python" -c 'import cv2, numpy' 2>/dev/null; then
  echo "Installing OpenCV for Python (python3-opencv)..." >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-opencv python3-numpy >/dev/null
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target velmora_paste_timing >/dev/null

exec "$python" "$root/bench/compare/paste_compare.py" --tool "$build/bench/compare/velmora_paste_timing" \
  --repeats "$repeats"
