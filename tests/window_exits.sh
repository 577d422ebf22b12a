#!/usr/bin/env bash
# The real window under Xvfb, ended by SIGINT, SIGTERM and its close button
# on each screen: the title, the help, the options, a key setup, the
# hiscores, the countdown, the race, the results of a race given up and
# (not with --quick) the name entry after a race the autopilot drives to
# its end. The game runs on a terminal of its own (script); each way out
# must end it with 128 + the signal (0 for the close button) soon after,
# print nothing, leave the terminal's settings as they were and the hiscore
# table on disk as it was.
#
#   tests/window_exits.sh [BUILD_DIR] [--quick]     (default: build)
#
# --quick: the options, the countdown and the race only (for CI). Skips
# (status 0) only when the window build of the game is missing. Prints one
# line per run with the time from the signal to the end of the process.
set -uo pipefail

build="build"
quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) build="$arg" ;;
  esac
done
zelk="$build/zelk"
if [ ! -x "$zelk" ]; then
  echo "window exit test skipped: $zelk is not built (a build without SDL2?)"
  exit 0
fi
zelk="$(cd "$(dirname "$zelk")" && pwd)/zelk"
data="${ZELK_DATA_DIR:-$build}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"

for tool in Xvfb xauth mcookie script c++ cmp; do
  command -v "$tool" >/dev/null || { echo "window exit test FAILED: $tool is missing" >&2; exit 1; }
