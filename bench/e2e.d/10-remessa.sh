# End to end: cobranca remessa bradesco from a 10^6-row CSV; elapsed time and peak memory.
BUILD=$1
ROWS=$BUILD/bench/rows-1e6.csv
[ -f "$ROWS" ] || "$BUILD/bench/make_rows" 1000000 "$ROWS"
echo "CSV: $(du -m "$ROWS" | cut -f1) MB"
/usr/bin/time -f "remessa 1e6 rows from CSV: %e s elapsed, %M KB peak memory" \
  "$BUILD/cobranca" remessa bradesco --rows "$ROWS" -o "$BUILD/bench/rows-1e6.rem"
