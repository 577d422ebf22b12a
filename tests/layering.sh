#!/usr/bin/env bash
# The order of the game's folders, lowest first. A folder may include its
# own headers and those of the folders before it, never one after it; only
# the machine layer (platform) may touch SDL, sockets, the browser or a wall
# clock. The machine layer's rooms have an order of their own, the machines
# last: a machine's room looks down at the rooms below it, never across at
# another machine; SDL stays in platform/sdl, the browser in platform/web,
# sockets in platform/net. The records server (records) stands above the
# game: a program of its own on a real machine (HTTP, SQL, the clock), which
# plays replays on the game's headless machine. docs/architecture.md
# explains the order.
#   tests/layering.sh order          every include looks down (and the
#                                    doc's tables list the order as it is)
#   tests/layering.sh machine-free   no machine calls above the machine layer,
#                                    and no C library trig in the race
set -euo pipefail
cd "$(dirname "$0")/.."
LAYERS=(math platform dev gfx text core hiscore race replay settings net screens shell records)
PLATFORM_ROOMS=(pc files console checksum sound pictures run net faces machine keys cli)
# The rooms of platform/ the game's code may include: the machine's faces,
# never the whole machine. Only shell/ and records/, which make machines,
# see more.
GAME_SEES=(pc files console checksum sound net faces)
MACHINES=(headless sdl web)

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
  check_platform_order || bad=1
  check_game_sees_faces || bad=1
  check_docs_order || bad=1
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

# A room's place in platform/: the machines share the last place.
room_rank() {
  local i
  for i in "${!PLATFORM_ROOMS[@]}"; do [ "${PLATFORM_ROOMS[$i]}" = "$1" ] && { echo "$i"; return; }; done
  for i in "${MACHINES[@]}"; do [ "$i" = "$1" ] && { echo "${#PLATFORM_ROOMS[@]}"; return; }; done
  echo -1
}

check_platform_order() {
  local bad=0 file line room target own their
  if find platform -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) | grep -q .; then
    echo "platform/ holds code outside its rooms:" >&2
    find platform -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) >&2
    bad=1
  fi
  while IFS= read -r file; do
    room=${file#platform/}
    room=${room%%/*}
    own=$(room_rank "$room")
    if [ "$own" -lt 0 ]; then
      echo "$file: room platform/$room has no place in the order" >&2
      bad=1
      continue
    fi
    while IFS= read -r line; do
      target=${line#*\"platform/}
      target=${target%%/*}
      their=$(room_rank "$target")
      if [ "$their" -lt 0 ]; then
        echo "$file includes \"${line#*\"}: platform/$target has no place in the order" >&2
        bad=1
      elif [ "$target" != "$room" ] && [ "$their" -ge "$own" ]; then
        echo "$file includes \"${line#*\"}: platform/$target does not stand below platform/$room" >&2
        bad=1
      fi
    done < <(grep -hE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"platform/' "$file" || true)
  done < <(find platform -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sort)
  return $bad
}

check_game_sees_faces() {
  local bad=0 file line room folder game=()
  local seen=" ${GAME_SEES[*]} "
  for folder in "${LAYERS[@]}"; do
    case "$folder" in platform | shell | records) ;; *) game+=("$folder") ;; esac
  done
  while IFS= read -r file; do
    while IFS= read -r line; do
      room=${line#*\"platform/}
      room=${room%%/*}
      if [[ "$seen" != *" $room "* ]]; then
        echo "$file includes \"${line#*\"}: the game sees the machine through platform/faces, not platform/$room" >&2
        bad=1
      fi
    done < <(grep -hE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"platform/' "$file" || true)
  done < <(find "${game[@]}" \( -name '*.cpp' -o -name '*.h' \) | sort)
  return $bad
}

# Each machine's own calls stay in its room.
check_platform_rooms() {
  local bad=0
  if grep -rnE '#[[:space:]]*include[[:space:]]*<(SDL|X11/)' platform --include='*.cpp' --include='*.h' | grep -v '^platform/sdl/' >&2; then
    echo "the lines above include SDL or X11 outside platform/sdl" >&2
    bad=1
  fi
  if grep -rnE '#[[:space:]]*include[[:space:]]*<emscripten|EM_ASM|EM_JS' platform --include='*.cpp' --include='*.h' | grep -v '^platform/web/' >&2; then
    echo "the lines above touch the browser outside platform/web" >&2
    bad=1
  fi
  if grep -rnE '#[[:space:]]*include[[:space:]]*<(enet/|sys/socket.h|netinet/|arpa/inet.h|netdb.h)' platform --include='*.cpp' --include='*.h' | grep -v '^platform/net/' >&2; then
    echo "the lines above open sockets outside platform/net" >&2
    bad=1
  fi
  return $bad
}

# docs/architecture.md explains the order: its tables of the folders and of
# the rooms list them as the order stands.
docs_column() {
  awk -v header="$1" '
    index($0, header) == 1 { inside = 1; next }
    inside && !/^\|/ { exit }
    inside && /^\| `/ { split($0, cell, "`"); sub("/$", "", cell[2]); print cell[2] }
  ' docs/architecture.md
}

# The names of one table (by its header) against the order they stand in.
check_docs_table() {
  local header=$1 what=$2 expected=$3 listed
  listed=$(docs_column "$header" | tr '\n' ' ')
  [ "$listed" = "$expected" ] && return 0
  echo "docs/architecture.md lists $what as: $listed" >&2
  echo "the order is: $expected" >&2
  return 1
}

check_docs_order() {
  local bad=0
  check_docs_table '| folder |' 'the folders' "${LAYERS[*]} " || bad=1
  check_docs_table '| room |' 'the rooms of platform/' "${PLATFORM_ROOMS[*]} ${MACHINES[*]} " || bad=1
  return $bad
}

check_machine_free() {
  # The game's folders above the machine layer; the server is no game code.
  local above=() folder
  for folder in "${LAYERS[@]}"; do [ "$folder" = platform ] || [ "$folder" = records ] || above+=("$folder"); done
  if grep -rnE 'SDL|<chrono>|std::chrono|[^a-zA-Z_]time\(|gettimeofday|clock_gettime|<ctime>|<sys/socket.h>|<enet/|emscripten' \
    "${above[@]}" >&2; then
    echo "the lines above call the machine from game code" >&2
    return 1
  fi
  # Files are opened through platform/files/files.h only: regular files,
  # never waited on, replaced whole.
  if grep -rnE 'fopen|(^|[^a-zA-Z_.>])open\(|fstream|<unistd\.h>|<fcntl\.h>' "${above[@]}" >&2; then
    echo "the lines above open files from game code, not through platform/files/files.h" >&2
    return 1
  fi
  local bad=0
  check_platform_rooms || bad=1
  # What a race computes gives the same bits everywhere: the C library's
  # transcendental functions differ between CPUs and libraries, so the race
  # and what it draws use the game's own (math/trig.h).
  local libm='(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma)[fl]?'
  if grep -rnE "(std::|[^a-zA-Z_:.>])${libm}[[:space:]]*\(" --include='*.cpp' --include='*.h' \
    race gfx core replay net | grep -vE ':[0-9]+:[[:space:]]*//' >&2; then
    echo "the lines above call the C library's transcendental functions from the race; use math/trig.h" >&2
    bad=1
  fi
  return $bad
}

case "${1:-order}" in
  order) check_order ;;
  machine-free) check_machine_free ;;
  *) echo "usage: $0 order|machine-free" >&2; exit 2 ;;
esac
