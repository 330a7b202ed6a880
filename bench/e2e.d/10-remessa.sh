# End to end: cobranca remessa bradesco on 10^4, 10^5 and 10^6 CSV rows (--rows) and on JSON
# requests of 10^4 and 10^5 rows, each read as the former path does it (the whole input loaded
# first: --rows-in-memory) and streamed (the default: rows read while the records are written).
# The two paths run interleaved, RUNS times each (default 5; 3 at 10^6), and each figure is the
# median of its runs: elapsed time, records per second, CPU time (user + system, every thread:
# the figure to trust on a machine others share), records per CPU second, peak memory and page
# faults. Both paths must give the same file.
#
# The process's fixed cost (start, set-up, exit) is a one-row run of the same kind and path
# (3 x RUNS runs); NET REC/S and NET REC/CPU S are the rates of the rows beyond it,
# N / (T(N) - T(1)), so that the pipeline's own flatness shows apart from the start-up.
BUILD=$1
CLI=$BUILD/cobranca
RUNS=${RUNS:-5}
# Runs of a few milliseconds are timed to the microsecond (bench/timed.cpp); /usr/bin/time
# (to 10 ms) when that is not built.
timed() {  # timed OUT-FILE COMMAND...
  if [ -x "$BUILD/bench/timed" ]; then
    "$BUILD/bench/timed" "$@"
  else
    local out=$1; shift
    /usr/bin/time -o "$out" -f "%e %M %U %S %R" "$@"
  fi
}
printf "%-8s %-6s %-10s %9s %12s %9s %12s %9s %8s %12s %12s\n" ROWS INPUT PATH SECONDS "RECORDS/S" "CPU S" \
  "REC/CPU S" "PEAK MB" FAULTS "NET REC/S" "NET REC/CPU"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A FIXED_S FIXED_CPU
run() {  # run N INPUT-KIND FILE
  local n=$1 kind=$2 file=$3 runs=$RUNS
  [ "$n" -ge 1000000 ] && [ "$runs" -gt 3 ] && runs=3
  [ "$n" -le 1 ] && runs=$((RUNS * 3))
  local path
  for path in in-memory streamed; do : > "$BUILD/bench/times-$path.txt"; done
  for ((i = 0; i < runs; i++)); do
    for path in in-memory streamed; do
      local args=(remessa bradesco)
      [ "$kind" = csv ] && args+=(--rows "$file") || args+=("$file")
      [ "$path" = in-memory ] && args+=(--rows-in-memory)
      local out=$BUILD/bench/rows-$n-$kind-$path.rem
      rm -f "$out"
      timed "$BUILD/bench/time.txt" "$CLI" "${args[@]}" -o "$out" 2>/dev/null
      cat "$BUILD/bench/time.txt" >> "$BUILD/bench/times-$path.txt"
    done
  done
  for path in in-memory streamed; do
    local t=$BUILD/bench/times-$path.txt
    local secs kb cpu faults
    secs=$(awk '{ print $1 }' "$t" | median)
    kb=$(awk '{ print $2 }' "$t" | median)
    cpu=$(awk '{ print $3 + $4 }' "$t" | median)
    faults=$(awk '{ print $5 }' "$t" | median)
    if [ "$n" -le 1 ]; then
      FIXED_S[$kind-$path]=$secs
      FIXED_CPU[$kind-$path]=$cpu
    fi
    awk -v n="$n" -v k="$kind" -v p="$path" -v s="$secs" -v kb="$kb" -v c="$cpu" -v f="$faults" \
      -v s1="${FIXED_S[$kind-$path]:-0}" -v c1="${FIXED_CPU[$kind-$path]:-0}" 'BEGIN {
      r = (s > 0) ? (n + 2) / s : 0
      rc = (c > 0) ? (n + 2) / c : 0
      if (n <= 1) { net = "(fixed)"; netc = "(fixed)" }
      else {
        net = (s > s1) ? sprintf("%.0f", n / (s - s1)) : "-"
        netc = (c > c1) ? sprintf("%.0f", n / (c - c1)) : "-"
      }
      printf "%-8d %-6s %-10s %9.4f %12.0f %9.4f %12.0f %9.1f %8d %12s %12s\n", n, k, p, s, r, c, rc, kb / 1024, f, net, netc }'
  done
  if cmp -s "$BUILD/bench/rows-$n-$kind-streamed.rem" "$BUILD/bench/rows-$n-$kind-in-memory.rem"; then
    echo "$n $kind rows: same file on both paths"
  else
    echo "$n $kind rows: FILES DIFFER" >&2
    exit 1
  fi
  rm -f "$BUILD/bench/rows-$n-$kind-streamed.rem" "$BUILD/bench/rows-$n-$kind-in-memory.rem"
}
for n in 1 10000 100000 1000000; do
  rows=$BUILD/bench/rows-$n.csv
  [ -f "$rows" ] || "$BUILD/bench/make_rows" "$n" "$rows"
  run "$n" csv "$rows"
done
for n in 1 10000 100000; do
  request=$BUILD/bench/rows-$n.json
  [ -f "$request" ] || "$BUILD/bench/make_rows" "$n" "$request"
  run "$n" json "$request"
done
