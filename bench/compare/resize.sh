#!/usr/bin/env bash
# Side-by-side Lanczos resize timings: Velmora's integer filter, Pillow's Image.resize(LANCZOS) and
# OpenCV's INTER_LANCZOS4, on the same photographs, in the same run, on this machine.
#   bash bench/compare/resize.sh [build-dir] [repeats]
exec bash "$(dirname "$0")/compare.sh" resize "$@"
