# End to end: cobranca remessa bradesco on 10^4, 10^5 and 10^6 CSV rows (--rows) and on JSON
# requests of 10^4 and 10^5 rows, each read as today's path does it (the whole input loaded
# first: --rows-in-memory) and streamed (the default: rows read while the records are written):
# elapsed time, records per second, CPU time (user + system, both threads: the figure to trust on
# a machine others share) and peak memory; both paths must give the same file.
BUILD=$1
CLI=$BUILD/cobranca
printf "%-8s %-6s %-10s %10s %14s %10s %12s\n" ROWS INPUT PATH SECONDS "RECORDS/S" "CPU S" "PEAK MB"
run() {  # run N INPUT-KIND FILE
  local n=$1 kind=$2 file=$3
  for path in in-memory streamed; do
    local args=(remessa bradesco)
    [ "$kind" = csv ] && args+=(--rows "$file") || args+=("$file")
    [ "$path" = in-memory ] && args+=(--rows-in-memory)
    local out=$BUILD/bench/rows-$n-$kind-$path.rem
    /usr/bin/time -o "$BUILD/bench/time.txt" -f "%e %M %U %S" "$CLI" "${args[@]}" -o "$out" 2>/dev/null
    read -r secs kb user sys < "$BUILD/bench/time.txt"
    awk -v n="$n" -v k="$kind" -v p="$path" -v s="$secs" -v kb="$kb" -v u="$user" -v y="$sys" 'BEGIN {
      r = (s > 0) ? (n + 2) / s : 0
      printf "%-8d %-6s %-10s %10.2f %14.0f %10.2f %12.1f\n", n, k, p, s, r, u + y, kb / 1024 }'
  done
  if cmp -s "$BUILD/bench/rows-$n-$kind-streamed.rem" "$BUILD/bench/rows-$n-$kind-in-memory.rem"; then
    echo "$n $kind rows: same file on both paths"
  else
    echo "$n $kind rows: FILES DIFFER" >&2
    exit 1
  fi
  rm -f "$BUILD/bench/rows-$n-$kind-streamed.rem" "$BUILD/bench/rows-$n-$kind-in-memory.rem"
}
for n in 10000 100000 1000000; do
  rows=$BUILD/bench/rows-$n.csv
  [ -f "$rows" ] || "$BUILD/bench/make_rows" "$n" "$rows"
  run "$n" csv "$rows"
done
for n in 10000 100000; do
  request=$BUILD/bench/rows-$n.json
  [ -f "$request" ] || "$BUILD/bench/make_rows" "$n" "$request"
  run "$n" json "$request"
done
