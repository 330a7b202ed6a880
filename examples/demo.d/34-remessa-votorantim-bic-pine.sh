# Votorantim, UBS Pactual, Rural, Banestes and Paulista; BIC, Bocom BBM, Banco do Nordeste and
# Cruzeiro do Sul; Pine and ABC Brasil remittances from their demo requests. Paulista reads the
# titles' boleto messages from the database.
"$CLI" db load "$OUT/erp.db" "$HERE/remessa/paulista-boletos.json"
for layout in votorantim ubspactual rural banestes bic bocombbm banconordeste cruzeirodosul pine abc_brasil abc_brasilv2; do
  "$CLI" remessa "$layout" "$HERE/remessa/$layout.json" -o "$OUT/$layout.rem"
  echo "$layout remittance: $OUT/$layout.rem"
done
"$CLI" remessa paulista "$HERE/remessa/paulista.json" -o "$OUT/paulista.rem" --db "$OUT/erp.db"
echo "paulista remittance: $OUT/paulista.rem"
