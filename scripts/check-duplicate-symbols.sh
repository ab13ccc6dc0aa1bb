#!/bin/sh
# Fails when two members of a static archive define the same strong global
# symbol (text, data, bss or read-only data). The linker takes the first
# member that resolves a name and never looks at the other, so a leftover
# stand-in object can silently shadow the real definition.
#
# check-duplicate-symbols.sh <archive.a>
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 <archive.a>" >&2
    exit 2
fi
archive=$1
if [ ! -f "$archive" ]; then
    echo "$0: no such archive: $archive" >&2
    exit 2
fi
NM=${NM:-nm}
listing=$("$NM" -A --defined-only -g "$archive") || {
    echo "$0: $NM failed on $archive" >&2
    exit 2
}
# nm -A lines: "<archive>:<member>:<value> <type> <name>" (the value is
# missing for some types, so the type and name are the last two fields).
# An object defines a global name at most once, so a name seen twice comes
# from two members (even two members of the same file name).
duplicates=$(printf '%s\n' "$listing" | awk '
    NF >= 2 && $(NF - 1) ~ /^[TDBR]$/ {
        name = $NF
        where = $1
        sub(/:[0-9A-Fa-f]*$/, "", where)
        sub(/^.*:/, "", where)
        if (name in seen) print name ": " seen[name] " and " where
        else seen[name] = where
    }')
if [ -n "$duplicates" ]; then
    echo "strong symbols defined in more than one member of $archive:" >&2
    printf '%s\n' "$duplicates" >&2
    exit 1
fi
echo "no duplicate strong symbols in $archive"
