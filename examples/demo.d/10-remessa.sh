# Bradesco remittance from the demo request.
"$CLI" --db "$OUT/erp.db" remessa bradesco "$HERE/remessa/bradesco.json" -o "$OUT/CB151201.REM"
echo "Bradesco remittance: $OUT/CB151201.REM"
