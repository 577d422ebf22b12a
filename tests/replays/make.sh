#!/usr/bin/env bash
# Races the set of races that every build of the game plays alike, and
# keeps each one's replay and the results line its watching gives:
#   tests/replays/make.sh GAME DATA_DIR OUT_DIR [online]
# GAME is a headless game (a command line: "qemu-aarch64 -L ... zelk-headless"
# runs another CPU's build); DATA_DIR holds the game's data files. OUT_DIR
# gets NAME.zrp and NAME.results for each race:
#   t1-two, t2-two, t3-two      two players, nine laps, the autopilot in both cars
#   t1-rookie, t2-pro, t3-ace   one player against each rival, nine laps
#   t1-slides                   two players thrown about by their keys, skid marks on
#   t3-online (with "online")   an online race on this machine, the host's replay
set -euo pipefail
game=$1 data=$2 out=$3 online=${4:-}
read -r -a GAME <<<"$game"
# The races run in folders of their own: the paths given are made whole.
for i in "${!GAME[@]}"; do
  [ -e "${GAME[$i]}" ] && GAME[$i]=$(realpath "${GAME[$i]}")
done
data=$(realpath "$data")
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

machine() {
  local dir=$work/$1
  mkdir -p "$dir"
  for f in ZELKburn.bin gfx.bin bana1.lev bana2.lev bana3.lev; do cp "$data/$f" "$dir/"; done
  echo "$dir"
}

# Keeps the one replay a race left in DIR as NAME, with its watched results.
keep() {
  local dir=$1 name=$2 files
  files=("$dir"/replays/*.zrp)
  if [ ${#files[@]} -ne 1 ] || [ ! -f "${files[0]}" ]; then
    echo "make.sh: the race $name left ${#files[@]} replays" >&2
    exit 1
  fi
  cp "${files[0]}" "$out/$name.zrp"
  rm -f "$out/$name.results"
  (cd "$dir" && "${GAME[@]}" --headless --replay "$out/$name.zrp" --results "$out/$name.results")
}

race() {
  local name=$1
  shift
  local dir
  dir=$(machine "$name")
  (cd "$dir" && "${GAME[@]}" --headless --seed 7 --input start.in --frames 14000 --races 1 "$@" \
    </dev/null >/dev/null)
  keep "$dir" "$name"
}

start() { printf '100 down SPACE\n102 up SPACE\n'; }

for t in 1 2 3; do
  dir=$(machine "t$t-two")
  start >"$dir/start.in"
  race "t$t-two" --autopilot --players 2 --laps 9 --track "$t"
done
levels=(rookie pro ace)
for t in 1 2 3; do
  level=${levels[$((t - 1))]}
  dir=$(machine "t$t-$level")
  start >"$dir/start.in"
  race "t$t-$level" --autopilot --players 1 --rival "$level" --laps 9 --track "$t"
done

# Both cars on full power, turning circles on the road from lock to lock
# (the body far from the way of travel) and braked now and then, for a
# minute and a half of racing, then given up with Esc.
dir=$(machine t1-slides)
{
  start
  echo "500 down A"
  echo "500 down CTRL"
  i=0
  for f in $(seq 520 260 9300); do
    one=$([ $((i % 2)) -eq 0 ] && echo F || echo S)
    two=$([ $((i % 3)) -eq 0 ] && echo LEFT || echo RIGHT)
    hold=$((120 + (i * 37) % 120))
    echo "$f down $one"
    echo "$((f + hold)) up $one"
    echo "$((f + 7)) down $two"
    echo "$((f + 7 + hold)) up $two"
    if [ $((i % 4)) -eq 3 ]; then
      echo "$((f + 60)) down Z"
      echo "$((f + 80)) up Z"
    fi
    i=$((i + 1))
  done
  echo "9600 down ESC"
  echo "9602 up ESC"
} | sort -n -s -k1,1 >"$dir/start.in"
race t1-slides --players 2 --laps 3 --track 1 --lakris on

if [ "$online" = online ]; then
  host=$(machine t3-online-host)
  join=$(machine t3-online-join)
  keys() {
    for f in $(seq 50 50 20000); do
      printf '%d down SPACE\n%d up SPACE\n%d text %s\n%d down ENTER\n%d up ENTER\n' \
        $f $((f + 2)) $((f + 20)) "$1" $((f + 22)) $((f + 24))
    done
  }
  keys HOST >"$host/keys.txt"
  keys JOIN >"$join/keys.txt"
  (cd "$host" && exec "${GAME[@]}" --headless --autopilot --input keys.txt --host 127.0.0.1:0 --races 1 \
    --track 3 --laps 3 --frames 60000 </dev/null >/dev/null 2>host.err) &
  hostPid=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*waiting for a player on port \([0-9]*\).*/\1/p' "$host/host.err" 2>/dev/null | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "make.sh: the online host never listened" >&2; cat "$host/host.err" >&2; exit 1; }
  (cd "$join" && "${GAME[@]}" --headless --autopilot --input keys.txt --join "127.0.0.1:$port" --races 1 \
    --frames 60000 </dev/null >/dev/null 2>join.err)
  wait "$hostPid"
  keep "$host" t3-online
fi
