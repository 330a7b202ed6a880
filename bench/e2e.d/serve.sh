#!/usr/bin/env bash
# End to end over HTTP: cobranca serve under wrk (20 s each, DURATION to change) on loopback, a
# Bradesco remittance of a 1,000-title JSON request and the import of a 10,000-line Bradesco
# return, at 1, 8 and 32 connections: requests per second, p50 and p99 latency, and the service's
# peak memory (VmHWM, a fresh service per run). The reference is the same work through the
# command line in a loop (one loop, then 8 loops side by side) for the same time; the target is,
# at 8 connections, at least 80 % of the command line's throughput.
set -euo pipefail
BUILD=${1:?usage: serve.sh BUILD_DIR}
CLI="$BUILD/cobranca"
DURATION=${DURATION:-20}
command -v wrk >/dev/null || { echo "serve: wrk is missing (package wrk): skipped"; exit 0; }
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export COBRANCA_ROLE_PASSWORD=${COBRANCA_ROLE_PASSWORD:-bench-role-password}
"$CLI" db init "$WORK/erp.db" --demo 2>/dev/null
"$BUILD/bench/make_rows" 1000 "$WORK/request.json"
LINES=10000
awk -v n="$LINES" 'BEGIN {
  blank = sprintf("%400s", "")
  h = "02RETORNO01COBRANCA" substr(blank, 20)
  print substr(h, 1, 379) "150127" substr(blank, 386, 9) "000001" "\r"
  split("00000000011 00000000029 00000000000", nosso, " ")
  for (i = 1; i <= n; i++) {
    k = (i % 3) + 1
    key = (k == 3) ? "1003" : "0"
    l = "10212345678000195   00090123400123456" sprintf("%010d%015d", 10, key) substr(blank, 1, 8) \
        nosso[k] substr(blank, 1, 27) "06" "100127" substr(blank, 1, 59) sprintf("%013d%013d", 160, 0) \
        substr(blank, 1, 52) sprintf("%013d", 7435) substr(blank, 1, 29) "110127" substr(blank, 1, 17) \
        "00" substr(blank, 1, 56) sprintf("%06d", i + 1)
    print l "\r"
  }
  print "9201237" substr(blank, 8, 387) sprintf("%06d", n + 2) "\r"
}' > "$WORK/CB150127.RET"

# wrk's script: the body of a file, the figures on one line at the end.
wrk_script() {  # wrk_script BODY-FILE CONTENT-TYPE
  cat > "$WORK/post.lua" <<LUA
local f = assert(io.open("$1", "rb"))
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = "$2"
function done(summary, latency, requests)
  local secs = summary.duration / 1e6
  io.write(string.format("FIGURES %d %.2f %.2f %.2f %d %d\n", summary.requests, summary.requests / secs,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    summary.bytes))
end
LUA
}

start_server() {
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$BUILD/cobranca-serve" --listen "127.0.0.1:$port" --db "$WORK/erp.db" --threads 32 2>"$WORK/serve.log" &
  SERVER_PID=$!
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break
    sleep 0.1
  done
  URL="http://127.0.0.1:$port"
}

stop_server() {
  PEAK_KB=$(awk '/VmHWM/ { print $2 }' "/proc/$SERVER_PID/status")
  kill "$SERVER_PID"
  wait "$SERVER_PID" || true
  SERVER_PID=""
}

# The command line in LOOPS loops side by side for DURATION seconds: runs per second.
cli_loop() {  # cli_loop LOOPS COMMAND...
  local loops=$1; shift
  local end=$(( $(date +%s) + DURATION / 2 ))
  for ((l = 0; l < loops; l++)); do
    ( n=0; while [ "$(date +%s)" -lt "$end" ]; do "$@" >/dev/null 2>&1; n=$((n + 1)); done; echo "$n" > "$WORK/loop-$l" ) &
  done
  wait
  local total=0
  for ((l = 0; l < loops; l++)); do total=$((total + $(cat "$WORK/loop-$l"))); done
  awk -v n="$total" -v s="$((DURATION / 2))" 'BEGIN { printf "%.2f", n / s }'
}

printf "%-30s %6s %10s %10s %10s %8s %10s\n" WORK CONNS "REQ/S" "P50 MS" "P99 MS" ERRORS "PEAK MB"
bench() {  # bench LABEL PATH BODY CONTENT-TYPE CLI-COMMAND...
  local label=$1 path=$2 body=$3 type=$4; shift 4
  wrk_script "$body" "$type"
  local at8=""
  for c in 1 8 32; do
    start_server
    local threads=$(( c < 2 ? 1 : 2 ))
    local line
    line=$(wrk -t "$threads" -c "$c" -d "${DURATION}s" --timeout 60s -s "$WORK/post.lua" "$URL$path" | grep '^FIGURES')
    stop_server
    read -r _ _ rps p50 p99 errors _ <<<"$line"
    [ "$c" -eq 8 ] && at8=$rps
    printf "%-30s %6d %10s %10s %10s %8s %10.1f\n" "$label http" "$c" "$rps" "$p50" "$p99" "$errors" \
      "$(awk -v k="$PEAK_KB" 'BEGIN { print k / 1024 }')"
  done
  local one eight
  one=$(cli_loop 1 "$@")
  eight=$(cli_loop 8 "$@")
  printf "%-30s %6s %10s\n" "$label command line" "1 loop" "$one"
  printf "%-30s %6s %10s\n" "$label command line" "8 loops" "$eight"
  awk -v h="$at8" -v c="$eight" -v l="$label" 'BEGIN {
    r = (c > 0) ? 100 * h / c : 0
    printf "%s: http at 8 connections is %.0f %% of the command line in 8 loops (target 80 %%): %s\n", l, r, (r >= 80) ? "met" : "NOT met"
  }'
}

bench "remessa bradesco 1,000 titles" /v1/remessa/bradesco "$WORK/request.json" application/json \
  "$CLI" remessa bradesco "$WORK/request.json" -o "$WORK/cli.REM"
bench "retorno bradesco 10,000 lines" "/v1/retorno/bradesco?file_name=CB150127.RET" "$WORK/CB150127.RET" \
  application/octet-stream "$CLI" retorno bradesco "$WORK/CB150127.RET" --db "$WORK/erp.db" -o "$WORK/rows.json"
