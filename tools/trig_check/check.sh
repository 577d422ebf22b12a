#!/usr/bin/env bash
# The game's own trig against MPFR on every argument of a set of races
# (raced live, the computer drivers thinking, and the golden replays
# watched) and on N random ones:
#   tools/trig_check/check.sh BUILD_DIR [N]
set -euo pipefail
build=$(realpath "$1")
n=${2:-10000000}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZELK_TRIG_ANGLES=$work/angles
"$here/../../tests/replays/make.sh" "$build/zelk-trig-angles" "$build" "$work/races" >/dev/null
"$here/../../tests/replays/play.sh" probe "$build/zelk-trig-angles" "$build" "$here"/../../tests/replays/*.zrp \
  >/dev/null
unset ZELK_TRIG_ANGLES
"$build/zelk-trig-check" --random "$n" "$work/angles"
