#!/usr/bin/env bash
# Two headless games race a three-lap race through the lossy relay (10 % of
# the datagrams lost, 40 +- 20 ms late, some twice), each driven by the
# autopilot, and each says what the race cost it: rollbacks a second, the
# longest one, and the bandwidth each way (UDP payload; with the IP and UDP
# headers of 28 bytes a datagram beside it).
#   bench/online_bench.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: bench/online_bench.sh BUILD_DIR}")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for side in host join; do
  mkdir -p "$work/$side"
  cp "$build"/{ZELKburn.bin,gfx.bin,bana1.lev,bana2.lev,bana3.lev} "$work/$side/"
  # Space now and then starts the race (the host's) and leaves the results.
  for ((f = 50; f < 20000; f += 50)); do
    printf '%d down SPACE\n%d up SPACE\n%d down ENTER\n%d up ENTER\n' $f $((f + 2)) $((f + 20)) $((f + 22))
  done >"$work/$side/keys.txt"
done
game="$build/zelk-headless"
(cd "$work/host" && exec "$game" --headless --host 127.0.0.1:0 --autopilot --input keys.txt --races 1 \
  >out.txt 2>err.txt) &
host=$!
pids+=($host)
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*waiting for a player on port \([0-9]*\).*/\1/p' "$work/host/err.txt" 2>/dev/null | head -1)
  [ -n "$port" ] && break
  sleep 0.05
done
"$build/zelk-relay" --to "127.0.0.1:$port" --seed 5 >"$work/relay.txt" 2>"$work/relay_err.txt" &
relay=$!
pids+=($relay)
relay_port=""
for _ in $(seq 100); do
  relay_port=$(sed -n 's/relay listening on port \([0-9]*\)/\1/p' "$work/relay.txt" | head -1)
  [ -n "$relay_port" ] && break
  sleep 0.05
done
(cd "$work/join" && exec "$game" --headless --join "127.0.0.1:$relay_port" --autopilot --input keys.txt \
  --races 1 >out.txt 2>err.txt) &
joiner=$!
pids+=($joiner)
wait "$host" "$joiner" || true
kill -INT "$relay" 2>/dev/null || true
wait "$relay" 2>/dev/null || true
for side in host join; do
  line=$(grep 'online race:' "$work/$side/err.txt" || echo "online race: no figures (see the game's output)")
  state=$(sed -n 's/.*over at frame \([0-9]*\), state \([0-9a-f]*\).*/frame \1, state \2/p' "$work/$side/err.txt")
  echo "$side: ${line#zelk: }"
  echo "$side: the race ended at ${state:-?}"
  echo "$line" | sed -n 's/.*sent \([0-9]*\) bytes\/s in \([0-9.]*\) packets\/s, received \([0-9]*\) bytes\/s in \([0-9.]*\) packets\/s.*/\1 \2 \3 \4/p' |
    while read -r sent sp received rp; do
      awk -v s="$sent" -v sp="$sp" -v r="$received" -v rp="$rp" -v side="$side" 'BEGIN {
        printf "%s: with IP and UDP headers: sent %.0f bytes/s, received %.0f bytes/s\n", side, s + 28 * sp, r + 28 * rp }'
    done
done
sed 's/^zelk-relay: /relay: /' "$work/relay_err.txt"
