#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and benchmarks: Unix socket only (no TCP), its
# own folder, run by an unprivileged account (initdb refuses root: as root, the cluster belongs
# to "nobody").
#   cluster.sh start DIR [CLI]   create and start; prints the connection URI of its "postgres"
#                                database; with the command line CLI also creates the database
#                                "erp_demo" (db init --demo), which the tests copy
#   cluster.sh stop DIR    stop and remove
# The superuser is the calling account, so the URI names no user. The role quiba_user must give its password (the session set-up's role check); every other
# local account is trusted.
set -euo pipefail
action=${1:?usage: cluster.sh start|stop DIR}
dir=${2:?usage: cluster.sh start|stop DIR}
bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$bin/pg_ctl" ] || { echo "cluster.sh: no PostgreSQL server (package postgresql)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case "$action" in
  start)
    if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
    chmod 700 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U "$(id -un)" -E UTF8 --locale=C --no-sync \
      --auth-local=trust --auth-host=reject >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    printf 'local all quiba_user scram-sha-256\nlocal all all trust\n' | as_owner tee "$dir/data/pg_hba.conf" >/dev/null
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    chmod 755 "$dir"
    uri="postgresql:///postgres?host=$dir"
    if [ -n "${3:-}" ]; then
      "$bin/psql" -X -q -v ON_ERROR_STOP=1 "$uri" -c "CREATE DATABASE erp_demo" >/dev/null
      COBRANCA_ROLE_PASSWORD=${COBRANCA_ROLE_PASSWORD:-test-role-password} \
        "$3" db init "postgresql:///erp_demo?host=$dir" --demo >"$dir/init.log" 2>&1 ||
        { cat "$dir/init.log" >&2; exit 1; }
    fi
    echo "$uri"
    ;;
  stop)
    if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true; fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: cluster.sh start|stop DIR" >&2
    exit 2
    ;;
esac
