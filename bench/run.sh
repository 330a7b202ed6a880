#!/usr/bin/env bash
# Runs every benchmark of a build folder, then the end-to-end runs (bench/e2e.d/*.sh).
set -euo pipefail
BUILD=${1:?usage: bench/run.sh BUILD_DIR}
HERE=$(cd "$(dirname "$0")" && pwd)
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
