#!/usr/bin/env bash
# Benchmark figures of the window backend and of the headless machine, with
# the machine they were taken on. They are figures, not tests: nothing here
# fails on the clock.
#
#   bench/window_bench.sh [BUILD_DIR]      (default: build)
#
# - CPU time of the window on the title screen and in a race, at 640x400 and
#   in full screen at 3840x2160, as a share of one core, over 20 s under Xvfb
#   (in a session of its own, as a desktop's X server: see window_run; the
#   window's pixels shared with the X server, dummy audio driver),
#   beside DOSBox's idle at its prompt in the same run; goals: the title at
#   most 0.15 x DOSBox's, a race at most 2 % of a core; and beside them the
#   floor, a bare X client that sends a strip each display frame
# - frame intervals against the display's 14.268 ms, between the pictures
#   handed over to the X server (its reply waited for): mean and 99th
#   percentile (goal: p99 within 0.5 ms), with the same between the presents
#   begun and the present's own p99; how the frame thread was scheduled (the
#   game asks for the real-time policy: granted to root, refused to an
#   unprivileged user, whose 640x400 runs are measured too); and the pacer's
#   own wake-ups under each way of asking the scheduler (bench/wake_probe)
# - time from the launch to the first frame in the window; goal < 150 ms (and
#   to its first picture that is not black: the black before it is the
#   window's own background), with the processor time and the waits (the
#   times the game gave up the processor) it took
# each quiet and with a busy loop on every core (started here)
# - audio latency from a pitch change to its output (the measured wait for the
#   audio thread to pick a change up, plus one device buffer); goal < 30 ms
# - headless frames a second on the title loop; goal >= 50,000
#
# The data files come from BUILD_DIR or ZELK_DATA_DIR. ZELK_BENCH_SECONDS
# (default 20) and ZELK_BENCH_HEADLESS_FRAMES (default 300000) change the
# lengths of the runs; ZELK_BENCH_LOAD_SESSION (below) where the load runs;
# ZELK_BENCH_X_REALTIME=1 puts the X server at the real-time policy too (as
# a desktop's compositor can have it), where this user may.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

build="${1:-build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${1:-build}" >&2; exit 2; }
data="${ZELK_DATA_DIR:-$build}"
seconds="${ZELK_BENCH_SECONDS:-20}"
headless_frames="${ZELK_BENCH_HEADLESS_FRAMES:-300000}"

for file in ZELKburn.bin gfx.bin; do
  [ -f "$data/$file" ] || { echo "$data/$file is missing: build the game's data files first" >&2; exit 2; }
done
work="$(mktemp -d)"
cp "$data"/ZELKburn.bin "$data"/gfx.bin "$work"/
cp "$data"/bana*.lev "$work"/ 2>/dev/null || true

calc() { awk "BEGIN { printf \"$1\", $2 }"; }
field() { sed -n "s/^$1 //p" "$2" | head -1; }

echo "ZELK Racing benchmark"
echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(uname -sr)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); run as $(id -un), nice $(nice)"

# A load generator: a busy loop on every core, at the normal priority, as a
# build or a video call next to the game would be: in a session of its own,
# as a build in another terminal is (the scheduler shares the processors
# between sessions first, then between the threads of each);
# ZELK_BENCH_LOAD_SESSION=game puts it in the game's session, as a build
# started in the background of the game's own terminal.
load_pids=()
start_load() {
  local own=setsid
  [ "${ZELK_BENCH_LOAD_SESSION:-own}" = game ] && own=""
  for _ in $(seq "$(nproc)"); do
    $own bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
}
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${load_pids[@]}" 2>/dev/null
  load_pids=()
}
trap 'stop_load; rm -rf "$work"' EXIT

