#!/usr/bin/env bash
# Two headless games race each other over an emulated real line: each in a
# network namespace of its own, on a tap device of a VDE switch, the two
# switches joined by a wirefilter that delays (with jitter), loses (in
# bursts, or at random), doubles and reorders the datagrams; nftables in a
# namespace adds random drops and outages. Where namespaces cannot be made
# (no root, no iproute2 or vde2), or with ZELK_HARNESS_RELAY set, the lossy
# relay of the build stands in.
#
#   scripts/net-harness.sh BUILD_DIR [--races N] [--quick] [CONDITION...]
#
# Conditions (each direction gets half the round trip):
#   clean20    20 ms, nothing lost
#   jitter80   80 ms +-10
#   loss150    150 ms +-20, 2 % lost at random (nftables)
#   mess250    250 ms, 5 % lost, 2 % doubled, reordered
#   burst80    80 ms, 10 % lost in bursts of 5 on average
#   clean400   400 ms, nothing lost
#   outage80   80 ms with a 0.5 s outage each way every 10 s (nftables)
#   burst20    80 ms, 20 % lost in bursts of 5 on average (for --pairing)
# --pairing N: instead of races, N pairings of two idle games under each
# condition, counted as paired when the joiner says so within 12 s.
# --quick runs burst80 and mess250 (as CI does). For each race both sides
# must finish with the same state and the same replay, and the replay must
# play offline; the figures of each side are printed, one line a side.
# Exit status 1 when a race failed any of that.
set -euo pipefail

build=${1:?usage: net-harness.sh BUILD_DIR [--races N] [--quick] [CONDITION...]}
shift
build=$(cd "$build" && pwd)
game="$build/zelk-headless"
[ -x "$game" ] || game="$build/zelk"
races=1
pairings=0
conditions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --races) races=$2; shift 2 ;;
    --pairing) pairings=$2; shift 2 ;;
    --quick) conditions+=(burst80 mess250); shift ;;
    *) conditions+=("$1"); shift ;;
  esac
done
[ ${#conditions[@]} -gt 0 ] || conditions=(clean20 jitter80 loss150 mess250 burst80 clean400)

data="$build"  # the build makes the game's files beside its programs
work=$(mktemp -d)
tag="zh$$"
nsa="$tag-a" nsb="$tag-b"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$nsa" 2>/dev/null || true
  ip netns del "$nsb" 2>/dev/null || true
  pkill_switches
  [ -s "$work/wf.pid" ] && kill "$(cat "$work/wf.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

can_namespace() {
  [ "$(id -u)" = 0 ] && command -v ip >/dev/null && command -v vde_switch >/dev/null &&
    command -v wirefilter >/dev/null && command -v nft >/dev/null && [ -c /dev/net/tun ] &&
    ip netns add "$tag-probe" 2>/dev/null && ip netns del "$tag-probe"
}

# The wirefilter's options and the nftables rules of a condition.
filter_for() {
  case "$1" in
    clean20) echo "-d 10" ;;
    jitter80) echo "-d 40+5N -N" ;;
    loss150) echo "-d 75+10N -N" ;;
    mess250) echo "-d 125+15U -l 5 -D 2 -N" ;;
    burst80) echo "-d 40 -l 10 -L 5" ;;
    burst20) echo "-d 40 -l 20 -L 5" ;;
    clean400) echo "-d 200" ;;
    outage80) echo "-d 40" ;;
    *) echo "unknown condition $1" >&2; return 1 ;;
  esac
}
nft_for() {
  case "$1" in
    loss150) echo "meta l4proto udp numgen random mod 100 < 2 drop" ;;
    *) echo "" ;;
  esac
}

setup_namespaces() {
  local cond=$1
  ip netns add "$nsa"
  ip netns add "$nsb"
  for ns in "$nsa" "$nsb"; do ip -n "$ns" link set lo up; done
  ip netns exec "$nsa" vde_switch -s "$work/sa" --tap ta -d -p "$work/sa.pid"
  ip netns exec "$nsb" vde_switch -s "$work/sb" --tap tb -d -p "$work/sb.pid"
  for i in $(seq 50); do [ -S "$work/sa/ctl" ] && [ -S "$work/sb/ctl" ] && break; sleep 0.1; done
  ip -n "$nsa" addr add 10.77.0.1/24 dev ta
  ip -n "$nsb" addr add 10.77.0.2/24 dev tb
  ip -n "$nsa" link set ta up
  ip -n "$nsb" link set tb up
  # Neighbours known from the start: ARP through a lossy wire would only
  # add its own stalls.
  ip -n "$nsa" neigh replace 10.77.0.2 lladdr "$(ip -n "$nsb" -o link show tb | grep -o 'link/ether [^ ]*' | cut -d' ' -f2)" dev ta
  ip -n "$nsb" neigh replace 10.77.0.1 lladdr "$(ip -n "$nsa" -o link show ta | grep -o 'link/ether [^ ]*' | cut -d' ' -f2)" dev tb
  # shellcheck disable=SC2046
  wirefilter -v "$work/sa:$work/sb" $(filter_for "$cond") --daemon --pidfile "$work/wf.pid" -M "$work/wf.mgmt"
  for i in $(seq 50); do [ -s "$work/wf.pid" ] && break; sleep 0.1; done
  local rule
  rule=$(nft_for "$cond")
  if [ -n "$rule" ]; then
    for ns in "$nsa" "$nsb"; do
      ip netns exec "$ns" nft add table inet harness
      ip netns exec "$ns" nft add chain inet harness in '{ type filter hook input priority 0; }'
      ip netns exec "$ns" nft add rule inet harness in "$rule"
    done
  fi
  if [ "$cond" = outage80 ]; then
    (
      while true; do
        sleep 9.5
        for ns in "$nsa" "$nsb"; do
          ip netns exec "$ns" nft add table inet outage 2>/dev/null || true
          ip netns exec "$ns" nft add chain inet outage in '{ type filter hook input priority 0; policy drop; }'
        done
        sleep 0.5
        for ns in "$nsa" "$nsb"; do ip netns exec "$ns" nft delete table inet outage; done
      done
    ) &
    pids+=($!)
  fi
}

