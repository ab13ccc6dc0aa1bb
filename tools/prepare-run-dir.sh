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
if [ ! -f "$dir/palette.cfg" ]; then
    cat > "$dir/palette.cfg" <<'PALETTE'
; The Spectrum's colours, 8 bits per component.
PALETTE="spectrum"
PALNAME="spectrum"
DACBITS=8
BLACK=0,0,0
BLUE=0,0,205
RED=205,0,0
MAGENTA=205,0,205
GREEN=0,205,0
CYAN=0,205,205
YELLOW=205,205,0
WHITE=205,205,205
BRIGHTBLUE=0,0,255
BRIGHTRED=255,0,0
BRIGHTMAGENTA=255,0,255
BRIGHTGREEN=0,255,0
BRIGHTCYAN=0,255,255
BRIGHTYELLOW=255,255,0
BRIGHTWHITE=255,255,255
[PALEND]
PALETTE
fi
[ -f "$dir/ferroglyph.cfg" ] || printf '; Ferroglyph configuration\nMODEL=KOM~\n' > "$dir/ferroglyph.cfg"
