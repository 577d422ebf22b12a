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

# What a state of the window is, from xwininfo's lines and a screenshot, for
# the run (which waits for each state) and the checks after it alike.
cat >"$work/states.sh" <<'STATES'
# Points of the title above its scroller, which does not move.
points="160,100 60,30 250,40 100,150 220,170 160,20 20,120 300,60"
all=$(echo "$points" | wc -w)
# The game's frame 150: its 64,000 screen bytes, then its 6-bit palette.
frame=()
read_frame() { read -r -d '' -a frame < <(od -An -tu1 -v "$1"); }
# A palette index as the window shows it: "R,G,B" of 8 bits.
colour() {
  local c v out=""
  for c in 0 1 2; do
    v=${frame[64000 + 3 * $1 + c]}
    out+="$(((v << 2) | (v >> 4))),"
  done
  echo "${out%,}"
}
geometry() { sed -n "s/^ *$2: *//p" "$1/window-$3.txt" | head -1; }
size() {
  echo "$(geometry "$1" Width "$2")x$(geometry "$1" Height "$2")+$(geometry "$1" 'Absolute upper-left X' "$2")+$(geometry "$1" 'Absolute upper-left Y' "$2")"
}
# How many of the points show the game's colours where the window's
# letterboxed picture has them, and how many are not black (one look at the
# screenshot for them all).
look() {
  local wx wy ww wh vw vh vx vy n=0 lit=0 point sx sy format="" want=() got
  wx=$(geometry "$1" 'Absolute upper-left X' "$2")
  wy=$(geometry "$1" 'Absolute upper-left Y' "$2")
  ww=$(geometry "$1" Width "$2")
  wh=$(geometry "$1" Height "$2")
  [ -n "$ww" ] && [ -n "$wh" ] && [ -f "$1/shot-$2.png" ] || { echo 0 0; return; }
  if [ $((ww * 3)) -ge $((wh * 4)) ]; then vh=$wh; vw=$(((wh * 4 + 1) / 3)); else vw=$ww; vh=$(((ww * 3 + 2) / 4)); fi
  vx=$((wx + (ww - vw) / 2))
  vy=$((wy + (wh - vh) / 2))
  for point in $points; do
    sx=${point%,*}
    sy=${point#*,}
    want+=("$(colour "${frame[sy * 320 + sx]}")")
    local at="p{$((vx + (2 * sx + 1) * vw / 640)),$((vy + (2 * sy + 1) * vh / 400))}"
    format+="%[fx:round(255*$at.r)],%[fx:round(255*$at.g)],%[fx:round(255*$at.b)] "
  done
  read -r -a got < <(convert "$1/shot-$2.png" -format "$format" info: 2>/dev/null)
  for i in "${!want[@]}"; do
    [ "${got[i]:-}" = "${want[i]}" ] && n=$((n + 1))
    [ "${got[i]:-0,0,0}" != 0,0,0 ] && lit=$((lit + 1))
  done
  echo "$n $lit"
}
matching() { look "$@" | cut -d' ' -f1; }
STATES

# The game saves its title at frame 150; the states are taken after that.
#   run.sh WORK ZELK PLAN OPTIONS...: PLAN names the states taken and the
#   keys pressed between them.
cat >"$work/run.sh" <<'RUN'
cd "$1" || exit 9
zelk=$2
plan=$3
shift 3
. ./states.sh
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy timeout 300 "$zelk" "$@" --dump-frames 150 >game.log 2>&1 &
game=$!
until [ -f frame-000150.bin ] || ! kill -0 "$game" 2>/dev/null; do sleep 0.05; done
window=$(xdotool search --name "ZELK Racing" | head -1)
# take STATE SIZE PICTURE: waits (60 s at most) until the window has the
# size and place SIZE and shows the title (PICTURE "title") or another
# picture than the title, not black ("other"); the last look stays for the
# checks, which say what was wrong.
take() {
  local until=$((SECONDS + 60)) shown lit
  while :; do
    xwininfo -name "ZELK Racing" >"window-$1.txt" 2>&1
    if [ "$(size . "$1")" = "$2" ]; then
      import -window root "shot-$1.png"
      read -r shown lit < <(look . "$1")
      if [ "$3" = title ]; then [ "$shown" = "$all" ] && return; else [ "$shown" -lt 3 ] && [ "$lit" -ge 3 ] && return; fi
    fi
    if [ "$SECONDS" -ge "$until" ]; then
      import -window root "shot-$1.png"
      return
    fi
    sleep 0.1
  done
}
window_size=640x480+320+272
full_size=1280x1024+0+0
if [ -n "$window" ] && [ -f frame-000150.bin ]; then
  read_frame frame-000150.bin
  case "$plan" in
    from-window)
      xdotool windowfocus --sync "$window"
      take window $window_size title
      xdotool key F11
      take full $full_size title
      xdotool key F11
      take back $window_size title
      xdotool key --delay 0 space
      take race $window_size other
      xdotool key Escape
      ;;
    from-full-screen)
      take opened-full $full_size title
      xdotool windowfocus --sync "$window"
      xdotool key F11
      take opened-window $window_size title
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

