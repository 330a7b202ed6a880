# End to end: cobranca remessa bradesco --rows on 10^4, 10^5 and 10^6 CSV rows, the streamed
# rows (the default) side by side with the whole file loaded first (--rows-in-memory): elapsed
# time, records per second and peak memory; both files must be the same.
BUILD=$1
CLI=$BUILD/cobranca
printf "%-10s %-10s %10s %14s %12s\n" ROWS PATH SECONDS "RECORDS/S" "PEAK MB"
for n in 10000 100000 1000000; do
  rows=$BUILD/bench/rows-$n.csv
  [ -f "$rows" ] || "$BUILD/bench/make_rows" "$n" "$rows"
  for path in streamed in-memory; do
    flag=""
    [ "$path" = in-memory ] && flag=--rows-in-memory
    out=$BUILD/bench/rows-$n-$path.rem
    /usr/bin/time -o "$BUILD/bench/time.txt" -f "%e %M" \
      "$CLI" remessa bradesco --rows "$rows" $flag -o "$out" 2>/dev/null
    read -r secs kb < "$BUILD/bench/time.txt"
    awk -v n="$n" -v p="$path" -v s="$secs" -v kb="$kb" 'BEGIN {
      r = (s > 0) ? (n + 2) / s : 0
      printf "%-10d %-10s %10.2f %14.0f %12.1f\n", n, p, s, r, kb / 1024 }'
  done
  if cmp -s "$BUILD/bench/rows-$n-streamed.rem" "$BUILD/bench/rows-$n-in-memory.rem"; then
    echo "$n rows: same file on both paths"
  else
    echo "$n rows: FILES DIFFER" >&2
    exit 1
  fi
done
