# The service: cobranca serve on a free loopback port; one remittance and one return sent with
# curl must give the command line's files byte for byte; then SIGTERM stops it.
echo
echo "== cobranca serve (HTTP/JSON)"
SERVE_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
SERVE_URL="http://127.0.0.1:$SERVE_PORT"
"$CLI" serve --listen "127.0.0.1:$SERVE_PORT" --db "$OUT/erp.db" 2>"$OUT/serve.log" &
SERVE_PID=$!
for _ in $(seq 100); do curl -sf "$SERVE_URL/healthz" >/dev/null 2>&1 && break; sleep 0.1; done
curl -sS --fail -H 'Content-Type: application/json' --data-binary "@$HERE/remessa/bradesco.json" \
  -o "$OUT/serve-CB151201.REM" "$SERVE_URL/v1/remessa/bradesco"
"$CLI" --db "$OUT/erp.db" remessa bradesco "$HERE/remessa/bradesco.json" -o "$OUT/serve-cli-CB151201.REM" 2>/dev/null
cmp "$OUT/serve-CB151201.REM" "$OUT/serve-cli-CB151201.REM"
echo "remittance over HTTP: $OUT/serve-CB151201.REM (the command line's bytes)"
curl -sS --fail --data-binary "@$HERE/retorno/CB150127.RET" -o "$OUT/serve-retorno-bradesco.json" \
  "$SERVE_URL/v1/retorno/bradesco?bank=237&account=10&file_name=CB150127.RET"
"$CLI" retorno bradesco "$HERE/retorno/CB150127.RET" --db "$OUT/erp.db" --bank 237 --account 10 \
  -o "$OUT/serve-cli-retorno-bradesco.json" 2>/dev/null
cmp "$OUT/serve-retorno-bradesco.json" "$OUT/serve-cli-retorno-bradesco.json"
echo "return rows over HTTP: $OUT/serve-retorno-bradesco.json (the command line's bytes)"
kill -TERM "$SERVE_PID"
wait "$SERVE_PID"
echo "service stopped; its log: $OUT/serve.log"
