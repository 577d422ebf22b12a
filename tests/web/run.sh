#!/usr/bin/env bash
# The page in a real browser: builds it (scripts/build-web.sh), installs the
# test driver's npm packages (package-lock.json) when they are missing and
# runs browser_test.mjs against the native headless machine.
#   tests/web/run.sh BUILD_DIR [--keep DIR]
# BUILD_DIR is a native build with zelk-headless and the data files; the
# page and its work files go into BUILD_DIR/web and BUILD_DIR/web-work.
set -euo pipefail
build=$(realpath "${1:?usage: tests/web/run.sh BUILD_DIR [--keep DIR]}")
shift
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/build-web.sh" "$build/web" "$build/web-work" >"$build/web-build.log" 2>&1 || {
  tail -30 "$build/web-build.log" >&2
  echo "the web build failed (whole log: $build/web-build.log)" >&2
  exit 1
}
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$here/browser_test.mjs" --page "$build/web" --headless "$build/zelk-headless" --data "$build" "$@"
