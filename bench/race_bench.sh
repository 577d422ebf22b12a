#!/usr/bin/env bash
# Frames per second of a headless race: a full three-lap two-player race on
# the first track, driven by the autopilot.
#
#   bench/race_bench.sh [BUILD_DIR]      (default: build)
#
# The race is played once with --record to find its first and last racing
# frames (the autopilot presses its first key in the first racing frame and
# lets go at the end). Then the game is timed up to the race start and up to
# the race end; the difference is the race alone, start-up, fades and the
# countdown left out. Best of three.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
exe="$build/zelk-headless"
[ -x "$exe" ] || { echo "no $exe: build the zelk-headless target first" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for f in ZELKburn.bin gfx.bin bana1.lev; do
  [ -f "$build/$f" ] || { echo "no $build/$f: build the zelk_data target first" >&2; exit 2; }
  cp "$build/$f" "$work/"
done
cd "$work"

# F2, down to PLAYERS, Enter (two players), Esc; then Space.
space=150
cat > start.in <<EVENTS
70 down F2
73 up F2
80 down DOWN
83 up DOWN
86 down DOWN
89 up DOWN
92 down DOWN
95 up DOWN
98 down DOWN
101 up DOWN
104 down ENTER
107 up ENTER
110 down ESC
113 up ESC
$space down SPACE
$((space + 3)) up SPACE
EVENTS

limit=60000
"$exe" --headless --seed 1 --autopilot --input start.in --record race.rec --frames "$limit" >/dev/null
# The autopilot's events come after the Space that started the race.
first=$(awk -v s=$((space + 3)) '!/^#/ && $1 > s {print $1; exit}' race.rec)
last=$(awk '!/^#/ {f = $1} END {print f}' race.rec)
[ -n "$first" ] && [ "$last" -lt "$limit" ] || { echo "the race did not run to its end" >&2; exit 1; }

now() { date +%s.%N; }
best_seconds() {  # the best of three runs up to frame $1
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now)
    "$exe" --headless --seed 1 --autopilot --input start.in --frames "$1" >/dev/null
    t1=$(now)
    best=$(echo "$t0 $t1 $best" | awk '{d = $2 - $1; if ($3 == "" || d < $3) print d; else print $3}')
  done
  echo "$best"
}

to_start=$(best_seconds "$first")
to_end=$(best_seconds "$last")
frames=$((last - first))
echo "$frames racing frames (first $first, last $last)"
awk -v f="$frames" -v a="$to_start" -v b="$to_end" 'BEGIN {
  race = b - a; if (race <= 0) race = 1e-6;
  printf "race alone: %.3f s of wall time for %.1f s of game time\n", race, f / 70.086;
  printf "frames/s: %.0f (goal: at least 20000)\n", f / race;
}'
