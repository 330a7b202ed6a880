# Boletos: one per page for several banks (the Bradesco request carries a PIX payload, printed as
# its QR code), then a carnê page of three installments, joined into one PDF.
echo
echo "== Boletos (PDF)"
BOLETOS=$HERE/boleto
parts=()
for pair in 237:bradesco.json 001:brasil.json 341:itau.csv 104:caixa.json 033:santander.csv 748:sicredi.json \
            756:sicoob.json; do
  bank=${pair%%:*}
  "$CLI" boleto "$bank" "$BOLETOS/${pair#*:}" -o "$OUT/boletos-$bank.pdf"
  parts+=("$OUT/boletos-$bank.pdf")
done
"$CLI" boleto 756 "$BOLETOS/carne_sicoob.json" -o "$OUT/boletos-carne.pdf" --carne
parts+=("$OUT/boletos-carne.pdf")
pdfunite "${parts[@]}" "$OUT/boletos.pdf"
rm -f "${parts[@]}"
echo "boletos PDF: $OUT/boletos.pdf ($(pdfinfo "$OUT/boletos.pdf" | awk '/^Pages:/ { print $2 }') pages)"
