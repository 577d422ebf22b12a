#!/usr/bin/env bash
# Builds ZELK Racing and starts it (installing missing Debian packages first).
# Any arguments go to the game, e.g. ./play.sh --fullscreen
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh game
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZELK_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zelk zelk_data
cd build && exec ./zelk "$@"
