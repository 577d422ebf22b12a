#!/usr/bin/env bash
# The records server's figures: nine-lap races verified a second by one
# verifier process (one core), and GET /v1/records answered to 100 clients at
# once over 10,000 stored entries, on SQLite and on PostgreSQL (a throw-away
# cluster). Figures only.
#   bench/records_bench.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
serve() {  # DB: the server's port on stdout once it listens; its pid in $work/pid
  "$build/zelk-records" --listen 127.0.0.1:0 --db "$1" --tracks "$work" --threads 128 >"$work/server.out" &
  echo $! >"$work/pid"
  for _ in $(seq 100); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.05; done
  sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/server.out"
}
stop() {
  local pid; pid=$(cat "$work/pid")
  kill "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  rm -f "$work/pid"
}
load() { "$build/bench/records_load" 127.0.0.1 "$1" "/v1/records?track=1&laps=3&limit=100" 100 200; }
# The track's CRC-32 as the server indexes it, for the rows put in directly.
track_crc() { python3 -c 'import zlib,sys; print(zlib.crc32(open(sys.argv[1],"rb").read()[:64814]))' "$work/bana1.lev"; }

# Run again beside the PostgreSQL cluster, in the same work folder.
if [ "${2:-}" = postgres ]; then
  work=$3
  crc=$(track_crc)
  port=$(serve "$ZELK_RECORDS_TEST_DB"); stop
  psql -q -X "$ZELK_RECORDS_TEST_DB" >/dev/null <<SQL
INSERT INTO replays (id, bytes) SELECT lpad(to_hex(n), 16, '0'), '\\x00' FROM generate_series(1, 10000) n;
INSERT INTO entries SELECT lpad(to_hex(n), 16, '0'), 1, 'bana1.lev', $crc, 3, convert_to('BENCH ' || n, 'UTF8'),
  3000 + (n * 7919) % 5000, 6000, 1700000000000000 + n FROM generate_series(1, 10000) n;
SQL
  port=$(serve "$ZELK_RECORDS_TEST_DB"); load "$port"; stop
  exit 0
fi

work=$(mktemp -d /tmp/zelk-records-bench.XXXXXX)
# A server still running (the bench stopped midway) goes with the folder.
trap 'kill "$(cat "$work/pid" 2>/dev/null)" 2>/dev/null; rm -rf "$work"' EXIT
for f in ZELKburn.bin gfx.bin bana1.lev bana2.lev bana3.lev; do cp "$build/$f" "$work/"; done
printf '150 down SPACE\n153 up SPACE\n' >"$work/start.txt"
(cd "$work" && "$build/zelk-headless" --headless --autopilot --defaults --no-demo --seed 5 --input start.txt \
  --laps 9 --frames 30000 >/dev/null 2>&1)
cp "$work"/replays/*.zrp "$work/nine.zrp"

# One verifier process, pinned to one core, given the same race again and
# again (each is played whole: the verifier keeps nothing between them).
python3 - "$build/zelk-records" "$work" <<'PY'
import json, struct, subprocess, sys, time, os
exe, work = sys.argv[1], sys.argv[2]
data = open(os.path.join(work, "nine.zrp"), "rb").read()
cmd = [exe, "--verify-worker", "--tracks", work]
if subprocess.call(["sh", "-c", "command -v taskset >/dev/null"]) == 0:
    cmd = ["taskset", "-c", "0"] + cmd
p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
def verify():
    p.stdin.write(struct.pack("<I", len(data)) + data)
    p.stdin.flush()
    n = struct.unpack("<I", p.stdout.read(4))[0]
    return json.loads(p.stdout.read(n))
first = verify()
assert first["status"] == 0, first
runs = 40
t0 = time.perf_counter()
for _ in range(runs):
    verify()
dt = time.perf_counter() - t0
print(f"verification: a nine-lap race of {first['frames']} frames, {runs / dt:.1f} races a second on one core "
      f"({dt / runs * 1000:.1f} ms each; goal 20 or more)")
p.stdin.close()
p.wait()
PY

crc=$(track_crc)
echo -n "SQLite, GET /v1/records?limit=100, "
db="$work/records.sqlite"
port=$(serve "$db"); stop
python3 - "$db" "$crc" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1]); crc = int(sys.argv[2])
db.executemany("INSERT INTO replays (id, bytes) VALUES (?, x'00')", [("%016x" % n,) for n in range(1, 10001)])
db.executemany("INSERT INTO entries VALUES (?, 1, 'bana1.lev', ?, 3, ?, ?, 6000, ?)",
               [("%016x" % n, crc, ("BENCH %d" % n).encode(), 3000 + (n * 7919) % 5000, 1700000000000000 + n)
                for n in range(1, 10001)])
db.commit()
PY
port=$(serve "$db"); load "$port"; stop

echo -n "PostgreSQL, GET /v1/records?limit=100, "
"$root/scripts/with-postgres.sh" "$0" "$build" postgres "$work"
