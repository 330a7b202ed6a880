# Imports the Bradesco return file of the demo titles (the return screen with bank 237 and the
# demo account, whose files must be named CB*.RET) and stores the posted rows.
echo
echo "== Bradesco return: $HERE/retorno/CB150127.RET"
"$CLI" retorno bradesco "$HERE/retorno/CB150127.RET" --db "$OUT/erp.db" --bank 237 --account 10 \
  -o "$OUT/retorno-bradesco.json" --save
echo "posted rows: $OUT/retorno-bradesco.json"
