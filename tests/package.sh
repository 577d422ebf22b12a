#!/usr/bin/env bash
# The Debian package: made with cpack from BUILD_DIR and checked by lintian
# --pedantic, which must find nothing (no error, warning or pedantic note;
# its informational notes are printed). Exit 77 (skipped) where lintian,
# dpkg-shlibdeps or file are not installed.
#   tests/package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
for tool in lintian dpkg-shlibdeps cpack file; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: the package is not checked"; exit 77; }
done
out="$build/package-check"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/zelk-racing_*_*.deb)
echo "made $(basename "$deb")"
# lintian as the superuser says so on every run; that line is not about the package.
report=$(lintian --pedantic --fail-on error,warning,pedantic --display-level '>=info' "$deb" 2>&1) && status=0 ||
  status=$?
report=$(grep -v 'running with root privileges is not recommended' <<<"$report" || true)
[ -n "$report" ] && echo "$report"
[ $status -eq 0 ] || { echo "lintian --pedantic found faults in the package" >&2; exit 1; }
echo "lintian --pedantic: clean, $(grep -c '^I:' <<<"$report" || true) informational notes"
