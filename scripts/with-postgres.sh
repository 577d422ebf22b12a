#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL cluster (Debian's
# postgresql): made with initdb in a temporary folder, started on a free port
# of 127.0.0.1, and removed afterwards. The command finds the database's
# address in $ZELK_RECORDS_TEST_DB (postgresql://postgres@127.0.0.1:PORT/zelk).
#   scripts/with-postgres.sh COMMAND [ARG...]
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "with-postgres: PostgreSQL is not installed (apt-get install postgresql)" >&2; exit 1; }
# PostgreSQL will not run as root: the cluster then belongs to the postgres user.
as=()
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); fi
dir=$(mktemp -d /tmp/zelk-postgres.XXXXXX)
chmod 755 "$dir"
[ ${#as[@]} -eq 0 ] || chown postgres "$dir"
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
"${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
# The port was free a moment ago; another program may take it before the
# server binds it, and then the server is started on another.
started=""
for _ in 1 2 3 4 5; do
  port=$(free_port)
  if "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300" \
    start >/dev/null 2>"$dir/pg_ctl.err"; then
    started=yes
    break
  fi
  grep -q 'could not bind' "$dir/server.log" || break
done
[ -n "$started" ] || { cat "$dir/pg_ctl.err" "$dir/server.log" >&2; exit 1; }
"$bin/createdb" -h 127.0.0.1 -p "$port" -U postgres zelk
export ZELK_RECORDS_TEST_DB="postgresql://postgres@127.0.0.1:$port/zelk"
"$@"
