#!/usr/bin/env bash
# Runs a command with an X server of its own (Xvfb), as xvfb-run does, but
# safely one after another and side by side:
#
#   scripts/xvfb-run.sh [--own-session] [-s "SERVER ARGS"] COMMAND [ARGS...]
#
# xvfb-run -a picks a display number from the lock files in /tmp and, when
# done, signals its server without waiting for it to go. The next run can
# then pick the same number while the old server is still shutting down,
# and the old server's exit removes the new one's socket: the command finds
# no display ("Couldn't open X11 display"). Here the server picks a free
# number itself (-displayfd) and is waited for before this returns. And it
# does not reset when its last client goes (-noreset): a server resetting
# refuses connections for a moment, so a program that opens the display,
# closes it and opens it again (as SDL 1.2 does to see whether X is there)
# could find none.
# Clients need the server's cookie (XAUTHORITY), as with xvfb-run.
#
# --own-session starts the server in a session of its own (setsid), as a
# desktop's X server is: the display manager starts it, never in the
# session of the terminal or the launcher a program is started from. With
# the kernel's autogroups each session is a scheduling group, so a server
# in the command's session runs on the command's turns of the processors,
# which on a busy machine has it answer sooner than a desktop's would.
set -uo pipefail

own_session=""
if [ "${1:-}" = --own-session ]; then
  own_session=setsid
  shift
fi
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = -s ]; then
  server_args=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--own-session] [-s \"SERVER ARGS\"] COMMAND [ARGS...]" >&2; exit 2; }
for tool in Xvfb xauth mcookie; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (scripts/install-deps.sh ci)" >&2; exit 2; }
done

dir="$(mktemp -d)"
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server reads every cookie of its -auth file whatever display it names;
# clients look for their own display's, added once the number is known.
cookie="$(mcookie)"
auth="$dir/Xauthority"
xauth -q -f "$auth" add :0 . "$cookie" 2>/dev/null
mkfifo "$dir/ready"
# shellcheck disable=SC2086  # the server's arguments are words
# (setsid, run in the background of a script, makes the session in the
# same process, so $! is still the server's.)
$own_session Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$auth" $server_args 3>"$dir/ready" 2>"$dir/server.log" &
server=$!
display=""
read -r -t 30 display <"$dir/ready"
if [ -z "$display" ]; then
  echo "$0: Xvfb did not start:" >&2
  sed 's/^/  /' "$dir/server.log" | tail -5 >&2
  exit 1
fi
xauth -q -f "$auth" add ":$display" . "$cookie" 2>/dev/null

DISPLAY=":$display" XAUTHORITY="$auth" "$@"
