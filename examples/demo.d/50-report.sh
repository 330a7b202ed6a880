# FIN102, the customer-occurrences report of the demo customers in December 2026, every bureau,
# written as PDF without a window.
echo
echo "== Customer-occurrences report (FIN102)"
"$CLI" report occurrences --db "$OUT/erp.db" --from 01/12/2026 --to 31/12/2026 --types E,S,P,Z,B \
  --pdf "$OUT/FIN102-ocorrencias.pdf" >/dev/null
echo "report PDF: $OUT/FIN102-ocorrencias.pdf"
