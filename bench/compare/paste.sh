#!/usr/bin/env bash
# Side-by-side paste commit timings: Velmora's Hermite render of a 4-megapixel object onto 12 megapixels
# against OpenCV's warpAffine (INTER_CUBIC) of the same object plus an alpha blend, in the same run.
#   bash bench/compare/paste.sh [build-dir] [repeats]
exec bash "$(dirname "$0")/compare.sh" paste "$@"