teardown_namespaces() {
  [ -s "$work/wf.pid" ] && kill "$(cat "$work/wf.pid")" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pids=()
  ip netns del "$nsa" 2>/dev/null || true
  ip netns del "$nsb" 2>/dev/null || true
  pkill_switches
  rm -rf "$work/sa" "$work/sb" "$work/sa.pid" "$work/sb.pid" "$work/wf.pid" "$work/wf.mgmt"
}

# The switches this script started, by the sockets they serve.
pkill_switches() {
  for s in sa sb; do
    local pid
    pid=$(cat "$work/$s.pid" 2>/dev/null || true)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
}

# A machine's folder. Space now and then starts the race (the host's) and
# leaves the results; Enter enters an empty name for the table, so that the
# two machines' replays are the same byte for byte.
machine() {
  local dir=$1
  mkdir -p "$dir"
  for f in ZELKburn.bin gfx.bin bana1.lev bana2.lev bana3.lev; do cp "$data/$f" "$dir/"; done
  for ((frame = 50; frame < 40000; frame += 50)); do
    printf '%d down SPACE\n%d up SPACE\n%d down ENTER\n%d up ENTER\n' "$frame" $((frame + 2)) $((frame + 20)) \
      $((frame + 22))
  done >"$dir/keys.txt"
}

figures() {
  grep -o 'online race: .*' "$1" | tail -1
}

# One side's figures in short, a line for each race: frames held (and the
# share of the race's frames), the longest freeze, rollbacks a second and
# the longest, wall time against the race's frames at 70.086 a second, and
# bytes a second each way with the IP and UDP headers.
summary() {
  sed -n 's/.*online race: \([0-9]*\) frames in \([0-9.]*\) s, [0-9]* rollbacks (\([0-9.]*\) a second), longest \([0-9]*\) frames, [0-9]* frames run again, \([0-9]*\) frames held (longest freeze \([0-9]*\)), input delay \([0-9]*\);.*with IP and UDP headers \([0-9]*\) bytes\/s sent, \([0-9]*\) received.*/\1 \2 \3 \4 \5 \6 \7 \8 \9/p' "$1" |
    awk '{ if (NR > 1) printf "\n           "; printf "held %d (%.2f %%), longest freeze %d, rollbacks %.1f/s (longest %d), %.1f s for %.1f s of frames (%+.1f %%), delay %d, %d B/s out, %d B/s in", $5, 100 * $5 / $1, $6, $3, $4, $2, $1 / 70.086, 100 * ($2 / ($1 / 70.086) - 1), $7, $8, $9 }'
}

