# FEBRABAN CNAB 240 (Sicoob) and correspondent-bank (Banco Original) remittances.
"$CLI" --db "$OUT/erp.db" remessa cnab240 "$HERE/remessa/cnab240.json" -o "$OUT/CB151242.REM"
echo "CNAB 240 remittance: $OUT/CB151242.REM"
"$CLI" --db "$OUT/erp.db" remessa correspondente_autbank "$HERE/remessa/correspondente_autbank.json" -o "$OUT/CO151201.REM"
echo "Correspondent remittance: $OUT/CO151201.REM"
