// Bradesco (bank 237) CNAB 400 remittance: header, detail (400, or 444 with the electronic
// invoice key), trailer. Rows in position order, as in the bank's manual.
#include "remessa/bradesco/bradesco.h"

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::bradesco {

using namespace layout;

// Rounding to zero places gives back the same value only when there is no fraction, so a whole
// amount prints as bare integer digits: 1250 gives "1250". An amount with a fraction takes
// to_string and keeps it.
std::string amount_text(Decimal d) {
  if (d.round_half_even(0) == d) return std::to_string(d.round_half_even(0).units());
  return d.to_string();
}

// Both tests must hold: the abatement-only flag is zero and the collection type is 2. discount()
// and abatement() both branch on this answer, which keeps the two fields of one record consistent.
bool discounted_with_abatement(Context& ctx) {
  static const int only_abatement = col("POSSUE_APENAS_INST_ABATIMENTO").column_id();
  static const int tipo_cobranca = col("TIPO_COBRANCA").column_id();
  // Asked by the discount and the abatement fields of the same record: read once per record.
  static const int memo = Context::memo_slot();
  // The memo holds an integer, so the lambda returns 0 or 1 and the comparison turns it back into
  // a bool. The slot is static, so each caller shares the one result for the record.
  return ctx.once(memo, [&]() -> std::int64_t {
    return ctx.number(only_abatement).is_zero() && ctx.number(tipo_cobranca) == Decimal(2);
  }) != 0;
}

// Returns a new record and leaves the source as it was, so the 400-column form stays usable beside
// it. Positions 401 to 444 are 44 columns, and a shorter key gets zeros in front.
Record with_invoice_key(const Record& detail, std::string name) {
  return detail.extended(std::move(name), 444, {
      {401, 444, pad_left_zeros(col("CHAVE_ACESSO_NFE"))},
  });
}

// A refusal also closes the generation, so callers just return on false and must not close it
// again.
bool accept_layout(Generation& g) {
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Bradesco.");
      g.close();
      return false;
    // Both indexes pass alike. Whether a row gets the invoice key is decided later, from its
    // LAYOUT_REMESSA column.
    case kLayoutCnab400:
    case kLayoutCnab444:
      return true;
    default:
      g.refuse("Layout não disponível para o Banco Bradesco.");
      g.close();
      return false;
  }
}

// The widths 4, 5, 7 and 1 add up to the 17 columns of positions 21 to 37. Portfolio 9, agency
// 1234, account 56789 and digit 0 give "00090123400567890". Changing one width shifts the pieces
// after it.
std::string company_identification(const Context& ctx) {
  static const int carteira = col("CARTEIRA_IMPRESSAO").column_id();
  static const int agencia = col("PREFIXO_AGENCIA").column_id();
  static const int conta = col("CONTA_CORRENTE").column_id();
  static const int digito = col("DIGITO_CONTA_CORRENTE").column_id();
  return FormatField(ctx.text(carteira), 'N', true, 4) + FormatField(ctx.text(agencia), 'N', true, 5) +
         FormatField(ctx.text(conta), 'N', true, 7) + FormatField(ctx.text(digito), 'N', true, 1);
}

// The column is resolved to its id here and captured by value, so the rule does not hold on to the
// name passed in.
Expr bank_number(std::string_view column) {
  const int id = col(column).column_id();
  return rule_into([id](Context& ctx, FieldText& out) {
    // Upper-casing (a to z) commutes with the trim, the fill and the cut.
    const std::string_view v = trim(ctx.text(id));
    // The comparison is on the exact trimmed text: blank, "." and "0" count as no number and give
    // zeros across the field, while "000" takes the text branch.
    if (v.empty() || v == "." || v == "0") {
      out.repeat('0', static_cast<std::size_t>(out.width()));
    } else {
      out.fill(v, 'A', true);
    }
  });
}

// With discount 500 and abatement 200 on a discounted collection, this field carries 700 and
// abatement() writes zeros. Otherwise the column's text is filled directly, with no conversion to
// a number.
Expr discount() {
  static const int desconto = col("VALOR_DESCONTO").column_id();
  static const int abatimento = col("VALOR_ABATIMENTO").column_id();
  return rule_into([](Context& ctx, FieldText& out) {
    if (discounted_with_abatement(ctx)) {
      out.fill_number(ctx.number(desconto) + ctx.number(abatimento), 'N');
    } else {
      out.fill(ctx.text(desconto), 'N');
    }
  });
}

// Must use the same test as discount(): if only one of them changed, the abatement would be
// counted twice or dropped.
Expr abatement() {
  static const int abatimento = col("VALOR_ABATIMENTO").column_id();
  return rule_into([](Context& ctx, FieldText& out) {
    out.fill(discounted_with_abatement(ctx) ? std::string_view("0") : ctx.text(abatimento), 'N');
  });
}

