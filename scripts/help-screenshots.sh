#!/usr/bin/env bash
# Takes the help pages' screenshots from the real program on a virtual X server: the main window and
# each tool's options, once in English and once in German, into resources/help/pages/<en|de>/img/.
# The program is driven from outside through its widget map and XTest pointer events.
# Usage: scripts/help-screenshots.sh [PROGRAM]   (PROGRAM defaults to build/app/Velmora)
# Needs Xvfb, ImageMagick (import, convert) and python3 with libXtst.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/app/Velmora}"
photo="$root/resources/samples/coffee.png"
[[ -x "$program" ]] || { echo "help-screenshots: no program at $program" >&2; exit 1; }
for tool in Xvfb import convert python3; do
  command -v "$tool" >/dev/null || { echo "help-screenshots: $tool not found" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to its output.
Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp > "$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

shoot() { # shoot <help folder> <LANG value>
  local lang="$1" locale="$2" out="$root/resources/help/pages/$1/img"
  local home="$work/$lang"
  mkdir -p "$out" "$home/config" "$home/data" "$home/state" "$home/runtime"
  chmod 700 "$home/runtime"
  env HOME="$home" LANG="$locale" LC_ALL="$locale" LANGUAGE="" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
    VELMORA_WIDGET_MAP="$home/map" "$program" "$photo" >/dev/null 2>&1 &
  program_pid=$!
  python3 "$root/scripts/help-screenshots.py" "$home/map" "$out" "$work/shot.png"
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}
shoot en en_US.UTF-8
shoot de de_DE.UTF-8
echo "help-screenshots: pictures in resources/help/pages/{en,de}/img/"
