#!/usr/bin/env bash
# Benchmark figures of the window backend and of the headless machine, with
# the machine they were taken on. They are figures, not tests: nothing here
# fails on the clock.
#
#   bench/window_bench.sh [BUILD_DIR]      (default: build)
#
# - CPU time of the window on the title screen, as a share of one core, over
#   20 s under Xvfb (SDL's software renderer, dummy audio driver); goal <= 3 %
# - frame intervals against the display's 14.268 ms: mean and 99th percentile
# - time from the launch to the first frame in the window; goal < 150 ms
# - audio latency from a pitch change to its output (the measured wait for the
#   audio thread to pick a change up, plus one device buffer); goal < 30 ms
# - headless frames a second on the title loop; goal >= 50,000
#
# The data files come from BUILD_DIR or ZELK_DATA_DIR. ZELK_BENCH_SECONDS
# (default 20) and ZELK_BENCH_HEADLESS_FRAMES (default 300000) change the
# lengths of the runs.
set -uo pipefail

build="${1:-build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${1:-build}" >&2; exit 2; }
data="${ZELK_DATA_DIR:-$build}"
seconds="${ZELK_BENCH_SECONDS:-20}"
headless_frames="${ZELK_BENCH_HEADLESS_FRAMES:-300000}"

for file in ZELKburn.bin gfx.bin; do
  [ -f "$data/$file" ] || { echo "$data/$file is missing: build the game's data files first" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$data"/ZELKburn.bin "$data"/gfx.bin "$work"/
cp "$data"/bana*.lev "$work"/ 2>/dev/null || true

calc() { awk "BEGIN { printf \"$1\", $2 }"; }
field() { sed -n "s/^$1 //p" "$2" | head -1; }

echo "ZELK Racing benchmark"
echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(uname -sr)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ -x "$build/zelk" ] && command -v xvfb-run >/dev/null; then
  # The title screen: CPU counted from second 3 (after start-up and the
  # fade-in) for $seconds seconds; the game ends by itself after that.
  frames=$(( (seconds + 5) * 70 ))
  cat >"$work/window.sh" <<RUN
cd "$work"
launch=\$(date +%s%N)
ZELK_FRAME_LOG="$work/frames.log" SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
  "$build/zelk" --no-pause --frames $frames >game.log 2>&1 &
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
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/window.sh"
  if [ "$(cat "$work/status" 2>/dev/null)" = 0 ] && [ -f "$work/frames.log" ]; then
    read -r c0 c1 t0 t1 hz <"$work/cpu"
    log="$work/frames.log"
    echo "window, title screen: $(calc '%.2f' "100 * ($c1 - $c0) / $hz / (($t1 - $t0) / 1e9)") % of one core" \
      "($(calc '%.2f' "($c1 - $c0) / $hz") s of CPU in $(calc '%.1f' "($t1 - $t0) / 1e9") s; goal <= 3 %)"
    echo "window CPU per frame: $(calc '%.3f' "1000 * ($c1 - $c0) / $hz / (($t1 - $t0) / 1e9 * 70.086)") ms"
    nominal=$(field frame_nominal_ms "$log")
    mean=$(field interval_mean_ms "$log")
    echo "frame interval: mean $mean ms against $nominal ms" \
      "(off by $(calc '%.4f' "100 * ($mean - $nominal) / $nominal") %; goal within 0.05 %)," \
      "99th percentile $(field interval_p99_off_ms "$log") ms off, worst $(field interval_max_off_ms "$log") ms off" \
      "(goal: p99 within 0.5 ms; $(field presents "$log") frames)"
    first=$(field first_present_realtime_ns "$log")
    echo "launch to the first frame in the window: $(calc '%.1f' "($first - $(cat "$work/launch")) / 1e6") ms" \
      "(window open after $(calc '%.1f' "($(field window_open_realtime_ns "$log") - $(cat "$work/launch")) / 1e6") ms;" \
      "goal < 150 ms)"
  else
    echo "window run FAILED (status $(cat "$work/status" 2>/dev/null)):"
    sed 's/^/  /' "$work/game.log" | tail -5
  fi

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
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/audio.sh"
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
  echo "window figures skipped: no $build/zelk or no xvfb-run"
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
