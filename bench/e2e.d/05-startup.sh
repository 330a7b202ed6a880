# Process start-up: what every run of the command line pays before its first record. The
# command line alone (--help, layouts) and cobranca remessa bradesco on 10^4 and 10^5 CSV rows,
# each run REPEAT times (default 20): mean CPU time (user+sys, task-clock) and wall time, with
# perf stat when it is there, else /usr/bin/time. CPU time is the figure to compare on a machine
# shared with other work; the wall time follows the load.
BUILD=$1
CLI=$BUILD/cobranca
REPEAT=${REPEAT:-20}
printf "%-34s %8s %12s %12s\n" RUN RUNS "CPU MS" "WALL MS"
measure() {  # measure LABEL ARGS...
  local label=$1; shift
  local cpu wall
  if command -v perf >/dev/null && perf stat -x, -e task-clock true 2>/dev/null >/dev/null; then
    local stats
    stats=$(perf stat -x, -e task-clock -r "$REPEAT" "$CLI" "$@" 2>&1 >/dev/null)
    cpu=$(awk -F, '/task-clock/ { print $1 }' <<<"$stats")
    # perf prints the elapsed time only in its human form: time the batch instead.
    local t0 t1
    t0=$(date +%s%N)
    for ((i = 0; i < REPEAT; i++)); do "$CLI" "$@" >/dev/null 2>&1; done
    t1=$(date +%s%N)
    wall=$(awk -v a="$t0" -v b="$t1" -v n="$REPEAT" 'BEGIN { printf "%.2f", (b - a) / n / 1e6 }')
  else
    local sum_cpu=0 sum_wall=0 e u s
    for ((i = 0; i < REPEAT; i++)); do
      /usr/bin/time -o "$BUILD/bench/time.txt" -f "%e %U %S" "$CLI" "$@" >/dev/null 2>&1
      read -r e u s < "$BUILD/bench/time.txt"
      sum_cpu=$(awk -v a="$sum_cpu" -v u="$u" -v s="$s" 'BEGIN { print a + (u + s) * 1000 }')
      sum_wall=$(awk -v a="$sum_wall" -v e="$e" 'BEGIN { print a + e * 1000 }')
    done
    cpu=$(awk -v a="$sum_cpu" -v n="$REPEAT" 'BEGIN { printf "%.2f", a / n }')
    wall=$(awk -v a="$sum_wall" -v n="$REPEAT" 'BEGIN { printf "%.2f", a / n }')
  fi
  printf "%-34s %8d %12.2f %12.2f\n" "$label" "$REPEAT" "$cpu" "$wall"
}
measure "cobranca --help" --help
measure "cobranca layouts" layouts
for n in 10000 100000; do
  rows=$BUILD/bench/rows-$n.csv
  [ -f "$rows" ] || "$BUILD/bench/make_rows" "$n" "$rows"
  measure "remessa bradesco --rows $n" remessa bradesco --rows "$rows" -o "$BUILD/bench/startup-$n.rem"
  rm -f "$BUILD/bench/startup-$n.rem"
done
