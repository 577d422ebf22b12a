#!/usr/bin/env bash
# Plays replays to their end in one build of the game and compares the
# results line each gives with the one kept beside it (NAME.results):
#   tests/replays/play.sh BUILD_NAME GAME DATA_DIR REPLAY...
# GAME is a headless game's command line (another CPU's build under qemu
# too). Each replay that stops matching, or ends with other results, is
# named with the build; the status is 1 if any did.
set -euo pipefail
build=$1 game=$2 data=$3
shift 3
read -r -a GAME <<<"$game"
for i in "${!GAME[@]}"; do
  [ -e "${GAME[$i]}" ] && GAME[$i]=$(realpath "${GAME[$i]}")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in ZELKburn.bin gfx.bin bana1.lev bana2.lev bana3.lev; do cp "$(realpath "$data")/$f" "$work/"; done
bad=0
for replay in "$@"; do
  replay=$(realpath "$replay")
  name=$(basename "$replay" .zrp)
  rm -f "$work/results"
  if ! said=$(cd "$work" && "${GAME[@]}" --headless --replay "$replay" --results results 2>&1 </dev/null); then
    echo "$build: $name: ${said:-the game failed}" >&2
    bad=1
    continue
  fi
  expected=${replay%.zrp}.results
  got=$(cat "$work/results" 2>/dev/null || true)
  if [ -f "$expected" ] && [ "$got" != "$(cat "$expected")" ]; then
    echo "$build: $name: played to its end with other results:" >&2
    echo "  expected $(cat "$expected")" >&2
    echo "  got      $got" >&2
    bad=1
  fi
done
[ $bad -eq 0 ] && echo "$build: $# replays play alike"
exit $bad
