#!/usr/bin/env bash
# Builds ZELK Racing with its tests and runs them (installing missing Debian
# packages first).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
cmake -S . -B build -DZELK_TESTS=ON ${ZELK_CMAKE_FLAGS:-} >/dev/null
cmake --build build -j"$(nproc)"
cd build && ctest --output-on-failure -j"$(nproc)"