# Every X server of the bench runs in a session of its own, as a desktop's
# does (scripts/xvfb-run.sh --own-session). In the game's session, as
# xvfb-run and the tests start it, it ran on the game's turns of the
# processors: with a busy loop on every core it answered the start-up's
# round trips about twice as soon (a first frame after 64 ms in place of
# 128, medians of twelve alternated launches), a kinder machine than any
# player's.
#
# One window run under Xvfb: CPU counted from second 3 (after start-up and
# the fade-in) for $seconds seconds; the game ends by itself after that.
#   window_run NAME SCREEN ARGS...
# The window draws into an image it shares with the X server (MIT-SHM, sent
# without waiting for the server's reply; platform/sdl/x11_present.h), the
# picture scaled by the game's own scaler, so no SDL renderer is in the path
# and SDL_RENDER_DRIVER changes nothing.
window_run() {
  local name=$1 screen=$2
  shift 2
  local frames=$(( (seconds + 5) * 70 ))
  rm -f "$work/frames.log" "$work/status" "$work/cpu" "$work/x-policy"
  cat >"$work/window.sh" <<RUN
cd "$work"
x_policy=normal
if [ -n "${ZELK_BENCH_X_REALTIME:-}" ] && chrt -r -p 1 "\$(pgrep -P "\$PPID" -x Xvfb)" >/dev/null 2>&1; then
  x_policy=real-time
fi
echo "\$x_policy" >x-policy
launch=\$(date +%s%N)
ZELK_FRAME_LOG="$work/frames.log" SDL_AUDIODRIVER=dummy HOME="\${BENCH_HOME:-\$HOME}" \
  "$build/zelk" --no-pause --defaults --frames $frames $* >game.log 2>&1 &
game=\$!
echo "\$launch" >launch
sleep 3
ticks() { awk '{ print \$14 + \$15 }' /proc/\$game/stat; }
c0=\$(ticks); t0=\$(date +%s%N)
sleep $seconds
c1=\$(ticks); t1=\$(date +%s%N)
echo "\$c0 \$c1 \$t0 \$t1 \$(getconf CLK_TCK)" >cpu
wait \$game
echo \$? >status
RUN
  $as_user "$here/../scripts/xvfb-run.sh" --own-session -s "-screen 0 ${screen}x24" bash "$work/window.sh"
  if [ "$(cat "$work/status" 2>/dev/null)" = 0 ] && [ -f "$work/frames.log" ]; then
    read -r c0 c1 t0 t1 hz <"$work/cpu"
    local log="$work/frames.log" nominal mean first
    nominal=$(field frame_nominal_ms "$log")
    mean=$(field interval_mean_ms "$log")
    first=$(field first_present_realtime_ns "$log")
    echo "$name: $(calc '%.2f' "100 * ($c1 - $c0) / $hz / (($t1 - $t0) / 1e9)") % of one core;" \
      "frame interval mean $mean ms against $nominal ms, 99th percentile $(field interval_p99_off_ms "$log") ms off," \
      "worst $(field interval_max_off_ms "$log") ms off (presents begun: p99 $(field begun_interval_p99_off_ms "$log") ms" \
      "off; a present p99 $(field present_p99_ms "$log") ms; frames the X server had not read by the next:" \
      "$(field server_waits "$log"); $(field scheduling "$log") scheduling, the X server's" \
      "$(cat "$work/x-policy")); first frame $(calc '%.1f' "($first - $(cat "$work/launch")) / 1e6") ms" \
      "after the launch (SDL's video up after $(calc '%.1f' "($(field video_ready_realtime_ns "$log") - $(cat "$work/launch")) / 1e6") ms," \
      "window open after $(calc '%.1f' "($(field window_open_realtime_ns "$log") - $(cat "$work/launch")) / 1e6") ms;" \
      "to the first frame $(field first_present_cpu_ms "$log") ms of processor time and" \
      "$(field first_present_waits "$log") waits for the X server, files and children;" \
      "its first picture that is not black drawn after $(calc '%.1f' "($(field first_drawn_realtime_ns "$log") - $(cat "$work/launch")) / 1e6") ms)"
  else
    echo "$name: window run FAILED (status $(cat "$work/status" 2>/dev/null)):"
    sed 's/^/  /' "$work/game.log" | tail -5
  fi
}

