#!/usr/bin/env bash
# Side-by-side free rotation timings by 7.3 degrees: Velmora's Hermite and nearest renders against
# OpenCV's warpAffine (INTER_CUBIC, INTER_NEAREST) on one and two threads, on the same photographs plus
# a 12-megapixel case, in the same run, on this machine.
#   bash bench/compare/rotation.sh [build-dir] [repeats]
exec bash "$(dirname "$0")/compare.sh" rotation "$@"
