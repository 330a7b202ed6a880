# The file tools: every remittance the demo wrote reads back clean through its layout's field
# tables; the Bradesco remittance's header dumped field by field; every example return dumped
# through its layout's records; occurrences and their motives explained from the demo database.
echo
echo "== validate every remittance written"
"$CLI" validate bradesco "$OUT/CB151201.REM" > "$OUT/validate-bradesco.txt"
tail -n 1 "$OUT/validate-bradesco.txt"
for rem in "$OUT"/*.rem; do
  layout=$(basename "$rem" .rem)
  layout=${layout%%-*}   # sicoob-240.rem: the Sicoob layout at another layout index
  "$CLI" validate "$layout" "$rem" > "$OUT/validate-$layout.txt"
  tail -n 1 "$OUT/validate-$layout.txt"
done
echo
echo "== dump: the Bradesco remittance's header"
head -c 402 "$OUT/CB151201.REM" > "$OUT/bradesco-header.txt"
"$CLI" dump bradesco "$OUT/bradesco-header.txt" > "$OUT/dump-bradesco.txt"
head -n 8 "$OUT/dump-bradesco.txt"
echo
echo "== dump: the Bradesco return, as JSON: $OUT/dump-retorno-bradesco.json"
"$CLI" dump bradesco --retorno "$HERE/retorno/CB150127.RET" --json > "$OUT/dump-retorno-bradesco.json"
echo
echo "== dump: the Sicoob CNAB 240 return's first title (segments T and U)"
"$CLI" dump sicoob --retorno "$HERE/retorno/SICOOB240.RET" | sed -n '/segment T/,/^line 5/p' | grep -v "not read" | head -n 24
echo
echo "== explain: Bradesco occurrence 03 with motives 08 and 17"
"$CLI" --db "$OUT/erp.db" explain bradesco 03 0817
echo
echo "== explain: Banco do Nordeste occurrence 03, its error flags"
"$CLI" --db "$OUT/erp.db" explain banconordeste 03 "1 1" --bank 4
