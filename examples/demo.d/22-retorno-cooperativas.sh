# Returns of the cooperatives, the generic CNAB 240, the correspondent bank, Safra and Daycoval.
# Their details name the demo titles by key; the demo database has neither accounts nor
# occurrences at these banks, so each row says so in OBS_IMPORTACAO.
echo
echo "== Cooperative, CNAB 240, correspondent-bank, Safra and Daycoval returns"
retorno_demo() {  # layout file bank [options...]
  local layout=$1 file=$2 bank=$3
  shift 3
  "$CLI" retorno "$layout" "$HERE/retorno/$file" --db "$OUT/erp.db" --bank "$bank" "$@" \
    -o "$OUT/retorno-$layout-${file%.*}.json"
}
retorno_demo sicredi S1234515.CRT 748
retorno_demo sicoob SICOOB400.RET 756
retorno_demo sicoob SICOOB240.RET 756 --layout-index 0
retorno_demo cnab240 CNAB240.RET 1 --layout-index 0
retorno_demo correspondente_autbank CORRESP.RET 246
retorno_demo safra SAFRA.RET 422
retorno_demo safrav1 SAFRA.RET 422
retorno_demo daycoval DAYCOVAL.RET 707
retorno_demo daycoval_102018 DAYCOVAL102018.RET 707
echo "posted rows: $OUT/retorno-<layout>-<file>.json"
