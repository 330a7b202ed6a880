# Caixa and the credit cooperatives: the boleto messages come from the templates in the ERP
# database, so these layouts run with --db. Sicoob in its CNAB 400 form and its CNAB 240 form.
for layout in caixa caixav2 sicredi sicrediv1 sicoob; do
  "$CLI" remessa "$layout" "$HERE/remessa/$layout.json" -o "$OUT/$layout.rem" --db "$OUT/erp.db"
  echo "$layout remittance: $OUT/$layout.rem"
done
"$CLI" remessa sicoob "$HERE/remessa/sicoob.json" -o "$OUT/sicoob-240.rem" --db "$OUT/erp.db" --layout-index 0
echo "sicoob CNAB 240 remittance: $OUT/sicoob-240.rem"
