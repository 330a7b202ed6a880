# Industrial do Brasil, Rendimento, Fibra and Sofisa remittances from their demo requests.
for layout in industrial_brasil industrial_brasilv2 industrial_brasilv3 rendimento rendimento_v2 \
              fibra fibra_v3 fibra_v4 fibra_v5 sofisa sofisav2 sofisav2_sacador sofisav3_sacador; do
  "$CLI" --db "$OUT/erp.db" remessa "$layout" "$HERE/remessa/$layout.json" -o "$OUT/$layout.rem"
  echo "$layout remittance: $OUT/$layout.rem"
done
