#!/usr/bin/env bash
# Side-by-side adjustment timings on the 12-megapixel photograph: Velmora's tone-table pass against
# OpenCV's LUT, and its saturation pass against OpenCV's cvtColor to HSV and back, each on one thread
# and on all, in the same run, on this machine.
#   bash bench/compare/adjustment.sh [build-dir] [repeats]
exec bash "$(dirname "$0")/compare.sh" adjustment "$@"
