#!/usr/bin/env bash
# Side-by-side cutout timings: GrowCut (alone and as velmora-cli cutout) against OpenCV's marker watershed on
# the same marks, on the shared cases and at 12 megapixels, on one core and on two, with IoU against truth.
#   bash bench/compare/cutout.sh [build-dir] [repeats]
exec bash "$(dirname "$0")/compare.sh" cutout "$@"
