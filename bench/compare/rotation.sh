#!/usr/bin/env bash
# Side-by-side free rotation timings by 7.3 degrees: Velmora's Hermite and nearest renders against
# OpenCV's warpAffine (INTER_CUBIC, INTER_NEAREST) on one and two threads, on the same photographs plus
# a 12-megapixel case, in the same run, on this machine.
#   bash bench/compare/rotation.sh [build-dir] [repeats]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
repeats="${2:-5}"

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
cmake --build "$build" --target velmora_rotation_timing >/dev/null

exec "$python" "$root/bench/compare/rotation_compare.py" \
  --tool "$build/bench/compare/velmora_rotation_timing" \
  --photos "${VELMORA_TESTDATA_DIR:-$root/../shared/testdata}/photos" \
  --repeats "$repeats"