. "$work/states.sh"
read_frame "$work/frame-000150.bin"
[ "$(size "$work" window)" = "640x480+320+272" ] || fail "the window opened as $(size "$work" window), not 640x480 in the middle"
[ "$(matching "$work" window)" = "$all" ] || fail "the window does not show the title picture"
[ "$(size "$work" full)" = "1280x1024+0+0" ] || fail "after F11 the window is $(size "$work" full), not the whole screen"
[ "$(matching "$work" full)" = "$all" ] || fail "in full screen the picture does not fill the screen as it should"
[ "$(size "$work" back)" = "640x480+320+272" ] || fail "after F11 again the window is $(size "$work" back), not as it was"
[ "$(matching "$work" back)" = "$all" ] || fail "back in the window the picture does not fit it (oversized, cropped?)"
# The tap started a race: the title is gone and the track fades in.
read -r shown lit < <(look "$work" race)
[ "$shown" -lt 3 ] || fail "a tap of Space left the title as it was"
[ "$lit" -ge 3 ] || fail "after a tap of Space the window stays black: no track faded in"
grep -q ' down SPACE$' "$work/record" || fail "the tap's press never reached the game"

# Started in full screen (made so before it is shown): the picture fills
# the screen from the start, and F11 gives the window its own size in the
# middle.
rm -f "$work/frame-000150.bin"
"$here/../scripts/xvfb-run.sh" -s "-screen 0 1280x1024x24" bash "$work/run.sh" "$work" "$zelk" from-full-screen --defaults --fullscreen \
  --scale 2
cp "$work"/shot-opened-*.png "$shots"/ 2>/dev/null
[ -f "$work/frame-000150.bin" ] || fail "started in full screen, the game never reached frame 150"
read_frame "$work/frame-000150.bin"
for state in opened-full opened-window; do
  [ -f "$work/shot-$state.png" ] || fail "no screenshot of the $state state"
done
[ "$(size "$work" opened-full)" = "1280x1024+0+0" ] || fail "started in full screen the window is $(size "$work" opened-full)"
[ "$(matching "$work" opened-full)" = "$all" ] || fail "started in full screen the picture does not fill the screen"
[ "$(size "$work" opened-window)" = "640x480+320+272" ] ||
  fail "after F11 the window started in full screen is $(size "$work" opened-window), not 640x480 in the middle"
[ "$(matching "$work" opened-window)" = "$all" ] || fail "the window started in full screen shows the title wrongly after F11"

echo "window full-screen test passed: 640x480, full screen 1280x1024, 640x480 again; a tap starts the race;" \
  "started in full screen, F11 gives 640x480"
