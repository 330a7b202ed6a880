#!/usr/bin/env bash
# Runs every benchmark of a build folder, then the end-to-end runs (bench/e2e.d/*.sh).
set -euo pipefail
BUILD=${1:?usage: bench/run.sh BUILD_DIR}
HERE=$(cd "$(dirname "$0")" && pwd)
# A throwaway PostgreSQL server for the server cases (stopped at the end).
PG_DIR=$(mktemp -d /tmp/cobranca-bench-pg-XXXXXX)
if COBRANCA_BENCH_POSTGRES=$(bash "$HERE/../tests/postgres/cluster.sh" start "$PG_DIR"); then
  export COBRANCA_BENCH_POSTGRES
  trap 'bash "$HERE/../tests/postgres/cluster.sh" stop "$PG_DIR"' EXIT
else
  echo "no PostgreSQL server: the server cases are skipped" >&2
  rm -rf "$PG_DIR"
fi
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
for e in "$HERE"/e2e.d/*.sh; do
  [ -e "$e" ] || continue
  echo "== $(basename "$e")"
  bash "$e" "$BUILD"
done
