# The machine's processors side by side: a shell loop that runs no code of ours (the reference),
# then the Bradesco generator over an in-memory dataset (records per second, 10^5 rows), each
# pinned to one processor in turn, the reference just before and just after the generator. On a
# virtual machine the processors need not be equal, nor keep their speed; a generator figure is
# only comparable with another taken on a processor of the same speed (equal references).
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
printf "%-4s %12s %22s %12s\n" CPU "REF S" "GENERATOR RECORDS/S" "REF S"
for ((cpu = 0; cpu < $(nproc); cpu++)); do
  before=$(reference "$cpu")
  rate=$(taskset -c "$cpu" "$BENCH" --benchmark_filter='BM_BradescoRemittance/100000$' --benchmark_repetitions=3 \
           --benchmark_report_aggregates_only=true --benchmark_counters_tabular=true 2>/dev/null |
         awk '/_median/ { print $NF }')
  after=$(reference "$cpu")
  printf "%-4s %12s %22s %12s\n" "$cpu" "$before" "$rate" "$after"
done
