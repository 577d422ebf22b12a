#!/usr/bin/env bash
# The Debian package on this machine, as a player gets it: installed with
# apt-get, run from an empty folder with a home of its own (the hiscore table
# and the settings go to the user's folders), and removed again. Run as root,
# after tests/package.sh has made the package in BUILD_DIR/package-check.
#   scripts/deb-check.sh [BUILD_DIR]
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "deb-check: installing a package needs root" >&2; exit 1; }
build=$(realpath "${1:-build}")
deb=$(ls "$build"/package-check/zelk-racing_*_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || bash "$(dirname "$0")/../tests/package.sh" "$build" >/dev/null
deb=$(ls "$build"/package-check/zelk-racing_*_*.deb | head -1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb-check: $*" >&2; exit 1; }

echo "installing $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
zelk=$(PATH="$PATH:/usr/games" command -v zelk) || fail "no zelk on the PATH after installing"
echo "installed: $zelk, $(dpkg-query -W -f='${Version}' zelk-racing)"

mkdir -p "$work/here" "$work/home"
run() { (cd "$work/here" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u ZELK_DATA_DIR HOME="$work/home" "$zelk" "$@"); }
run --paths | tee "$work/paths"
grep -qx "mode:      installed" "$work/paths" || fail "not in installed mode"
grep -qx "data:      /usr/share/zelk-racing" "$work/paths" || fail "the data is not the installed data"
run --headless --frames 200 >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the installed game failed"; }
table="$work/home/.local/share/zelk-racing/hiscore1.dat"
[ "$(stat -c %s "$table" 2>/dev/null)" = 2620 ] || fail "no hiscore table under ~/.local/share/zelk-racing"
[ -z "$(ls -A "$work/here")" ] || fail "the game wrote into the folder it was started in: $(ls -A "$work/here")"
[ "$(stat -c %a "$work/home/.local/share/zelk-racing")" = 700 ] || fail "the user's data folder is not 0700"
# Its settings are read: six laps make the six-lap table.
printf '[game]\nlaps = 6\n' >"$work/home/.config/zelk-racing/settings.ini"
run --headless --frames 50 >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the second run failed"; }
[ -f "$work/home/.local/share/zelk-racing/hiscore2.dat" ] || fail "settings.ini was not read"
echo "ran from an empty folder: $(ls "$work/home/.local/share/zelk-racing" | tr '\n' ' ')"
# Started from the installed folder by a user who cannot write there: the
# data is read there and what the game writes goes to the user's folders.
chmod 755 "$work"
mkdir -p "$work/user"
chown 65534:65534 "$work/user"
as_user() {
  (cd /usr/share/zelk-racing && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u ZELK_DATA_DIR HOME="$work/user" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$zelk" "$@")
}
as_user --paths | grep -qx "mode:      installed" || fail "the installed folder is taken for a portable copy"
as_user --headless --frames 200 >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "a user's run from the installed folder failed"; }
[ -f "$work/user/.local/share/zelk-racing/hiscore1.dat" ] || fail "a user's run from the installed folder made no table"
echo "ran as a user from /usr/share/zelk-racing"
man -w zelk >/dev/null || fail "no manual page"
desktop-file-validate /usr/share/applications/org.zelkracing.ZelkRacing.desktop || fail "the installed menu entry is not valid"

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 remove -y -qq zelk-racing >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get remove failed"; }
[ ! -e "$zelk" ] && [ ! -e /usr/share/zelk-racing ] || fail "files are left after removing the package"
echo "removed again"
