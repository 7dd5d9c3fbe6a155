#!/usr/bin/env bash
# Runs one side-by-side comparison: installs Pillow and OpenCV for the system Python when missing, builds
# velmora_NAME_timing and hands it to NAME_compare.py, with the shared photographs when it reads them.
#   bash bench/compare/compare.sh NAME [build-dir] [repeats]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
name="$1"
build="${2:-$root/build}"
repeats="${3:-5}"

# The Debian packages belong to the system interpreter, whatever else is first on PATH.
python=/usr/bin/python3
if ! "$python" -c 'import PIL, cv2, numpy' 2>/dev/null; then
  echo "Installing Pillow and OpenCV for Python (python3-pil, python3-opencv)..." >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-pil python3-opencv python3-numpy >/dev/null
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target "velmora_${name}_timing" >/dev/null

script="$root/bench/compare/${name}_compare.py"
photos=()
if grep -qE -- '"--photos"|arguments\(\)' "$script"; then
  photos=(--photos "${VELMORA_TESTDATA_DIR:-$root/../shared/testdata}/photos")
fi
exec "$python" "$script" --tool "$build/bench/compare/velmora_${name}_timing" "${photos[@]}" --repeats "$repeats"
