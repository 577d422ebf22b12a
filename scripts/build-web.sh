#!/usr/bin/env bash
# Builds the web page: the data files natively (they are made by a native
# tool), then the game with Emscripten.
#   scripts/build-web.sh PAGE_DIR WORK_DIR
# Debian's emscripten finds its JavaScript parser through NODE_PATH.
set -euo pipefail
page=$(realpath -m "$1")
work=$(realpath -m "$2")
cd "$(dirname "$0")/.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S . -B "$work/native" -DCMAKE_BUILD_TYPE=Release -DZELK_TESTS=OFF -DZELK_SDL=OFF >/dev/null
cmake --build "$work/native" -j"$jobs" --target zelk_data
# (emcmake names the command it runs on standard error: not a message.)
emcmake cmake -S . -B "$work/wasm" -DCMAKE_BUILD_TYPE=Release -DZELK_TESTS=OFF \
  -DZELK_DATA_DIR="$work/native" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$page" ${ZELK_CMAKE_FLAGS:-} \
  >/dev/null 2> >(grep -v '^configure: cmake ' >&2)
cmake --build "$work/wasm" -j"$jobs"
