#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, when they are
# missing. As root it installs them itself (apt-get update first); otherwise
# it prints the exact command to run and fails.
#   scripts/install-deps.sh [game|test|web|ci]
# web: Emscripten for the page; ci adds Chromium and Node for its tests, and
# PostgreSQL for the records server's, and the online harness's network
# tools (iproute2, vde2's switch and wirefilter, nftables); bench adds DOSBox, the reference the
# window's figures are set beside. The records server needs cpp-httplib,
# SQLite and libpqxx; its tests use curl as the client.
set -euo pipefail
what=${1:-game}
# libx11-dev, libxext-dev: the window asks X11 itself whether a window
# manager runs, and sends its pixels through the X server's shared memory;
# pkg-config finds the records server's libraries; libcurl carries the
# game's calls to a records server.
packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libxext-dev libpng-dev nlohmann-json3-dev zlib1g-dev libxxhash-dev
  libenet-dev libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libpqxx-dev)
web=(emscripten python3)
# The validators of the menu entry, the metadata and the manual page, and
# bash-completion to try the completion with; the Debian package's tools
# (lintian, dpkg-shlibdeps, and file, which CPack tells the programs by) come
# with ci.
validators=(desktop-file-utils appstream groff-base bash-completion)
case "$what" in
  test) packages+=(libgtest-dev curl libmpfr-dev "${validators[@]}") ;;
  web) packages+=("${web[@]}") ;;
  ci | bench) packages+=(libgtest-dev curl postgresql libbenchmark-dev xvfb xauth x11-utils xdotool imagemagick clang "${web[@]}" chromium
    "${validators[@]}" lintian dpkg-dev file libmpfr-dev iproute2 vde2 nftables
    # The same race on arm64 (scripts/same-race.sh): the cross compiler, qemu
    # and the arm64 builds of the headless game's libraries.
    g++-aarch64-linux-gnu qemu-user libc6:arm64 libpng-dev:arm64 zlib1g-dev:arm64 libenet-dev:arm64
    libcurl4-openssl-dev:arm64) ;;
esac
[ "$what" = bench ] && packages+=(dosbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm drive the browser tests; any installed Node of 18 or later does.
if [ "$what" = ci ] || [ "$what" = bench ]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  case " ${missing[*]}" in
    *:arm64*) dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64 ;;
  esac
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
