# The global search dialog driven from the command line: the text typed into the search box finds
# one open title, and its number is printed without a click. The dialog runs on the offscreen
# platform here, so the demo needs no display; a build without the forms says so and goes on.
echo
echo "== Search dialog: the open title whose number contains 124"
if found=$(QT_QPA_PLATFORM=offscreen "$CLI" search --db "$OUT/erp.db" \
             "SELECT SEQUENCIAL_TITULO_RECEBER, NUMERO_TITULO, DATA_VENCIMENTO, VALOR_ABERTO FROM QUIBA_FIN.TITULO_RECEBER" \
             --word --field 2 --operator 3 --result 2 --value 124 2>"$OUT/search.err"); then
  echo "title found: $found"
elif grep -q "has no forms" "$OUT/search.err"; then
  cat "$OUT/search.err"
else
  cat "$OUT/search.err" >&2
  exit 1
fi
