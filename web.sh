#!/usr/bin/env bash
# Builds ZELK Racing as a web page into build-web/ (installing missing Debian
# packages first) and serves it on http://127.0.0.1:8080/.
#   ./web.sh            build and serve (PORT=N for another port)
#   ./web.sh --build    build only
# build-web/ then holds the whole page (index.html, zelk.js, zelk.wasm,
# zelk.data); build-web-work/ the build's own files.
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
  "" | --build) ;;
  *) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac
scripts/install-deps.sh web
scripts/build-web.sh build-web build-web-work
if [ "${1:-}" = "--build" ]; then
  echo "The page is in build-web/ (open index.html through a web server)."
  exit 0
fi
port=${PORT:-8080}
echo "ZELK Racing: http://127.0.0.1:$port/  (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
