#!/usr/bin/env bash
# Records where the Velmora program lives, so that the filter plug-in VelmoraPlugin.8bf can start it.
# The plug-in reads the entry "SOFTWARE\Brellix\Photo Plugins\Velmora=<program path>" from
#   $XDG_CONFIG_HOME/Velmora/plugins.conf            (per user; default ~/.config/Velmora/plugins.conf)
#   <first folder of $XDG_CONFIG_DIRS>/Velmora/plugins.conf   (system-wide; default /etc/xdg/Velmora/plugins.conf)
# and prefers the user's file. Other lines of the file are kept. With --gimp it also copies the image
# editor's plug-in velmora-gimp, which reads the same entry, into the editor's plug-in folder:
#   user:   $GIMP2_DIRECTORY/plug-ins/velmora-gimp/ (default $XDG_CONFIG_HOME/GIMP/2.10/plug-ins/velmora-gimp/)
#   system: <gimplibdir of gimp-2.0>/plug-ins/velmora-gimp/ (default /usr/lib/gimp/2.0/plug-ins/velmora-gimp/)
#
# Usage: install-plugin.sh [--user | --system] [--gimp <velmora-gimp>] <program path>
#   --user    write the per-user file (the default when not run as root)
#   --system  write the system-wide file (the default when run as root)
#   --gimp    install the built velmora-gimp (build/plugin/gimp/velmora-gimp) as well
# `cmake --install` puts this script beside the installed program (<prefix>/lib/velmora/); run from there
# it registers that program when no program path is given.
set -euo pipefail

key='SOFTWARE\Brellix\Photo Plugins\Velmora'
scope=""
gimp_plugin=""
beside="$(dirname -- "$0")/Velmora"
if [[ -f "$beside" && -x "$beside" ]]; then
  if [[ $# -eq 0 || "${!#}" == --user || "${!#}" == --system || ($# -ge 2 && "${*: -2:1}" == --gimp) ]]; then
    set -- "$@" "$beside"
  fi
fi
while [[ $# -gt 1 ]]; do
  case "$1" in
    --user | --system) scope="${1#--}"; shift ;;
    --gimp) gimp_plugin="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [[ $# -ne 1 ]]; then
  echo "usage: $(basename "$0") [--user | --system] [--gimp <velmora-gimp>] <program path>" >&2
  exit 2
fi
if [[ -z "$scope" ]]; then
  if [[ "$(id -u)" -eq 0 ]]; then scope=system; else scope=user; fi
fi

program="$(realpath -s -- "$1" 2>/dev/null || true)"
if [[ -z "$program" || ! -f "$program" || ! -x "$program" ]]; then
  echo "$(basename "$0"): not an executable program: $1" >&2
  exit 1
fi
# The plug-in reads at most 1023 bytes of path.
if [[ $(printf '%s' "$program" | wc -c) -gt 1023 ]]; then
  echo "$(basename "$0"): program path longer than 1023 bytes" >&2
  exit 1
fi
if [[ "$program" == *$'\n'* ]]; then
  echo "$(basename "$0"): program path contains a line break" >&2
  exit 1
fi
if [[ -n "$gimp_plugin" && ( ! -f "$gimp_plugin" || ! -x "$gimp_plugin" ) ]]; then
  echo "$(basename "$0"): not an executable plug-in: $gimp_plugin" >&2
  exit 1
fi

if [[ "$scope" == user ]]; then
  folder="${XDG_CONFIG_HOME:-}"
  [[ "$folder" == /* ]] || folder="$HOME/.config"
else
  folder="${XDG_CONFIG_DIRS:-/etc/xdg}"
  folder="${folder%%:*}"
  [[ "$folder" == /* ]] || folder=/etc/xdg
fi
file="$folder/Velmora/plugins.conf"
mkdir -p "$(dirname "$file")"

# Keep every other line; the key compares without regard to case, as the plug-in reads it.
temporary="$(mktemp "$file.XXXXXX")"
trap 'rm -f "$temporary"' EXIT
if [[ -f "$file" ]]; then
  lower_key="${key,,}"
  while IFS= read -r line || [[ -n "$line" ]]; do
    name="${line%%=*}"
    name="${name%$'\r'}"
    if [[ "$line" == *=* ]]; then
      trimmed="$(printf '%s' "$name" | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//')"
      [[ "${trimmed,,}" == "$lower_key" ]] && continue
    fi
    printf '%s\n' "$line"
  done < "$file" > "$temporary"
fi
printf '%s=%s\n' "$key" "$program" >> "$temporary"
chmod 644 "$temporary"
mv -f "$temporary" "$file"
trap - EXIT
echo "$file"

if [[ -n "$gimp_plugin" ]]; then
  if [[ "$scope" == user ]]; then
    gimp_folder="${GIMP2_DIRECTORY:-}"
    if [[ -z "$gimp_folder" ]]; then
      gimp_folder="${XDG_CONFIG_HOME:-}"
      [[ "$gimp_folder" == /* ]] || gimp_folder="$HOME/.config"
      gimp_folder="$gimp_folder/GIMP/2.10"
    elif [[ "$gimp_folder" != /* ]]; then
      gimp_folder="$HOME/$gimp_folder" # the editor reads a relative profile folder from the home folder
    fi
    gimp_folder="$gimp_folder/plug-ins"
  else
    gimp_folder="$(pkg-config --variable=gimplibdir gimp-2.0 2>/dev/null || true)"
    [[ -n "$gimp_folder" ]] || gimp_folder=/usr/lib/gimp/2.0
    gimp_folder="$gimp_folder/plug-ins"
  fi
  # The editor looks for a plug-in in a folder of its own name.
  install -D -m 755 "$gimp_plugin" "$gimp_folder/velmora-gimp/velmora-gimp"
  echo "$gimp_folder/velmora-gimp/velmora-gimp"
fi
