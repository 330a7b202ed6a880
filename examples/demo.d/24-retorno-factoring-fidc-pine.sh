# Returns of the factoring companies (Trend Bank, Kobold, Credit Partners), the funds on the
# common CNAB 400 and Banco do Brasil models (Voiter, Prosper, Indusval, FIDCS Exodus), Pine and
# ABC Brasil.
# Their details name the demo titles and the demo account by key; the demo database knows no
# occurrences at these banks, so rows say so in OBS_IMPORTACAO where the bank is not Bradesco.
echo
echo "== Factoring, FIDC, Pine and ABC Brasil returns"
retorno_family_demo() {  # layout file bank
  "$CLI" retorno "$1" "$HERE/retorno/$2" --db "$OUT/erp.db" --bank "$3" \
    -o "$OUT/retorno-$1.json"
}
retorno_family_demo trend_bank TRENDBANK.RET 237
retorno_family_demo kobold KOBOLD.RET 341
retorno_family_demo creditpartners CREDITPARTNERS.RET 237
retorno_family_demo voiter VOITER.RET 653
retorno_family_demo prosper PROSPER.RET 638
retorno_family_demo indusval INDUSVAL.RET 653
retorno_family_demo fidcs_exodus EXODUS.RET 1
retorno_family_demo pine PINE.RET 643
retorno_family_demo abc_brasil ABCBRASIL.RET 246
echo "posted rows: $OUT/retorno-<layout>.json"
