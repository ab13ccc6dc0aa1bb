#!/usr/bin/env bash
# Prepares a directory to run Ferroglyph in: the ROM files of a model,
# ferg.cfg, ferroglyph.cfg with the model's MODEL line, and palette.cfg.
#
#   bash tools/prepare-run-dir.sh DIR
#       the "KOM~" model on Debian's free OpenSE BASIC ROM (package
#       opense-basic), the one model that needs no other ROM file;
#   bash tools/prepare-run-dir.sh DIR MODEL ROMDIR
#       any model (48K 16K 128K +2 +3 KOM~ PENT SCORP PROF KAY), its ROM
#       files taken from the images in ROMDIR. The split images other
#       emulators ship are joined: 128-0.rom + 128-1.rom into 128.rom,
#       plus2-0/1.rom into plus2.rom, plus3-0..3.rom into plus3.rom,
#       128p-0/1.rom into pentagon.rom; trdos.rom serves as beta128.rom and
#       the other way round.
#
# Files already in DIR are kept; an existing ferroglyph.cfg only gets its
# MODEL line set. cmos.dat is made by the emulator itself.
set -euo pipefail
usage="usage: prepare-run-dir.sh DIR [MODEL ROMDIR]"
dir=${1:?$usage}
model=${2:-}
romdir=${3:-}
if [ -n "$model" ] && [ -z "$romdir" ]; then
    echo "$usage" >&2
    exit 2
fi

# The files each model reads, even where the option that uses one is off.
case "$model" in
    "") model="KOM~"; files="k_v2_5.rom" ;;
    48K|16K) files="48.rom beta128.rom" ;;
    128K) files="128.rom beta128.rom" ;;
    +2) files="plus2.rom beta128.rom" ;;
    +3) files="plus3.rom beta128.rom" ;;
    KOM~) files="k_v2_5.rom" ;;
    PENT) files="pentagon.rom trdos.rom gs104.rom" ;;
    SCORP) files="scorpion.rom gs104.rom" ;;
    PROF) files="profi.rom gs104.rom" ;;
    KAY) files="kay1024.rom gs104.rom" ;;
    *) echo "prepare-run-dir: unknown model $model (48K 16K 128K +2 +3 KOM~ PENT SCORP PROF KAY)" >&2
       exit 2 ;;
esac

# The image called NAME in ROMDIR, in any letter case; empty when none.
find_image() {
    find "$romdir" -maxdepth 1 -type f -iname "$1" -print -quit 2>/dev/null
}

# Writes the ROM file NAME into DIR from ROMDIR: the image itself, or its
# parts joined, or the image that holds the same ROM under another name.
provide() {
    local name=$1 found parts part
    [ -f "$dir/$name" ] && return 0
    found=$(find_image "$name")
    if [ -n "$found" ]; then
        cp "$found" "$dir/$name"
        return 0
    fi
    case "$name" in
        128.rom) parts="128-0.rom 128-1.rom" ;;
        plus2.rom) parts="plus2-0.rom plus2-1.rom" ;;
        plus3.rom) parts="plus3-0.rom plus3-1.rom plus3-2.rom plus3-3.rom" ;;
        pentagon.rom) parts="128p-0.rom 128p-1.rom" ;;
        beta128.rom) parts="trdos.rom" ;;
        trdos.rom) parts="beta128.rom" ;;
        *) parts="" ;;
    esac
    [ -n "$parts" ] || return 1
    local paths=()
    for part in $parts; do
        found=$(find_image "$part")
        [ -n "$found" ] || return 1
        paths+=("$found")
    done
    cat "${paths[@]}" > "$dir/$name"
}

mkdir -p "$dir"
if [ -z "$romdir" ]; then
    if [ ! -f "$dir/k_v2_5.rom" ]; then
        rom=/usr/share/spectrum-roms/opense.rom
        if [ ! -f "$rom" ]; then
            echo "prepare-run-dir: $rom not found (install the opense-basic package)" >&2
            exit 1
        fi
        cp "$rom" "$dir/k_v2_5.rom"
    fi
else
    if [ ! -d "$romdir" ]; then
        echo "prepare-run-dir: $romdir is no directory" >&2
        exit 1
    fi
    missing=()
    for name in $files; do
        provide "$name" || missing+=("$name")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "prepare-run-dir: $model needs ${missing[*]}, not found in $romdir" >&2
        exit 1
    fi
    # Read only with EFF7ROMDSK=YES on the Pentagon.
    if [ ! -f "$dir/romdisk.rom" ] && found=$(find_image romdisk.rom) && [ -n "$found" ]; then
        cp "$found" "$dir/romdisk.rom"
    fi
fi

[ -f "$dir/ferg.cfg" ] || printf 'CONFIG=ferroglyph.cfg\n' > "$dir/ferg.cfg"
cfg="$dir/ferroglyph.cfg"
if [ ! -f "$cfg" ]; then
    printf '; Ferroglyph configuration: docs/configuration-keys.md lists every key.\nMODEL=%s\n' "$model" > "$cfg"
elif grep -qi '^[[:space:]]*MODEL[[:space:]]*=' "$cfg"; then
    sed -i "s|^[[:space:]]*[Mm][Oo][Dd][Ee][Ll][[:space:]]*=.*|MODEL=$model|" "$cfg"
else
    printf 'MODEL=%s\n' "$model" >> "$cfg"
fi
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
