# Returns of Fibra, Sofisa, Industrial do Brasil, Rendimento, BIC, Bocom BBM, Banco do Nordeste,
# Cruzeiro do Sul, Votorantim, UBS Pactual, Rural, Banestes and Paulista. Their details name the
# demo titles and account by key; the demo database has no occurrences at these banks, so each
# row says so in OBS_IMPORTACAO.
echo
echo "== Returns of Fibra, Sofisa and the mid-size banks"
retorno_banco() {  # layout file bank
  "$CLI" retorno "$1" "$HERE/retorno/$2" --db "$OUT/erp.db" --bank "$3" -o "$OUT/retorno-$1.json"
}
retorno_banco fibra FIBRA.RET 224
retorno_banco fibrav3 FIBRAV3.RET 224
retorno_banco fibrav4 FIBRAV3.RET 224
retorno_banco sofisa SOFISA.RET 637
retorno_banco sofisa_v2 SOFISA.RET 637
retorno_banco industrial_brasil INDUSTRIAL.RET 604
retorno_banco rendimento RENDIMENTO.RET 633
retorno_banco bic BIC.RET 320
retorno_banco bocombbm BOCOMBBM.RET 107
retorno_banco banconordeste NORDESTE.RET 4
retorno_banco cruzeirodosul CRUZEIRO.RET 229
retorno_banco votorantim VOTORANTIM.RET 655
retorno_banco ubspactual UBSPACTUAL.RET 208
retorno_banco rural RURAL.RET 453
retorno_banco banestes BANESTES.RET 21
retorno_banco paulista PAULISTA.RET 611
echo "posted rows: $OUT/retorno-<layout>.json"
