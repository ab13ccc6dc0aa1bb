#!/usr/bin/env bash
# Sets a fresh machine up (Debian packages, Release build) and starts the
# emulator in run/ on the free OpenSE BASIC ROM (the "KOM~" model).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DFG_TESTS=OFF -DFG_BENCH=OFF
cmake --build build --target ferroglyph
bash tools/prepare-run-dir.sh run
cd run
exec ../build/ferroglyph "$@"
