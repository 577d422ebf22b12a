#!/usr/bin/env bash
# The real window under Xvfb, where no window manager runs: F11 makes the
# picture fill the whole screen and F11 again gives the window back its size
# with the picture fitting it again (a screenshot of each state, compared
# with the game's own frame); then a tap of Space sent in one go (press and
# release back to back, as programs and remote desktops send them) starts a
# race from the title.
#
#   tests/window_fullscreen.sh [BUILD_DIR]      (default: build)
#
# Skips (status 0) only when the window build of the game is missing. The
# screenshots stay in BUILD_DIR/window-fullscreen for a look.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

build="${1:-build}"
zelk="$build/zelk"
if [ ! -x "$zelk" ]; then
  echo "window full-screen test skipped: $zelk is not built (a build without SDL2?)"
  exit 0
fi
zelk="$(cd "$(dirname "$zelk")" && pwd)/zelk"
data="${ZELK_DATA_DIR:-$build}"
shots="$(cd "$build" && pwd)/window-fullscreen"

fail() {
  [ -f "${work:-}/game.log" ] && sed 's/^/  game: /' "$work/game.log" | tail -20 >&2
  echo "window full-screen test FAILED: $*" >&2
  exit 1
}

for tool in Xvfb xauth mcookie xwininfo xdotool import convert od; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: xvfb x11-utils xdotool imagemagick)"
done
for file in ZELKburn.bin gfx.bin bana1.lev; do
  [ -f "$data/$file" ] || fail "$data/$file is missing: the game's data files are not built"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$data"/ZELKburn.bin "$data"/gfx.bin "$data"/bana*.lev "$work"/
rm -rf "$shots"
mkdir -p "$shots"

# The game saves its title at frame 150; the states are taken after that.
#   run.sh WORK ZELK PLAN OPTIONS...: PLAN names the states taken and the
#   keys pressed between them.
cat >"$work/run.sh" <<'RUN'
cd "$1" || exit 9
zelk=$2
plan=$3
shift 3
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy timeout 90 "$zelk" "$@" --dump-frames 150 >game.log 2>&1 &
game=$!
for _ in $(seq 1 300); do
  [ -f frame-000150.bin ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.05
done
window=$(xdotool search --name "ZELK Racing" | head -1)
take() {
  sleep 1.5
  xwininfo -name "ZELK Racing" >"window-$1.txt" 2>&1
  import -window root "shot-$1.png"
}
if [ -n "$window" ] && [ -f frame-000150.bin ]; then
  case "$plan" in
    from-window)
      xdotool windowfocus --sync "$window"
      take window
      xdotool key F11
      take full
      xdotool key F11
      take back
      xdotool key --delay 0 space
      take race
      xdotool key Escape
      ;;
    from-full-screen)
      take opened-full
      xdotool windowfocus --sync "$window"
      xdotool key F11
      take opened-window
      ;;
  esac
fi
kill "$game" 2>/dev/null
wait "$game"
RUN

"$here/../scripts/xvfb-run.sh" -s "-screen 0 1280x1024x24" bash "$work/run.sh" "$work" "$zelk" from-window --scale 2 --record record
cp "$work"/shot-*.png "$shots"/ 2>/dev/null
[ -f "$work/frame-000150.bin" ] || fail "the game never reached frame 150"
for state in window full back race; do
  [ -f "$work/shot-$state.png" ] || fail "no screenshot of the $state state"
done

byte() { od -An -tu1 -j "$1" -N1 "$work/frame-000150.bin" | tr -d ' '; }
level() { local v; v=$(byte $((64000 + 3 * $1 + $2))); echo $(((v << 2) | (v >> 4))); }
geometry() { sed -n "s/^ *$2: *//p" "$work/window-$1.txt" | head -1; }
pixel() {
  convert "$work/shot-$1.png" -crop "1x1+$2+$3" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | tail -1
}
# Points of the title above its scroller, which does not move.
points="160,100 60,30 250,40 100,150 220,170 160,20 20,120 300,60"

# Prints how many of the points show the game's colours where the window's
# letterboxed picture has them.
matching() {
  local wx wy ww wh vw vh vx vy n=0 sx sy index want got
  wx=$(geometry "$1" 'Absolute upper-left X')
  wy=$(geometry "$1" 'Absolute upper-left Y')
  ww=$(geometry "$1" 'Width')
  wh=$(geometry "$1" 'Height')
  if [ $((ww * 3)) -ge $((wh * 4)) ]; then vh=$wh; vw=$(((wh * 4 + 1) / 3)); else vw=$ww; vh=$(((ww * 3 + 2) / 4)); fi
  vx=$((wx + (ww - vw) / 2))
  vy=$((wy + (wh - vh) / 2))
  for point in $points; do
    sx=${point%,*}
    sy=${point#*,}
    index=$(byte $((sy * 320 + sx)))
    want="$(level "$index" 0),$(level "$index" 1),$(level "$index" 2)"
    got=$(pixel "$1" $((vx + (2 * sx + 1) * vw / 640)) $((vy + (2 * sy + 1) * vh / 400)))
    [ "$got" = "$want" ] && n=$((n + 1))
  done
  echo "$n"
}

all=$(echo "$points" | wc -w)
size() { echo "$(geometry "$1" Width)x$(geometry "$1" Height)+$(geometry "$1" 'Absolute upper-left X')+$(geometry "$1" 'Absolute upper-left Y')"; }
[ "$(size window)" = "640x480+320+272" ] || fail "the window opened as $(size window), not 640x480 in the middle"
[ "$(matching window)" = "$all" ] || fail "the window does not show the title picture"
[ "$(size full)" = "1280x1024+0+0" ] || fail "after F11 the window is $(size full), not the whole screen"
[ "$(matching full)" = "$all" ] || fail "in full screen the picture does not fill the screen as it should"
[ "$(size back)" = "640x480+320+272" ] || fail "after F11 again the window is $(size back), not as it was"
[ "$(matching back)" = "$all" ] || fail "back in the window the picture does not fit it (oversized, cropped?)"
# The tap started a race: the title is gone and the track fades in.
[ "$(matching race)" -lt 3 ] || fail "a tap of Space left the title as it was"
grep -q ' down SPACE$' "$work/record" || fail "the tap's press never reached the game"

# Started in full screen (made so before it is shown): the picture fills
# the screen from the start, and F11 gives the window its own size in the
# middle.
rm -f "$work/frame-000150.bin"
"$here/../scripts/xvfb-run.sh" -s "-screen 0 1280x1024x24" bash "$work/run.sh" "$work" "$zelk" from-full-screen --defaults --fullscreen \
  --scale 2
cp "$work"/shot-opened-*.png "$shots"/ 2>/dev/null
[ -f "$work/frame-000150.bin" ] || fail "started in full screen, the game never reached frame 150"
for state in opened-full opened-window; do
  [ -f "$work/shot-$state.png" ] || fail "no screenshot of the $state state"
done
[ "$(size opened-full)" = "1280x1024+0+0" ] || fail "started in full screen the window is $(size opened-full)"
[ "$(matching opened-full)" = "$all" ] || fail "started in full screen the picture does not fill the screen"
[ "$(size opened-window)" = "640x480+320+272" ] ||
  fail "after F11 the window started in full screen is $(size opened-window), not 640x480 in the middle"
[ "$(matching opened-window)" = "$all" ] || fail "the window started in full screen shows the title wrongly after F11"

echo "window full-screen test passed: 640x480, full screen 1280x1024, 640x480 again; a tap starts the race;" \
  "started in full screen, F11 gives 640x480"
