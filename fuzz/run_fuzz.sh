#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each and prints, per target, the executions, the corpus size
# and the crashes. Usage: fuzz/run_fuzz.sh BUILD_DIR [SECONDS]   (FUZZ_JOBS=2: two targets at a time)
#
# Corpora: BUILD_DIR/corpus/<target> grows from run to run; the seeds are made afresh from
# examples/ and tests/data/samples/ (the return files published by other CNAB libraries, see their
# README), and fuzz/regressions/<target> holds every input that once crashed a target.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$1
SECONDS_EACH=${2:-60}
JOBS=${FUZZ_JOBS:-1}
TARGETS=(retorno_fuzz request_json_fuzz rows_csv_fuzz db_load_fuzz validate_fuzz return_dump_fuzz)

"$ROOT/fuzz/make_seeds.sh" "$BUILD/seeds"

run_one() {  # run_one TARGET
  local t=$1 corpus="$BUILD/corpus/$t" crashes="$BUILD/crashes/$t" log="$BUILD/logs/$t.log"
  mkdir -p "$corpus" "$crashes" "$BUILD/logs" "$ROOT/fuzz/regressions/$t"
  rm -f "$crashes"/*
  # New inputs go to the first folder; the seeds and regression inputs are read only.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  COBRANCA_ROLE_PASSWORD=fuzz-role-password \
    "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=3072 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "$BUILD/seeds/$t" "$ROOT/fuzz/regressions/$t" >"$log" 2>&1 || true
}

if [ "$JOBS" -gt 1 ]; then
  running=0
  for t in "${TARGETS[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then wait -n; running=$((running - 1)); fi
  done
  wait
else
  for t in "${TARGETS[@]}"; do run_one "$t"; done
fi

status=0
printf '%-20s %12s %8s %8s\n' TARGET EXECUTIONS CORPUS CRASHES
for t in "${TARGETS[@]}"; do
  log="$BUILD/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$BUILD/corpus/$t" -type f | wc -l)
  crashes=$(find "$BUILD/crashes/$t" -type f | wc -l)
  # A target that died before its statistics (a crash, a leak, a timeout) counts as crashed.
  if [ -z "$execs" ]; then execs="?"; [ "$crashes" -eq 0 ] && crashes=1; fi
  printf '%-20s %12s %8s %8s\n' "$t" "$execs" "$corpus" "$crashes"
  if [ "$crashes" -ne 0 ]; then
    status=1
    echo "  $t: see $log and $BUILD/crashes/$t/" >&2
  fi
done
exit $status
