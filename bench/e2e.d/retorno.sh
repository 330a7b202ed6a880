#!/usr/bin/env bash
# End to end: the retorno command imports a 100,000-line Bradesco return of the demo titles
# and writes the rows as JSON; prints the lines per second and the peak memory of the process.
set -euo pipefail
BUILD=${1:?usage: retorno.sh BUILD_DIR}
CLI="$BUILD/cobranca"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export COBRANCA_ROLE_PASSWORD=${COBRANCA_ROLE_PASSWORD:-bench-role-password}
"$CLI" db init "$WORK/erp.db" --demo 2>/dev/null
LINES=100000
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
start=$(date +%s.%N)
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "peak memory: %M kB" "$CLI" retorno bradesco "$WORK/CB150127.RET" --db "$WORK/erp.db" \
    -o "$WORK/rows.json"
else
  "$CLI" retorno bradesco "$WORK/CB150127.RET" --db "$WORK/erp.db" -o "$WORK/rows.json"
fi
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$LINES" 'BEGIN { printf "retorno e2e: %d lines in %.2f s, %.0f lines/s\n", n, e - s, n / (e - s) }'