# The share of a core another program takes under its own X server of
# SCREEN's size, counted from second 3 for $seconds seconds (then it is
# ended); its output goes to LOG, and the last lines of it are shown if it
# ended before it could be measured.
#   cpu_run NAME SCREEN LOG COMMAND...
cpu_run() {
  local name=$1 screen=$2 log=$3
  shift 3
  cat >"$work/cpu-run.sh" <<RUN
cd "$work"
SDL_AUDIODRIVER=dummy HOME="$work" $* >"$log" 2>&1 &
program=\$!
sleep 3
ticks() { awk '{ print \$14 + \$15 }' /proc/\$program/stat 2>/dev/null; }
c0=\$(ticks); t0=\$(date +%s%N)
sleep $seconds
c1=\$(ticks); t1=\$(date +%s%N)
[ -n "\$c0" ] && [ -n "\$c1" ] && echo "\$c0 \$c1 \$t0 \$t1 \$(getconf CLK_TCK)" >cpu-run
kill \$program 2>/dev/null; wait \$program 2>/dev/null
RUN
  rm -f "$work/cpu-run"
  "$here/../scripts/xvfb-run.sh" --own-session -s "-screen 0 ${screen}x24" bash "$work/cpu-run.sh"
  local c0="" c1="" t0="" t1="" hz=""
  [ -s "$work/cpu-run" ] && read -r c0 c1 t0 t1 hz <"$work/cpu-run"
  if [ -z "$c0" ] || [ -z "$c1" ]; then
    # It ended (or never started) before its CPU time could be read.
    echo "$name: run FAILED:"
    sed 's/^/  /' "$log" | tail -3
    return
  fi
  echo "$name: $(calc '%.2f' "100 * ($c1 - $c0) / $hz / (($t1 - $t0) / 1e9)") % of one core"
}

# DOSBox beside it, idle at its prompt in a window of the same size, for
# the share of a core an emulated PC of the period costs on this machine.
dosbox_run() {
  local name=$1 screen=$2
  shift 2
  command -v dosbox >/dev/null || { echo "$name: no dosbox installed (scripts/install-deps.sh bench)"; return; }
  cpu_run "$name" "$screen" "$work/dosbox.log" dosbox "$@"
}

# The floor beside them: a bare X client that only sleeps to each display
# frame, reads what the server sent and sends a strip of 16 rows, as the
# title's scroller changes (bench/present_floor.cpp): what showing a change
# every frame costs on this machine before any work of the game's own.
floor_run() {
  [ -x "$build/bench/present_floor" ] || return 0
  cpu_run "$1" "$2" "$work/floor.log" "$build/bench/present_floor" $(( seconds + 4 ))
}

# An unprivileged user (nobody, no capabilities, no real-time priority
# limit) for the runs that show what the game gets where the real-time
# policy is refused; empty where this user is one already, or cannot be one.
as_user=""
unprivileged=""
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  unprivileged="setpriv --reuid=65534 --regid=65534 --clear-groups prlimit --rtprio=0 --"
  chmod 777 "$work"
  mkdir -m 777 "$work/home"
fi

# The pacer's wake-ups alone, under each way of asking the scheduler (the
# window's figures above are the game's own way); as this user, and as an
# unprivileged one where this is a privileged one.
wake_probe() {
  [ -x "$build/bench/wake_probe" ] || return 0
  local probe_seconds=$(( seconds / 2 > 2 ? seconds / 2 : 2 ))
  "$build/bench/wake_probe" "$probe_seconds" | sed 's/^/wake-ups: /'
  if [ -n "$unprivileged" ]; then
    $unprivileged "$build/bench/wake_probe" "$probe_seconds" |
      sed -n 's/^\(the game.s pacer.*\)/wake-ups, as an unprivileged user: \1/p'
  fi
}

