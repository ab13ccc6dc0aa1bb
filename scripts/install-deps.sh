#!/usr/bin/env bash
# Installs the Debian packages Ferroglyph needs: "run" for building and
# running (the build takes the menu fonts from console-setup-linux), "test"
# adds what the test suite and benchmarks use.
set -euo pipefail
packages=(cmake ninja-build g++ libsdl1.2-dev opense-basic console-setup-linux)
if [ "${1:-run}" = test ]; then
    packages+=(googletest libgtest-dev pasmo libz80ex-dev z80dasm fuse-emulator-utils
               fuse-emulator-sdl zmakebas stymulator sox xvfb x11-apps xdotool imagemagick
               tecnoballz-data libxmp-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