const Record& header() {
  static const Record r{"bradesco header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, A(lit("COBRANCA"))},
      { 27,  46, N(col("CODIGO_EMPRESA_BANCO"))},
      { 47,  76, A(strip(up(col("NOME_EMPRESA"))))},
      { 77,  94, A(lit("237BRADESCO"))},
      { 95, 100, N(col("DATA_REMESSA"))},
      {101, 108, blanks()},
      {109, 110, lit("MX")},
      {111, 117, N(col("NUMERO_REMESSA"))},
      {118, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The variants are derived from this record with with(), so a change to a position here reaches
// each of them that does not replace that position.
const Record& detail() {
  static const Record r{"bradesco detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   6, lit("00000")},
      {  7,   7, lit("0")},
      {  8,  12, lit("00000")},
      { 13,  19, lit("0000000")},
      { 20,  20, lit("0")},
      { 21,  37, value("company_identification")},
      { 38,  62, A(up(col("SEU_NUMERO")))},
      { 63,  65, lit("000")},
      { 66,  70, rule_into([](Context& ctx, FieldText& out) {
                   static const int multa = col("PORCENTAGEM_MULTA_CHAR").column_id();
                   // Zero and negative percentages both mean no fine. The test reads the column as
                   // a number, but the field is filled from its text.
                   if (ctx.number(multa) <= Decimal(0)) {
                     out.append("00000");
                   } else {
                     // The flag takes position 66 and leaves four columns for the percentage: text
                     // "200" gives "20200".
                     out.put('2');
                     out.fill(ctx.text(multa), 'N', 4);
                   }
                 })},
      { 71,  82, bank_number("NOSSO_NUMERO")},
      { 83,  92, lit("0000000000")},
      { 93,  93, rule_into([](Context& ctx, FieldText& out) {
                   static const int imprime = col("IMPRIME_BOLETO").column_id();
                   out.put(ctx.integer(imprime) == 1 ? '2' : '1');
                 })},
      { 94,  94, lit("N")},
      { 95, 104, blanks()},
      {105, 105, blanks()},
      {106, 106, lit("2")},
      {107, 108, blanks()},
      {109, 110, N(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, A(up(col("NUMERO_TITULO")))},
      {121, 126, N(col("DATA_VENCIMENTO"))},
      {127, 139, N(col("VALOR"))},
      {140, 142, lit("000")},
      {143, 147, lit("00000")},
      {148, 149, rule_into([](Context& ctx, FieldText& out) {
                   static const int especie = col("ESPECIE_BOLETO").column_id();
                   const std::string_view e = ctx.text(especie);
                   // Exact match, with no trimming or upper-casing, so a blank or unlisted kind
                   // falls to "99".
                   out.append(e == "DM" ? "01" : e == "NP" ? "02" : "99");
                 })},
      {150, 150, rule_into([](Context& ctx, FieldText& out) {
                   static const int aceite = col("ACEITE_COBRANCA").column_id();
                   // Only an upper-case "S" alone gives 'A'; "s", blank or longer text gives 'N'.
                   out.put(ctx.text(aceite) == "S" ? 'A' : 'N');
                 })},
      {151, 156, N(col("DATA_EMISSAO"))},
      {157, 158, N(col("INSTRUCAO_1"))},
      {159, 160, N(col("INSTRUCAO_2"))},
      {161, 173, N(col("VALOR_MORA_DIARIA"))},
      {174, 179, N(col("DATA_DESCONTO"))},
      {180, 192, discount()},
      {193, 205, lit("0000000000000")},
      {206, 218, abatement()},
      {219, 220, N(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, N(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, strip(A(up(col("RAZAO_SOCIAL_CLIENTE"))))},
      {275, 299, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {300, 312, strip(A(up(col("CIDADE_CLIENTE"))))},
      {313, 314, strip(A(up(col("UF_CLIENTE"))))},
      {315, 326, blanks()},
      {327, 334, N(col("CEP_CLIENTE"))},
      {335, 394, rule_into([](Context& ctx, FieldText& out) {
                   static const int imprime = col("IMPRIME_SACADOR_AVALISTA").column_id();
                   // Built once, on the first record that gets here, then evaluated for each title
                   // into the same 60 columns.
                   static const Expr sacador = strip(A(up(col("SACADOR_AVALISTA"))));
                   if (ctx.integer(imprime) == 1) {
                     out.eval(ctx, sacador);
                   } else {
                     out.repeat(' ', static_cast<std::size_t>(out.width()));
                   }
                 })},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// Calling detail() here builds the base record first if needed, so the order in which the records
// are first used does not matter.
const Record& detail_444() {
  static const Record r = with_invoice_key(detail(), "bradesco detail 444");
  return r;
}

// The record number is the host's TOTAL_LINHAS, which fits a file with one record per row. Layouts
// that add records replace this field with the running number.
const Record& trailer() {
  static const Record r{"bradesco trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, N(col("TOTAL_LINHAS"))},
  }};
  return r;
}

namespace {
// Runs during static initialization and passes the functions themselves, not built records. A
// record function added to this file has to be listed here to be registered.
const bool registered = register_records("bradesco", {header, detail, detail_444, trailer});
}  // namespace

void write(RemittanceRequest& request, Session&) {
  static const int layout_remessa = col("LAYOUT_REMESSA").column_id();
  Generation g(request);
  if (!accept_layout(g)) return;
  // Must come before the first detail, whose positions 21 to 37 read this value from the context.
  // It is computed on the first row and stays the same for the whole file.
  g.ctx.set_value("company_identification", company_identification(g.ctx));
  g.write(header());
  // The record is chosen row by row, so 400- and 444-column details can stand in one file. With no
  // rows the loop writes nothing between header and trailer.
  for (; !g.rows.eof(); g.rows.next())
    g.write(g.ctx.integer(layout_remessa) == 2 ? detail_444() : detail());
  // The loop leaves the rows past the end; going back to the first gives the trailer a row to read
  // TOTAL_LINHAS from.
  g.rows.first();
  g.write(trailer());
  g.close();
}

}  // namespace cobranca::remessa::bradesco
