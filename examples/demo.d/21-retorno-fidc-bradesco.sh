# Imports the return files of the funds and factoring companies on the Bradesco model: the demo
# titles, each layout with its own positions, credit date and settling rule.
echo
echo "== Returns of funds and factoring companies on the Bradesco model"
for layout in athena qi_quata uy3 finaxis sifra_opiniao vale_cred sulinvest RedFactoring factoring_na; do
  "$CLI" retorno "$layout" "$HERE/retorno/$layout.ret" --db "$OUT/erp.db" --bank 237 \
    -o "$OUT/retorno-$layout.json"
done
echo "posted rows: $OUT/retorno-<layout>.json"