done
for file in ZELKburn.bin gfx.bin bana1.lev; do
  [ -f "$data/$file" ] || { echo "window exit test FAILED: $data/$file is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O1 -I"$root" -o "$work/window_tool" "$here/window_tool.cpp" "$root/text/font.cpp" -lX11 ||
  { echo "window exit test FAILED: cannot build window_tool (libx11-dev)" >&2; exit 1; }

# Ten entries of 500 s: any race driven to its end finds a place.
for i in 1 2 3 4 5 6 7 8 9 0; do
  printf '\005SLOW%s' "$i"
  head -c 250 /dev/zero
  printf '\211\000\000\000\000\172'
done >"$work/slow.dat"

# name | input lines (';' between them) | frame to act at | autopilot |
# what the screen shows at that frame: X Y COLOUR TEXT (none for the title)
taps() { local f; for f in "$@"; do printf '%s;' "$f"; done; }
spaces=$(for f in $(seq 2000 100 4400); do printf '%s down SPACE;%s up SPACE;' "$f" $((f + 2)); done)
cases=(
  "options|90 down F2;92 up F2|150||115 45 250 OPTIONS MENU!"
  "countdown|90 down SPACE;92 up SPACE|300||125 100 253 GET READY!"
  "race|90 down SPACE;92 up SPACE|560||120 192 15 TIME:"
)
if [ "$quick" = 0 ]; then
  cases+=(
    "title||150||"
    "help|90 down F1;92 up F1|150||125 45 249 HELP MENU!"
    "key setup|90 down F2;92 up F2;$(taps '100 down DOWN' '102 up DOWN' '110 down DOWN' '112 up DOWN' \
      '120 down DOWN' '122 up DOWN' '130 down DOWN' '132 up DOWN' '140 down DOWN' '142 up DOWN' \
      '150 down ENTER' '152 up ENTER')|200||80 45 250 SETUP KEYS : PLAYER"
    "hiscores|90 down H;92 up H|150||130 53 240 HISCORES"
    "race skipped|90 down SPACE;92 up SPACE;560 down ESC;562 up ESC|680||110 70 247 RACE SKIPPED..."
    "name entry|90 down SPACE;92 up SPACE;$spaces|4500|--autopilot|20 85 255 ENTER YOUR NAME:"
  )
fi

cat >"$work/one.sh" <<'ONE'
# One run: the game on a terminal of its own, in the background.
cd "$1" || exit 9
stty -g >stty.before 2>/dev/null
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "$2" --input input.txt --dump-frames "$3" --seed 1 $4 &
echo $! >pid
wait $!
echo $? >status
stty -g >stty.after 2>/dev/null
ONE

cat >"$work/all.sh" <<'ALL'
# Every case and way, under one X server.
work="$1"; zelk="$2"; data="$3"; shift 3
failures=0
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
for c in "$@"; do
  IFS='|' read -r name input cue autopilot shows <<<"$c"
  for way in INT TERM close; do
    run="$work/run"
    rm -rf "$run" && mkdir -p "$run"
    cp "$data"/ZELKburn.bin "$data"/gfx.bin "$data"/bana1.lev "$run"/
    cp "$work/slow.dat" "$run/hiscore1.dat"
    tr ';' '\n' <<<"$input" >"$run/input.txt"
    cue_file=$(printf '%s/frame-%06d.png' "$run" "$cue")
    script -qec "bash '$work/one.sh' '$run' '$zelk' '$cue' '$autopilot'" "$run/terminal.txt" >/dev/null 2>&1 &
    runner=$!
    for _ in $(seq 1 1800); do
      [ -f "$cue_file" ] && break
      [ -f "$run/status" ] && break
      sleep 0.05
    done
    result="FAILED"
    if [ -f "$cue_file" ] && [ ! -f "$run/status" ]; then
      start=$(now_ms)
      if [ "$way" = close ]; then
        "$work/window_tool" close "ZELK Racing" || echo "  no window named ZELK Racing" >&2
        want=0
      else
        kill -"$way" "$(cat "$run/pid")"
        want=$(( 128 + $(kill -l "$way") ))
      fi
      for _ in $(seq 1 400); do
        [ -f "$run/status" ] && break
        sleep 0.005
      done
      ms=$(( $(now_ms) - start ))
      wait "$runner"
      got=$(cat "$run/status" 2>/dev/null || echo none)
      why=""
      if [ -n "$shows" ]; then
        read -r x y colour text <<<"$shows"
        "$work/window_tool" shows "${cue_file%.png}.bin" "$x" "$y" "$colour" "$text" ||
          why="$why frame $cue does not show '$text';"
      fi
      [ "$got" = "$want" ] || why="$why status $got, not $want;"
      cmp -s "$run/stty.before" "$run/stty.after" || why="$why the terminal's settings changed;"
      grep -q $'\e' "$run/terminal.txt" && why="$why escape codes on the terminal;"
      cmp -s "$work/slow.dat" "$run/hiscore1.dat" || why="$why the hiscore table changed;"
      compgen -G "$run/hiscore*.dat.tmp.*" >/dev/null && why="$why a rewrite was left behind;"
      [ "$ms" -lt 1000 ] || why="$why too slow;"
      if [ -z "$why" ]; then
        result="ok: status $got, ended ${ms} ms after the $way"
      else
        result="FAILED:$why (${ms} ms)"
      fi
    else
      kill -KILL "$(cat "$run/pid" 2>/dev/null)" 2>/dev/null
      wait "$runner"
      result="FAILED: the game never reached frame $cue (status $(cat "$run/status" 2>/dev/null || echo none))"
    fi
    printf '  %-13s %-6s %s\n' "$name" "$way" "$result"
    case "$result" in ok*) ;; *) failures=$((failures + 1)); sed 's/^/    terminal: /' "$run/terminal.txt" | tail -5 ;; esac
  done
done
exit $failures
ALL

echo "the window ended on each screen (SIGINT, SIGTERM, close button):"
"$root/scripts/xvfb-run.sh" -s "-screen 0 1280x1024x24" bash "$work/all.sh" "$work" "$zelk" "$data" "${cases[@]}"
failures=$?
if [ "$failures" -ne 0 ]; then
  echo "window exit test FAILED: $failures runs did not end as they should" >&2
  exit 1
fi
echo "window exit test passed"
