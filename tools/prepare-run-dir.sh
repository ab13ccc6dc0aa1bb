#!/usr/bin/env bash
# Prepares a directory to run Ferroglyph in: the "KOM~" model on Debian's
# free OpenSE BASIC ROM (package opense-basic), the one model that needs no
# other ROM file. Existing files in the directory are kept.
#   bash tools/prepare-run-dir.sh DIR [ROM]
set -euo pipefail
dir=${1:?usage: prepare-run-dir.sh DIR [ROM]}
rom=${2:-/usr/share/spectrum-roms/opense.rom}
mkdir -p "$dir"
if [ ! -f "$dir/k_v2_5.rom" ]; then
    if [ ! -f "$rom" ]; then
        echo "prepare-run-dir: $rom not found (install the opense-basic package)" >&2
        exit 1
    fi
    cp "$rom" "$dir/k_v2_5.rom"
fi
[ -f "$dir/ferg.cfg" ] || printf 'CONFIG=ferroglyph.cfg\n' > "$dir/ferg.cfg"
[ -f "$dir/ferroglyph.cfg" ] || printf '; Ferroglyph configuration\nMODEL=KOM~\n' > "$dir/ferroglyph.cfg"
