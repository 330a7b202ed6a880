# Itaú and Santander-group remittances from their demo requests.
for layout in itau_jan00 itau_jan00Evolut itau santander santanderV2_0 banespa unibanco real; do
  "$CLI" --db "$OUT/erp.db" remessa "$layout" "$HERE/remessa/$layout.json" -o "$OUT/$layout.rem"
  echo "$layout remittance: $OUT/$layout.rem"
done
