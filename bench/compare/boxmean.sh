#!/usr/bin/env bash
# Side-by-side box mean timings at radius 3, 27 and 243 on a 12-megapixel photograph: Velmora's blur
# effect on one and two threads against OpenCV's blur, with ratios, in the same run on this machine.
#   bash bench/compare/boxmean.sh [build-dir] [repeats]
exec bash "$(dirname "$0")/compare.sh" boxmean "$@"