if [ -x "$build/zelk" ] && command -v Xvfb >/dev/null; then
  # The hiscore tables made first, as they are at every start but a
  # player's very first (which also writes them to the disk).
  (cd "$work" && "$build/zelk-headless" --headless --no-demo --frames 1 >/dev/null 2>&1)
  # A race: Space starts it, the autopilot drives.
  printf '100 down SPACE\n104 up SPACE\n' >"$work/race-keys"
  for load in quiet loaded; do
    echo "-- $load$([ "$load" = loaded ] && echo ", a busy loop on each of the $(nproc) cores, in" \
      "$([ "${ZELK_BENCH_LOAD_SESSION:-own}" = game ] && echo "the game's session" || echo "a session of its own")")"
    [ "$load" = loaded ] && start_load
    dosbox_run "DOSBox 640x400, idle at its prompt" 1280x1024
    window_run "window 640x400, title screen" 1280x1024 --scale 2 --square-pixels --no-demo
    floor_run "the floor: a bare X client sending 640x16 pixels a display frame" 1280x1024
    window_run "window 640x400, a race" 1280x1024 --scale 2 --square-pixels --input race-keys --autopilot
    dosbox_run "DOSBox full screen 3840x2160, idle" 3840x2160 -fullscreen
    window_run "window full screen 3840x2160, title screen" 3840x2160 --fullscreen --no-demo
    window_run "window full screen 3840x2160, a race" 3840x2160 --fullscreen --input race-keys --autopilot
    if [ -n "$unprivileged" ]; then
      chmod -R a+rwX "$work"
      as_user="$unprivileged env BENCH_HOME=$work/home"
      window_run "window 640x400, title screen, as an unprivileged user" 1280x1024 --scale 2 --square-pixels --no-demo
      window_run "window 640x400, a race, as an unprivileged user" 1280x1024 --scale 2 --square-pixels \
        --input race-keys --autopilot
      as_user=""
    fi
    wake_probe
    [ "$load" = loaded ] && stop_load
  done

  # Sound: the keypad's minus and plus on the title screen give the beep of
  # the sound toggle, ten times; every beep is two pitch changes.
  {
    for k in $(seq 0 9); do
      f=$((100 + k * 40))
      echo "$f down KP_MINUS"; echo "$((f + 4)) up KP_MINUS"
      echo "$((f + 20)) down KP_PLUS"; echo "$((f + 24)) up KP_PLUS"
    done
  } >"$work/beeps"
  cat >"$work/audio.sh" <<RUN
cd "$work"
ZELK_FRAME_LOG="$work/audio.log" SDL_AUDIODRIVER=dummy "$build/zelk" --no-pause --input beeps --frames 560 \
  >audio-game.log 2>&1
RUN
  "$here/../scripts/xvfb-run.sh" --own-session -s "-screen 0 1280x1024x24" bash "$work/audio.sh"
  log="$work/audio.log"
  if [ -f "$log" ] && [ "$(field audio_buffer_samples "$log")" != 0 ] && [ "$(field audio_changes "$log")" != 0 ]; then
    buffer_ms=$(calc '%.2f' "1000 * $(field audio_buffer_samples "$log") / $(field audio_rate "$log")")
    mean=$(field audio_pickup_mean_ms "$log")
    worst=$(field audio_pickup_max_ms "$log")
    echo "audio latency: $(calc '%.1f' "$mean + $buffer_ms") ms on average, $(calc '%.1f' "$worst + $buffer_ms") ms" \
      "at worst (pick-up by the audio thread $mean ms mean, $worst ms worst, over" \
      "$(field audio_changes "$log") changes; then one buffer of $(field audio_buffer_samples "$log") samples," \
      "$buffer_ms ms; a sound server adds its own; goal < 30 ms)"
  else
    echo "audio latency: not measured (no audio device, or no pitch change heard)"
  fi
else
  echo "window figures skipped: no $build/zelk or no Xvfb"
fi

if [ -x "$build/zelk-headless" ]; then
  start=$(date +%s%N)
  (cd "$work" && "$build/zelk-headless" --headless --no-demo --frames "$headless_frames" >/dev/null 2>&1)
  status=$?
  end=$(date +%s%N)
  if [ "$status" = 0 ]; then
    echo "headless title loop: $(calc '%.0f' "$headless_frames / (($end - $start) / 1e9)") frames a second" \
      "($headless_frames frames in $(calc '%.2f' "($end - $start) / 1e9") s; goal >= 50,000)"
  else
    echo "headless run FAILED with status $status"
  fi
fi
