#!/usr/bin/env bash
# The soak: the whole game, headless, for N frames of random keys.
#
#   scripts/soak.sh [-b BUILD_DIR] [--frames N] [--seed S] [--max-growth-kb N]
#
# Without -b the game is built in build-soak with AddressSanitizer and UBSan
# (RelWithDebInfo). The input file comes from zelk-soak-input with the seed;
# zelk-soak runs it in a fresh folder with the game's data files and prints
# the frames spent on each screen, the runs, the resident memory over time
# and PASSED, or what failed. Any sanitizer report or leak fails the soak.
# The report is kept in BUILD_DIR/soak-report.txt, the input beside it.
#
# Defaults: 2,000,000 frames (about eight hours of play), seed 1.
set -uo pipefail
caller="$(pwd)"
cd "$(dirname "$0")/.."

build=""
frames=2000000
seed=1
growth=8192
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build="$2"; shift 2
        case "$build" in /*) ;; *) build="$caller/$build" ;; esac ;;
    --frames) frames="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --max-growth-kb) growth="$2"; shift 2 ;;
    *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done

if [ -z "$build" ]; then
  build=build-soak
  cmake -S . -B "$build" -DZELK_SANITIZE=ON -DZELK_SDL=OFF -DZELK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
  cmake --build "$build" -j"${ZELK_JOBS:-8}" --target zelk-soak zelk-soak-input zelk_data >/dev/null ||
    { echo "soak.sh: the build failed" >&2; exit 1; }
fi
build="$(cd "$build" && pwd)"
for f in zelk-soak zelk-soak-input ZELKburn.bin gfx.bin bana1.lev bana2.lev bana3.lev; do
  [ -e "$build/$f" ] || { echo "soak.sh: $build/$f is missing (build zelk-soak, zelk-soak-input, zelk_data)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build"/ZELKburn.bin "$build"/gfx.bin "$build"/bana[123].lev "$work"/
input="$build/soak-input-$seed-$frames.txt"
"$build/zelk-soak-input" --frames "$frames" --seed "$seed" >"$input" || exit 1
echo "soak: $(grep -vc '^#' "$input") key and text events in $input"

# A small quarantine keeps freed memory from showing as growth (with one of
# 16 MB the second half of a short soak stood up to 8 MB over the first on
# a busy machine, and not at all on an idle one); the sanitizers end the run
# at their first report.
cd "$work"
# Options already set (CI sets some) are kept; the quarantine is added to them.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}:quarantine_size_mb=1" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  "$build/zelk-soak" --input "$input" --frames "$frames" --seed "$seed" --max-growth-kb "$growth" \
  2>&1 | tee "$build/soak-report.txt"
exit "${PIPESTATUS[0]}"
