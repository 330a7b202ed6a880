# HSBC, Citibank, Safra and Daycoval remittances from their demo requests.
for layout in hsbc citibank safra safrav1 safrav2 safrav3 daycoval daycovalv1 daycoval_102018 daycovalv2; do
  "$CLI" --db "$OUT/erp.db" remessa "$layout" "$HERE/remessa/$layout.json" -o "$OUT/$layout.rem"
  echo "$layout remittance: $OUT/$layout.rem"
done
