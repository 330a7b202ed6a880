#!/usr/bin/env bash
# Builds the seed corpora of the fuzz targets in DIR from the examples, the golden remittances and
# the sample return files. Usage: fuzz/make_seeds.sh DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$1
rm -rf "$OUT"
mkdir -p "$OUT"/{retorno_fuzz,request_json_fuzz,rows_csv_fuzz,db_load_fuzz,validate_fuzz,return_dump_fuzz}

# The return layout of each example return and of each sample folder.
return_layout() {
  local name
  name=$(basename "$1")
  case "$name" in
    CB150127.RET) echo bradesco ;; CNAB240.RET) echo cnab240 ;; CORRESP.RET) echo correspondente_autbank ;;
    CRUZEIRO.RET) echo cruzeirodosul ;; DAYCOVAL102018.RET) echo daycoval_102018 ;; EXODUS.RET) echo fidcs_exodus ;;
    INDUSTRIAL.RET) echo industrial_brasil ;; NORDESTE.RET) echo banconordeste ;; TRENDBANK.RET) echo trend_bank ;;
    S1234515.CRT) echo sicredi ;; SICOOB240.RET | SICOOB400.RET) echo sicoob ;; RedFactoring.ret) echo RedFactoring ;;
    ABCBRASIL.RET) echo abc_brasil ;; CREDITPARTNERS.RET) echo creditpartners ;; UBSPACTUAL.RET) echo ubspactual ;;
    *) name=${name%.*}; echo "$name" | tr '[:upper:]' '[:lower:]' ;;
  esac
}
sample_layout() {
  case "$1" in
    bradesco400) echo bradesco ;; brasil400) echo brasil ;; caixa240 | cnab240-bb | sicredi240) echo cnab240 ;;
    caixa400) echo caixa ;; fibra400) echo fibra ;; hsbc400) echo hsbc ;; itau400) echo itau_jan00 ;;
    nordeste400) echo banconordeste ;; pine400) echo pine ;; santander400) echo santander ;;
    sicoob240 | sicoob400) echo sicoob ;; sicredi400) echo sicredi ;; *) echo "$1" ;;
  esac
}
seed() {  # seed TARGET NAME FIRSTLINE FILE
  { printf '%s\n' "$3"; cat "$4"; } >"$OUT/$1/$2"
}
for f in "$ROOT"/examples/retorno/*; do
  l=$(return_layout "$f")
  seed retorno_fuzz "ex-$(basename "$f")" "$l" "$f"
  seed retorno_fuzz "ex-empty-$(basename "$f")" "$l empty yes" "$f"
  seed return_dump_fuzz "ex-$(basename "$f")" "$l" "$f"
done
for d in "$ROOT"/tests/data/samples/retorno/*/; do
  folder=$(basename "$d")
  l=$(sample_layout "$folder")
  for f in "$d"*; do
    seed retorno_fuzz "sample-$folder-$(basename "$f")" "$l account" "$f"
    opt=""; case "$folder" in *240*) opt=" 240" ;; esac
    seed return_dump_fuzz "sample-$folder-$(basename "$f")" "$l$opt" "$f"
  done
done
for f in "$ROOT"/examples/remessa/*.json; do cp "$f" "$OUT/request_json_fuzz/"; done
cp "$ROOT"/examples/remessa/paulista-boletos.json "$ROOT"/tests/golden/remessa/votorantim/boletos.json "$OUT/db_load_fuzz/"
cp "$ROOT"/tests/golden/remessa/cooperativas/erp.json "$OUT/db_load_fuzz/"
cp "$ROOT"/examples/host/bradesco_rows.csv "$OUT/rows_csv_fuzz/"
printf 'NOME_EMPRESA,VALOR,NUMERO_TITULO\r\n"A, ""B""",0000000150000,1\r\nC,,\r\n' >"$OUT/rows_csv_fuzz/quoted.csv"
for f in "$ROOT"/tests/golden/remessa/*/*.rem; do
  base=$(basename "$f" .rem)
  seed validate_fuzz "$(basename "$(dirname "$f")")-$base" "${base##*.}" "$f"
done
