#!/usr/bin/env bash
# The game installed as a package installs it (cmake --install into an empty
# root, prefix /usr): the menu entry passes desktop-file-validate, the whole
# tree passes appstreamcli validate-tree --pedantic (the metadata, its
# launchable and icon, all named after the AppStream id), every screenshot
# the metadata names is installed, and the bash completion is where
# bash-completion looks. Exit 77 (skipped) without the validators.
#   tests/installed_tree.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: the tree is not checked"; exit 77; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || { cat "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
share="$root/usr/share"
id=org.zelkracing.ZelkRacing
bad=0
fail() { echo "$*" >&2; bad=1; }
desktop-file-validate "$share/applications/$id.desktop" || fail "the menu entry is not valid"
report=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || fail "validate-tree: $report"
echo "$report"
grep -qx "StartupWMClass=$id" "$share/applications/$id.desktop" || fail "the menu entry has no StartupWMClass=$id"
for size in 16 32 48 64 128 256; do
  [ -s "$share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no $size-pixel icon named $id.png"
done
# Every screenshot the metadata names is one the package installs.
while read -r name; do
  [ -s "$share/zelk-racing/screenshots/$name" ] || fail "the metadata names screenshots/$name, not installed"
done < <(grep -oE 'screenshots/[a-z-]+\.png' "$share/metainfo/$id.metainfo.xml" | sed 's|screenshots/||')
completion="$share/bash-completion/completions/zelk"
[ -s "$completion" ] || fail "no bash completion for zelk"
# It completes options from --help and the values of an option that takes a few.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  got=$(ZELK="$build/zelk-headless" bash -c '
    source /usr/share/bash-completion/bash_completion; source "$1"
    zelk() { "$ZELK" "$@"; }
    complete_words() {
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
      _zelk zelk "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"; echo "${COMPREPLY[*]}"
    }
    complete_words zelk --tr; complete_words zelk --rival ""; complete_words zelk --laps=' _ "$completion")
  [ "$got" = $'--track\noff rookie pro ace\n3 6 9' ] || fail "the completion gives: $got"
fi
exit $bad
