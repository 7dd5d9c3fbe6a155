#!/usr/bin/env bash
# Side-by-side JPEG timings at 24 megapixels: opening as a document against a plain TurboJPEG decode, and
# velmora-cli's lossless quarter turns and flips against jpegtran (time and peak memory), in one run.
#   bash bench/compare/jpeg.sh [build-dir] [repeats]
exec bash "$(dirname "$0")/compare.sh" jpeg "$@"
