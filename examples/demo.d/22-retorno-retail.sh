# Imports the return files of the retail banks (Banco do Brasil, Caixa, Santander, Banespa,
# Unibanco, HSBC, Citibank, Itaú): the demo titles are found by the keys the lines carry.
echo
echo "== Returns of the retail banks"
for layout in brasil caixa caixav2 santander banespa unibanco hsbc citibank itau_jan00; do
  "$CLI" retorno "$layout" "$HERE/retorno/$layout.ret" --db "$OUT/erp.db" \
    -o "$OUT/retorno-$layout.json"
done
echo "posted rows: $OUT/retorno-<layout>.json"
