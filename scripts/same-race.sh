#!/usr/bin/env bash
# The same race everywhere: the golden replays (tests/replays) and the races
# each build and the page make played in every build, the page's
# WebAssembly in Chromium too. A replay that stops matching, or gives other
# results, is named with the build that played it and the one that made it.
#   scripts/same-race.sh NATIVE_BUILD ASAN_BUILD
# NATIVE_BUILD (the tests' build, with the data files and the page built by
# its browser test in NATIVE_BUILD/web) and ASAN_BUILD exist already; the
# headless game is built here for clang++ -march=x86-64-v3 (build-clang-v3)
# and for arm64 (build-arm64, run under qemu-aarch64).
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "$1")
asan=$(realpath "$2")
jobs=$(nproc)
start=$SECONDS

echo "-- the headless game for clang++ -march=x86-64-v3 and for arm64, the page"
cmake -S . -B build-clang-v3 -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-march=x86-64-v3 \
  -DCMAKE_BUILD_TYPE=Release -DZELK_SDL=OFF -DZELK_TESTS=OFF -DZELK_WERROR=ON >/dev/null
cmake --build build-clang-v3 -j"$jobs" --target zelk-headless >/dev/null
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=scripts/arm64-toolchain.cmake -DCMAKE_BUILD_TYPE=Release -DZELK_RECORDS=OFF \
  -DZELK_SDL=OFF -DZELK_TESTS=OFF -DZELK_WERROR=ON >/dev/null
cmake --build build-arm64 -j"$jobs" --target zelk-headless >/dev/null
# The page as the browser test built it (only what changed since is built).
scripts/build-web.sh "$native/web" "$native/web-work" >/dev/null
echo "   built in $((SECONDS - start)) s"

names=(release asan clang-x86-64-v3 arm64)
games=("$native/zelk-headless" "$asan/zelk-headless" "$PWD/build-clang-v3/zelk-headless"
  "qemu-aarch64 $PWD/build-arm64/zelk-headless")
# The page races them too, in Chromium, for the native builds to play.
makers=("${names[@]}" web)
makes=("${games[@]}" "node $PWD/tests/web/page_game.mjs --page $native/web")
races=$(mktemp -d)
trap 'rm -rf "$races"' EXIT
(cd tests/web && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error; })

echo "-- each build and the page race the set of races (side by side)"
pids=()
for i in "${!makers[@]}"; do
  (
    made=$SECONDS
    ASAN_OPTIONS=detect_leaks=1 tests/replays/make.sh "${makes[$i]}" "$native" "$races/${makers[$i]}"
    echo "   ${makers[$i]} raced them in $((SECONDS - made)) s"
  ) &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "${makers[$i]}: could not race the set of races" >&2; exit 1; }
done
# Each one's races carry the maker's name.
all=(tests/replays/*.zrp)
for name in "${makers[@]}"; do
  for f in "$races/$name"/*.zrp; do
    base=$(basename "$f" .zrp)
    mv "$f" "$races/$name/$name-made-$base.zrp"
    mv "$races/$name/$base.results" "$races/$name/$name-made-$base.results"
  done
  all+=("$races/$name"/*.zrp)
done

echo "-- every build plays the ${#all[@]} replays"
pids=()
for i in "${!names[@]}"; do
  ASAN_OPTIONS=detect_leaks=1 tests/replays/play.sh "${names[$i]}" "${games[$i]}" "$native" "${all[@]}" &
  pids+=($!)
done
node tests/web/replay_page.mjs --page "$native/web" "${all[@]}" &
pids+=($!)
bad=0
for pid in "${pids[@]}"; do wait "$pid" || bad=1; done
echo "   the same race everywhere: $((SECONDS - start)) s in all"
exit $bad
