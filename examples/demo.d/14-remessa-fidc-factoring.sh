# FIDC remittances on the Bradesco model and the factoring layouts from their demo requests
# (Kobold asks the database for each title's check digit).
for layout in athena qi_quata uy3 finaxis sulinvest vale_cred sifra_opiniao trend_bank kobold zfac creditpartners factoring_na; do
  "$CLI" remessa "$layout" "$HERE/remessa/$layout.json" -o "$OUT/$layout.rem" --db "$OUT/erp.db"
  echo "$layout remittance: $OUT/$layout.rem"
done
