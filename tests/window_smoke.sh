#!/usr/bin/env bash
# The real window under Xvfb: the game opens its window titled "ZELK Racing",
# of the class its menu entry names and with the game's icon, the title
# picture comes up on the X screen, Esc (from an input file) fades it out and
# the program ends with exit status 0.
#
#   tests/window_smoke.sh [BUILD_DIR]      (default: build)
#
# The data files (ZELKburn.bin, gfx.bin, bana1..3.lev) come from BUILD_DIR,
# or from ZELK_DATA_DIR when that is set. Skips (status 0) only when the
# window build of the game is missing.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

build="${1:-build}"
zelk="$build/zelk"
if [ ! -x "$zelk" ]; then
  echo "window smoke test skipped: $zelk is not built (a build without SDL2?)"
  exit 0
fi
zelk="$(cd "$(dirname "$zelk")" && pwd)/zelk"
data="${ZELK_DATA_DIR:-$build}"

fail() {
  [ -f "${work:-}/game.log" ] && sed 's/^/  game: /' "$work/game.log" | tail -20 >&2
  echo "window smoke test FAILED: $*" >&2
  exit 1
}

for tool in Xvfb xauth mcookie xwininfo xprop import convert od; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: xvfb x11-utils imagemagick)"
done
for file in ZELKburn.bin gfx.bin; do
  [ -f "$data/$file" ] || fail "$data/$file is missing: the game's data files are not built"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$data"/ZELKburn.bin "$data"/gfx.bin "$work"/
cp "$data"/bana*.lev "$data"/icon.png "$work"/ 2>/dev/null || true

# The fade-in ends by frame 70 or so; at frame 300 the game saves its screen
# (the cue to take the screenshot); Esc at frame 500 leaves the title.
cat >"$work/input" <<'INPUT'
500 down ESC
505 up ESC
INPUT

cat >"$work/run.sh" <<'RUN'
cd "$1" || exit 9
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy timeout 60 "$2" --input input --dump-frames 300 \
  >game.log 2>&1 &
game=$!
for _ in $(seq 1 300); do
  [ -f frame-000300.png ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.05
done
if [ -f frame-000300.png ]; then
  xwininfo -name "ZELK Racing" >window.txt 2>&1
  id=$(sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' window.txt)
  xprop -id "$id" WM_CLASS _NET_WM_ICON >props.txt 2>&1
  import -window root shot.png
fi
wait "$game"
echo $? >status
RUN

"$here/../scripts/xvfb-run.sh" -s "-screen 0 1280x1024x24" bash "$work/run.sh" "$work" "$zelk"
status="$(cat "$work/status" 2>/dev/null || echo none)"

[ -f "$work/frame-000300.png" ] || fail "the game never reached frame 300 (exit status $status)"
grep -q 'Map State: IsViewable' "$work/window.txt" || fail "no window titled \"ZELK Racing\" on the screen"
[ -f "$work/shot.png" ] || fail "no screenshot"
# The class the menu entry's StartupWMClass names, and an icon of 64x64.
class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../packaging/org.zelkracing.ZelkRacing.desktop")
grep -qF "WM_CLASS(STRING) = \"$class\", \"$class\"" "$work/props.txt" ||
  fail "the window's class is not $class: $(grep WM_CLASS "$work/props.txt")"
grep -qE '_NET_WM_ICON\(CARDINAL\) =[[:space:]]+Icon \(64 x 64\)' "$work/props.txt" ||
  fail "the window has no 64x64 icon: $(head -c 200 "$work/props.txt")"

# Points of the screen, each compared with the window's pixel that shows it,
# in the colours of the frame the game saved; one at least is not black.
geometry() { sed -n "s/^ *$1: *//p" "$work/window.txt" | head -1; }
wx=$(geometry 'Absolute upper-left X')
wy=$(geometry 'Absolute upper-left Y')
ww=$(geometry 'Width')
wh=$(geometry 'Height')
# The picture's place in the window: 4:3, centred.
if [ $((ww * 3)) -ge $((wh * 4)) ]; then vh=$wh; vw=$(((wh * 4 + 1) / 3)); else vw=$ww; vh=$(((ww * 3 + 2) / 4)); fi
vx=$((wx + (ww - vw) / 2))
vy=$((wy + (wh - vh) / 2))
byte() { od -An -tu1 -j "$1" -N1 "$work/frame-000300.bin" | tr -d ' '; }
level() { local v; v=$(byte $((64000 + 3 * $1 + $2))); echo $(((v << 2) | (v >> 4))); }
lit=0
for point in 160,100 60,30 250,40 100,150 220,170 160,20 300,190; do
  sx=${point%,*}
  sy=${point#*,}
  index=$(byte $((sy * 320 + sx)))
  want="$(level "$index" 0),$(level "$index" 1),$(level "$index" 2)"
  [ "$want" != "0,0,0" ] && lit=1
  px=$((vx + (2 * sx + 1) * vw / 640))
  py=$((vy + (2 * sy + 1) * vh / 400))
  got="$(convert "$work/shot.png" -crop "1x1+$px+$py" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | tail -1)"
  [ "$got" = "$want" ] || fail "screen pixel ($sx, $sy): the window shows $got at ($px, $py), the game has $want"
done
[ "$lit" = 1 ] || fail "the game's screen is black at frame 300: no title picture"

[ "$status" = 0 ] || fail "the game ended with status $status"
echo "window smoke test passed: a ${ww}x${wh} window showing the title, exit status 0"
