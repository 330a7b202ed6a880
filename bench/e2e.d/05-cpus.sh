# The machine's processors side by side: a shell loop that runs no code of ours (the reference),
# then the Bradesco generator over an in-memory dataset (records per second, 10^5 rows), each
# pinned to one processor in turn. On a virtual machine the processors need not be equal; a
# generator figure is only comparable with another taken on a processor of the same speed.
BUILD=$1
BENCH=$BUILD/bench/bench_remessa
if ! command -v taskset >/dev/null || [ ! -x "$BENCH" ]; then
  echo "taskset or bench_remessa missing: processors not compared"
  exit 0
fi
reference() {  # seconds of a fixed shell loop on processor $1
  local start end
  start=$(date +%s.%N)
  taskset -c "$1" bash -c 'for ((i = 0; i < 1000000; i++)); do :; done'
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
printf "%-4s %16s %22s\n" CPU "REFERENCE S" "GENERATOR RECORDS/S"
for ((cpu = 0; cpu < $(nproc); cpu++)); do
  ref=$(reference "$cpu")
  rate=$(taskset -c "$cpu" "$BENCH" --benchmark_filter='BM_BradescoRemittance/100000$' --benchmark_repetitions=3 \
           --benchmark_report_aggregates_only=true --benchmark_counters_tabular=true 2>/dev/null |
         awk '/_median/ { print $NF }')
  printf "%-4s %16s %22s\n" "$cpu" "$ref" "$rate"
done
