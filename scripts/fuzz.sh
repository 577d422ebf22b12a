#!/usr/bin/env bash
# Runs the libFuzzer targets for a set time each.
#
#   scripts/fuzz.sh [-b BUILD_DIR] TARGET SECONDS [libFuzzer options...]
#
# TARGET is picture, track, hiscore, input_script, text_entry, settings,
# net_packet, replay or records_request, or "all" for all nine side by side
# (one core each). The build directory (default
# build-fuzz) is configured with clang and -DZELK_FUZZ=ON and built first.
# Each target starts from its seeds in fuzz/corpus/TARGET (input_script:
# fuzz/corpus/input) and keeps what it finds in BUILD_DIR/fuzz-corpus/TARGET;
# crashes land in BUILD_DIR/fuzz-artifacts/TARGET and the log in
# BUILD_DIR/fuzz-logs/TARGET.log. The status is 0 only when every target ran
# its time without a finding.
#
# A crash file replays with:  BUILD_DIR/fuzz/TARGET_fuzz CRASH_FILE
set -uo pipefail
caller="$(pwd)"
cd "$(dirname "$0")/.."
root="$(pwd)"

build=build-fuzz
if [ "${1:-}" = "-b" ]; then
  build="$2"
  shift 2
  case "$build" in /*) ;; *) build="$caller/$build" ;; esac
fi
if [ $# -lt 2 ]; then
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
target="$1"
seconds="$2"
shift 2
all_targets="picture track hiscore input_script text_entry settings net_packet replay records_request"
if [ "$target" = all ]; then
  targets="$all_targets"
else
  case " $all_targets " in
    *" $target "*) targets="$target" ;;
    *) echo "fuzz.sh: unknown target '$target' (picture, track, hiscore, input_script, text_entry, settings, net_packet, replay, records_request, all)" >&2; exit 2 ;;
  esac
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  CXX="${CXX:-clang++}" cmake -S . -B "$build" -DZELK_FUZZ=ON -DZELK_SDL=OFF -DZELK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" -j"${ZELK_JOBS:-8}" >/dev/null || { echo "fuzz.sh: the build failed" >&2; exit 1; }
# The targets work in folders of their own: every path handed over is absolute.
build="$(cd "$build" && pwd)"

# The longest input worth trying: a whole picture file for the pictures.
max_len() {
  case "$1" in
    picture) echo 70000 ;;
    track | replay) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

# Pictures and tracks are long from the start: their lengths need no
# slow growth, and more key bytes and picture bytes reach more of a race.
len_control() {
  case "$1" in
    picture | track) echo 0 ;;
    *) echo 100 ;;
  esac
}

# The seeds of input_script are the input files in fuzz/corpus/input.
seeds() {
  case "$1" in
    input_script) echo "$root/fuzz/corpus/input" ;;
    *) echo "$root/fuzz/corpus/$1" ;;
  esac
}

run_one() {
  local t="$1"
  shift
  local corpus="$build/fuzz-corpus/$t" artifacts="$build/fuzz-artifacts/$t/" log="$build/fuzz-logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$build/fuzz/${t}_fuzz" "$corpus" "$(seeds "$t")" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=2048 -max_len="$(max_len "$t")" -len_control="$(len_control "$t")" \
    -artifact_prefix="$artifacts" -print_final_stats=1 \
    "$@" >"$log" 2>&1
  local status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    echo "$t: ${seconds} s, ${runs:-?} runs, no findings (corpus $(ls "$corpus" | wc -l) files)"
  else
    echo "$t: FINDING after ${runs:-?} runs, status $status; see $log and $artifacts" >&2
    grep -m3 -E 'ERROR|runtime error|hiscore fuzz:|deadly signal|timeout' "$log" >&2
  fi
  return $status
}

pids=()
for t in $targets; do
  run_one "$t" "$@" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
