# End to end: cobranca boleto 237 REQUEST -o boletos.pdf on requests of 10^3 and 10^4 Bradesco
# titles (every tenth with a PIX payload, so a QR code), one boleto per page and as a carnê
# (three per page). Each figure is the median of RUNS runs (default 3): elapsed time, pages per
# second, CPU time (user + system: the figure to trust on a machine others share), pages per CPU
# second, the PDF's size and the peak memory. The peak at 10^3 beside the one at 10^4 shows how
# memory grows with the request: the pages are written as they are drawn and never kept.
BUILD=$1
CLI=$BUILD/cobranca
RUNS=${RUNS:-3}
timed() {  # timed OUT-FILE COMMAND...
  if [ -x "$BUILD/bench/timed" ]; then
    "$BUILD/bench/timed" "$@"
  else
    local out=$1; shift
    /usr/bin/time -o "$out" -f "%e %M %U %S %R" "$@"
  fi
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
request() {  # request N FILE
  awk -v n="$1" 'BEGIN {
    pix = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D"
    printf "{\"boletos\": [\n"
    for (i = 1; i <= n; i++) {
      printf "{\"AGENCIA\": \"1234\", \"CARTEIRA\": \"09\", \"NOSSO_NUMERO\": \"%d\", \"CONTA\": \"12345\", ", i
      printf "\"DATA_VENCIMENTO\": \"2027-%02d-%02d\", \"VALOR\": \"%d.%02d\", ", 1 + i % 12, 1 + i % 28, 10 + i % 5000, i % 100
      printf "\"NUMERO_DOCUMENTO\": \"NF %06d\", \"ESPECIE_DOCUMENTO\": \"DM\", \"ACEITE\": \"N\", ", i
      printf "\"NOME_BENEFICIARIO\": \"Quiba Comércio de Ferragens Ltda\", \"DOCUMENTO_BENEFICIARIO\": \"12345678000195\", "
      printf "\"ENDERECO_BENEFICIARIO\": \"Rua das Flores, 100 - Centro - São Paulo/SP - 01001-000\", "
      printf "\"NOME_PAGADOR\": \"Cliente Número %d Ltda\", \"DOCUMENTO_PAGADOR\": \"01234567000189\", ", i
      printf "\"ENDERECO_PAGADOR\": \"Rua das Palmeiras, %d\", \"CIDADE_PAGADOR\": \"Santos\", \"UF_PAGADOR\": \"SP\", ", i
      printf "\"CEP_PAGADOR\": \"11010100\", \"INSTRUCOES\": \"Após o vencimento, multa de R$ 2,00.\\nNão receber após 30 dias.\""
      if (i % 10 == 0) printf ", \"PIX_COPIA_E_COLA\": \"%s\"", pix
      printf "}%s\n", (i < n) ? "," : ""
    }
    printf "]}\n"
  }' > "$2"
}
printf "%-8s %-6s %6s %9s %9s %9s %12s %9s %9s\n" BOLETOS KIND PAGES SECONDS "PAGES/S" "CPU S" "PAGES/CPU S" "PDF MB" "PEAK MB"
for n in 1000 10000; do
  req=$BUILD/bench/boletos-$n.json
  request "$n" "$req"
  for kind in page carne; do
    args=(boleto 237 "$req" -o "$BUILD/bench/boletos-$n-$kind.pdf")
    [ "$kind" = carne ] && args+=(--carne)
    : > "$BUILD/bench/boleto-times.txt"
    for ((i = 0; i < RUNS; i++)); do
      timed "$BUILD/bench/time.txt" "$CLI" "${args[@]}" 2>/dev/null
      cat "$BUILD/bench/time.txt" >> "$BUILD/bench/boleto-times.txt"
    done
    [ "$kind" = carne ] && pages=$(( (n + 2) / 3 )) || pages=$n
    t=$BUILD/bench/boleto-times.txt
    secs=$(awk '{ print $1 }' "$t" | median)
    cpu=$(awk '{ print $3 + $4 }' "$t" | median)
    kb=$(awk '{ print $2 }' "$t" | median)
    bytes=$(stat -c %s "$BUILD/bench/boletos-$n-$kind.pdf")
    awk -v n="$n" -v k="$kind" -v p="$pages" -v s="$secs" -v c="$cpu" -v b="$bytes" -v kb="$kb" 'BEGIN {
      printf "%-8d %-6s %6d %9.3f %9.0f %9.3f %12.0f %9.1f %9.1f\n", n, k, p, s, (s > 0) ? p / s : 0, c,
        (c > 0) ? p / c : 0, b / 1048576, kb / 1024 }'
  done
done
