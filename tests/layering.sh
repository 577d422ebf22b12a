#!/usr/bin/env bash
# The order of the game's folders, lowest first. A folder may include its
# own headers and those of the folders before it, never one after it; only
# the machine layer (platform) may touch SDL, sockets, the browser or a wall
# clock. docs/architecture.md explains the order.
#   tests/layering.sh order          every include looks down
#   tests/layering.sh machine-free   no machine calls above the machine layer
set -euo pipefail
cd "$(dirname "$0")/.."
LAYERS=(platform dev gfx text core hiscore race replay settings net screens shell)

rank() {
  local i
  for i in "${!LAYERS[@]}"; do [ "${LAYERS[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

check_order() {
  local bad=0 folder file line target
  for folder in "${LAYERS[@]}"; do
    local own; own=$(rank "$folder")
    while IFS= read -r file; do
      while IFS= read -r line; do
        target=${line#*\"}
        target=${target%%/*}
        local their; their=$(rank "$target")
        if [ "$their" -lt 0 ] && [ -d "$target" ]; then
          echo "$file includes \"${line#*\"}: folder $target has no place in the order" >&2
          bad=1
        elif [ "$their" -gt "$own" ]; then
          echo "$file includes \"${line#*\"}: $target stands above $folder" >&2
          bad=1
        fi
      done < <(grep -hE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "$file" || true)
    done < <(find "$folder" -name '*.cpp' -o -name '*.h' | sort)
  done
  # Every folder of game code has a place in the order.
  for folder in */; do
    folder=${folder%/}
    case "$folder" in build* | tests | tools | fuzz | bench | data | docs | scripts | dev-docs) continue ;; esac
    if [ "$(rank "$folder")" -lt 0 ] && find "$folder" -maxdepth 1 -name '*.cpp' | grep -q .; then
      echo "folder $folder holds game code but has no place in the order" >&2
      bad=1
    fi
  done
  return $bad
}

check_machine_free() {
  local above=("${LAYERS[@]:1}")
  if grep -rnE 'SDL|<chrono>|std::chrono|[^a-zA-Z_]time\(|gettimeofday|clock_gettime|<ctime>|<sys/socket.h>|<enet/|emscripten' \
    "${above[@]}" >&2; then
    echo "the lines above call the machine from game code" >&2
    return 1
  fi
}

case "${1:-order}" in
  order) check_order ;;
  machine-free) check_machine_free ;;
  *) echo "usage: $0 order|machine-free" >&2; exit 2 ;;
esac