# The port a program names in FILE after TEXT, once it has (10 s at most).
port_in() {
  local file=$1 text=$2 port=""
  for _ in $(seq 100); do
    port=$(grep -o "$text [0-9]*" "$file" 2>/dev/null | grep -o '[0-9]*$' || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  echo "$port"
}

failed=0
run_condition() {
  local cond=$1 mode=$2 dir="$work/$1"
  rm -rf "$dir"
  machine "$dir/host"
  machine "$dir/join"
  local args=(--headless --autopilot --input keys.txt --races "$races" --results results.json)
  local hostpid joinpid relaypid=""
  if [ "$mode" = namespaces ]; then
    setup_namespaces "$cond"
    (cd "$dir/host" && exec ip netns exec "$nsa" "$game" "${args[@]}" --host 10.77.0.1:29070 2>host.err >host.out) &
    hostpid=$!
    sleep 0.5
    (cd "$dir/join" && exec ip netns exec "$nsb" "$game" "${args[@]}" --join 10.77.0.1:29070 2>join.err >join.out) &
    joinpid=$!
  else
    (cd "$dir/host" && exec "$game" "${args[@]}" --host 127.0.0.1:0 2>host.err >host.out) &
    hostpid=$!
    local port
    port=$(port_in "$dir/host/host.err" 'waiting for a player on port')
    local relay=(--delay 40 --jitter 10 --loss 0.05 --duplicate 0.02)
    case "$cond" in
      clean20) relay=(--delay 10 --jitter 0 --loss 0 --duplicate 0) ;;
      clean400) relay=(--delay 200 --jitter 0 --loss 0 --duplicate 0) ;;
      mess250) relay=(--delay 125 --jitter 15 --loss 0.05 --duplicate 0.02) ;;
    esac
    "$build/zelk-relay" --to "127.0.0.1:$port" "${relay[@]}" >"$dir/relay.err" 2>&1 &
    relaypid=$!
    local rport
    rport=$(port_in "$dir/relay.err" 'listening on port')
    (cd "$dir/join" && exec "$game" "${args[@]}" --join "127.0.0.1:$rport" 2>join.err >join.out) &
    joinpid=$!
  fi
  local started=$SECONDS ok=1
  wait "$hostpid" || ok=0
  wait "$joinpid" || ok=0
  [ -n "$relaypid" ] && kill "$relaypid" 2>/dev/null || true
  [ "$mode" = namespaces ] && teardown_namespaces
  echo "== $cond ($mode, $((SECONDS - started)) s)"
  echo "   host:   $(summary "$dir/host/host.err")"
  echo "   joiner: $(summary "$dir/join/join.err")"
  local hs js
  hs=$(grep -o 'over at frame [0-9]*, state [0-9a-f]*' "$dir/host/host.err" || true)
  js=$(grep -o 'over at frame [0-9]*, state [0-9a-f]*' "$dir/join/join.err" || true)
  if [ -z "$hs" ] || [ "$hs" != "$js" ]; then
    echo "   FAILED: the races differ or did not finish (host: ${hs:-none}; joiner: ${js:-none})"
    ok=0
  fi
  local hr jr
  hr=$(ls "$dir/host/replays/"*.zrp 2>/dev/null | sort) || true
  jr=$(ls "$dir/join/replays/"*.zrp 2>/dev/null | sort) || true
  if [ -z "$hr" ] || [ "$(echo "$hr" | wc -l)" != "$(echo "$jr" | wc -l)" ]; then
    echo "   FAILED: the replays kept differ in number"
    ok=0
  else
    paste <(echo "$hr") <(echo "$jr") | while read -r a b; do
      cmp -s "$a" "$b" || echo "   FAILED: $(basename "$a") differs between the machines"
    done | grep . && ok=0
    for r in $hr; do
      (cd "$dir/host" && "$game" --headless --replay "$r" >/dev/null 2>&1) ||
        { echo "   FAILED: $(basename "$r") does not play offline"; ok=0; }
    done
  fi
  [ "$ok" = 1 ] || {
    failed=1
    for side in host join; do tail -n 5 "$dir/$side/$side.err" | sed "s/^/   $side: /"; done
  }
}

# N pairings of two games that sit on the title, over a fresh line each.
run_pairings() {
  local cond=$1 dir="$work/$1" paired=0 tries
  for ((n = 1; n <= pairings; n++)); do
    rm -rf "$dir"
    mkdir -p "$dir/host" "$dir/join"
    for f in ZELKburn.bin gfx.bin bana1.lev bana2.lev bana3.lev; do
      cp "$data/$f" "$dir/host/"
      cp "$data/$f" "$dir/join/"
    done
    setup_namespaces "$cond"
    (cd "$dir/host" && exec ip netns exec "$nsa" "$game" --headless --frames 1200 --host 10.77.0.1:29070 \
      2>host.err >/dev/null) &
    local hostpid=$!
    sleep 0.3
    (cd "$dir/join" && exec ip netns exec "$nsb" "$game" --headless --frames 1000 --join 10.77.0.1:29070 \
      2>join.err >/dev/null) &
    local joinpid=$!
    for ((t = 0; t < 120; t++)); do
      grep -q -e 'joined the game' -e 'no answer' "$dir/join/join.err" 2>/dev/null && break
      sleep 0.1
    done
    if grep -q 'joined the game' "$dir/join/join.err"; then
      paired=$((paired + 1))
    else
      tries=$(grep -o 'no answer.*' "$dir/join/join.err" || echo "no word in 12 s")
      echo "   attempt $n: $tries"
    fi
    kill "$hostpid" "$joinpid" 2>/dev/null || true
    wait "$hostpid" "$joinpid" 2>/dev/null || true
    teardown_namespaces
  done
  echo "== $cond: $paired of $pairings pairings"
  [ "$paired" -ge $((pairings * 49 / 50)) ] || failed=1
}

mode=relay
if [ -z "${ZELK_HARNESS_RELAY:-}" ] && can_namespace; then mode=namespaces; else echo "(no network namespaces here: the lossy relay stands in)"; fi
for c in "${conditions[@]}"; do
  filter_for "$c" >/dev/null
  if [ "$pairings" -gt 0 ]; then
    [ "$mode" = namespaces ] || { echo "pairings need network namespaces" >&2; exit 2; }
    run_pairings "$c"
  else
    run_condition "$c" "$mode"
  fi
done
exit "$failed"
