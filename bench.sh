#!/usr/bin/env bash
# Builds the game in Release with its benchmarks and prints their figures:
# the car rasterizer and a car's move (Google Benchmark), a whole headless
# race, the computer drivers' decision and its allocations, the rivals' skill
# bands, a rollback of an online race, two games racing through a lossy
# link and over emulated lines, pairings over a line that loses packets in
# bursts, the records server's verification and reads, the window backend
# under Xvfb and the web page in Chromium. Figures
# only; nothing fails on the clock.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZELK_BENCH=ON -DZELK_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)"
echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "== car rasterizer and car motion"
build-bench/bench/car_bench
echo "== a three-lap two-player race, headless"
(cd build-bench && bench/race_bench)
echo "== a computer driver's decision a frame (goal under 1.5 us in the worst of the twelve, no allocation)"
build-bench/bench/driver_bench
echo "== the rivals' skill bands on every track"
build-bench/bench/rival_bands
echo "== online: a rollback of 10 frames and of the whole 30-frame window (restore and run again; goal under 0.5 ms)"
build-bench/bench/net_bench
echo "== online: two headless games race through the lossy relay (goal under 3 KB/s each way)"
bench/online_bench.sh build-bench
echo "== online over emulated lines (network namespaces; goals: no freeze over 5 frames and under 1 % held"
echo "   to 150 ms, bursty loss included; under 5 % held at 250 ms; full speed at 400 ms)"
scripts/net-harness.sh build-bench clean20 jitter80 loss150 mess250 burst80 clean400
echo "== online: 50 pairings at 80 ms with a fifth of the packets lost in bursts (goal 49 or more)"
scripts/net-harness.sh build-bench --pairing 50 burst20 || echo "   (under the goal, or no network namespaces here)"
echo "== the world records server: verification on one core, GET /v1/records under 100 clients"
bench/records_bench.sh build-bench
echo "== the window and the headless title loop"
bench/window_bench.sh build-bench
echo "== the web page in Chromium"
scripts/build-web.sh build-bench/web build-bench/web-work >/dev/null
(cd tests/web && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error; })
node bench/web_bench.mjs build-bench/web 10
for file in zelk.wasm zelk.data zelk.js; do
  echo "$file: $(stat -c %s "build-bench/web/$file") bytes ($(gzip -9c "build-bench/web/$file" | wc -c) gzipped)"
done
