// Banco Daycoval (bank 707) CNAB 400 remittance: header, one detail per row of
// qryRemessaCNAB400, an invoice record (type 4) after the detail of each title with an invoice,
// trailer. The generator numbers every record with its own counter (header 1). The v1, 10/2018
// and v2 forms are the base detail plus their differences in the drawer, the bank's title
// number, the interest, discount and abatement fields and the guarantor.
//
// Notation of the bank's manual, kept in the tables:
//   n9(e)      9(n): zeros put in front up to the width, never trimmed, never shortened;
//   x(e)       X(n): blanks appended up to the width, never trimmed, never shortened;
//   n9_cut(e), x_cut(e): the value cut to the width first, then filled;
//   up(e) upper-cases a to z before filling; strip(e) removes accents after filling.
// Amounts read "as a number" are the column's value (cents for the digit-string amounts),
// written as their shortest decimal text. Text comparisons are exact.
#include "remessa/daycoval/daycoval.h"

#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::daycoval {

using namespace layout;

namespace {

Expr n9(Expr e) { return pad_left_zeros(std::move(e)); }
Expr n9_cut(Expr e) { return pad_left_zeros(cut(std::move(e))); }
Expr x(Expr e) { return pad_right(std::move(e)); }
Expr x_cut(Expr e) { return pad_right(cut(std::move(e))); }
// X(n), cut, upper, plain.
Expr upper_plain(std::string_view column) { return strip(x_cut(up(col(column)))); }

int id(std::string_view name) { return col(name).column_id(); }

std::string_view bank_code(Context& ctx) {
  static const int c = id("CODIGO_BANCO");
  return ctx.text(c);
}

bool prints_guarantor(Context& ctx) {
  static const int imprime = id("IMPRIME_SACADOR_AVALISTA");
  return ctx.integer(imprime) == 1;
}

// The title's number at its bank: the Bradesco-composed one for titles of bank 237.
Expr bank_title_number() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int nosso = id("NOSSO_NUMERO");
    static const int bradesco = id("NOSSO_NUMERO_BRADESCO");
    out.append(ctx.text(bank_code(ctx) == "237" ? bradesco : nosso));
  });
}

// Bank block A (71-107): the title number and the account's bank text on wallet "4".
bool wallet_4(Context& ctx) {
  static const int carteira = id("CARTEIRA_REMESSA");
  return ctx.text(carteira) == "4";
}

// Bank block B (71-107): the same for registrations of titles of other banks.
bool correspondent_registration(Context& ctx) {
  static const int instrucao = id("CODIGO_INSTRUCAO_COBRANCA");
  return bank_code(ctx) != "707" && ctx.text(instrucao) == "1";
}

// 63-70 of 10/2018: the correspondent bank's title number for titles of other banks.
Expr own_or_correspondent_number() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int nosso = id("NOSSO_NUMERO");
    static const int correspondente = id("NOSSO_NUMERO_BCOCORRESPONDENTE");
    out.append(ctx.text(bank_code(ctx) != "707" ? correspondente : nosso));
  });
}

Decimal discount_and_abatement(Context& ctx) {
  static const int desconto = id("VALOR_DESCONTO");
  static const int abatimento = id("VALOR_ABATIMENTO");
  return ctx.number(desconto) + ctx.number(abatimento);
}

// Discount plus abatement, as an integer, 9(13).
Expr discount_plus_abatement() {
  return rule([](Context& ctx, int w, std::string& out) {
    append_pad_left_zeros(out, discount_and_abatement(ctx).to_string(), w);
  });
}

// The instruction as 9(2) is "04" (abatement).
bool abatement_instruction(Context& ctx) {
  static const int instrucao = id("CODIGO_INSTRUCAO_COBRANCA");
  return PadLeftZeros(ctx.text(instrucao), 2) == "04";
}

// v2 174-179: the due date stands for a missing discount date when discount plus abatement is
// above 0.
bool due_date_as_discount_date(Context& ctx) {
  static const int data_desconto = id("DATA_DESCONTO");
  return discount_and_abatement(ctx) > Decimal(0) && ctx.text(data_desconto) == "000000";
}

bool has_invoice(Context& ctx) {
  static const int nota = id("NOTA_SAIDA");
  return !ctx.is_null(nota) && !ctx.text(nota).empty();
}

const Record& header() {
  static const Record r{"daycoval header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, x(lit("COBRANCA"))},
      { 27,  46, x(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 47,  76, upper_plain("NOME_EMPRESA")},
      { 77,  94, x(lit("707DAYCOVAL SA"))},
      { 95, 100, n9(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& detail() {
  static const Record r{"daycoval detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, n9(col("TIPO_INSCRICAO_SACADOR"))},
      {  4,  17, x(col("INSCRICAO_EMPRESA"))},
      { 18,  37, x(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 38,  62, x_cut(up(col("SEU_NUMERO")))},
      { 63,  70, lit("00000000")},
      // bank block A
      { 71,  83, when(wallet_4, n9_cut(up(bank_title_number())), blanks())},
      { 84, 107, when(wallet_4, x_cut(up(col("USO_BANCO_COBRANCA"))), blanks())},
      {108, 108, x_cut(up(col("CARTEIRA_REMESSA")))},
      {109, 110, n9(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, x_cut(up(col("NUMERO_TITULO")))},
      {121, 126, n9(col("DATA_VENCIMENTO"))},
      {127, 139, n9(col("VALOR"))},
      {140, 142, lit("707")},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, x_cut(up(col("ACEITE_COBRANCA")))},
      {151, 156, n9(col("DATA_EMISSAO"))},
      {157, 160, lit("0000")},
      {161, 173, n9(col("VALOR_MORA_DIARIA"))},
      {174, 179, n9(col("DATA_DESCONTO"))},
      {180, 192, n9(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, n9(col("VALOR_ABATIMENTO"))},
      {219, 220, n9(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, n9(col("CPF_CNPJ_CLIENTE"))},
      {235, 264, upper_plain("RAZAO_SOCIAL_CLIENTE")},
      {265, 274, blanks()},
      {275, 314, upper_plain("ENDERECO_CLIENTE")},
      {315, 326, upper_plain("BAIRRO_CLIENTE")},
      {327, 334, n9(col("CEP_CLIENTE"))},
      {335, 349, upper_plain("CIDADE_CLIENTE")},
      {350, 351, upper_plain("UF_CLIENTE")},
      {352, 381, when(prints_guarantor, upper_plain("SACADOR_AVALISTA"), blanks())},
      {382, 391, blanks()},
      {392, 393, n9(col("DIAS_PROTESTO"))},
      {394, 394, n9(col("MOEDA"))},
      {395, 400, n9(record_number())},
  }};
  return r;
}

const Record& detail_v1() {
  static const Record r = detail().with("daycoval v1 detail", {
      {161, 173, lit("0000000000000")},
      {180, 192, discount_plus_abatement()},
      {206, 218, lit("0000000000000")},
  });
  return r;
}

const Record& detail_102018() {
  static const Record r = detail().with("daycoval 10/2018 detail", {
      {  2,   3, n9(col("TIPO_INSCRICAO_SACADOR2"))},
      {  4,  17, x(col("INSCRICAO_EMPRESA_SACADOR"))},
      { 63,  70, n9_cut(up(own_or_correspondent_number()))},
      // bank block B
      { 71,  83, when(correspondent_registration, n9_cut(up(bank_title_number())), blanks())},
      { 84, 107, when(correspondent_registration, x_cut(up(col("USO_BANCO_COBRANCA"))), blanks())},
      {161, 173, lit("0000000000000")},
      {206, 218, when(abatement_instruction, n9(col("VALOR_ABATIMENTO")), lit("0000000000000"))},
      {352, 381, upper_plain("SACADOR_AVALISTA_PREENCHIDO")},
  });
  return r;
}

const Record& detail_v2() {
  static const Record r = detail_102018().with("daycoval v2 detail", {
      {174, 179, when(due_date_as_discount_date, n9(col("DATA_VENCIMENTO")), n9(col("DATA_DESCONTO")))},
      {180, 192, discount_plus_abatement()},
  });
  return r;
}

const Record& invoice_record() {
  static const Record r{"daycoval invoice record", 400, {
      //from  to  content
      {  1,   1, lit("4")},
      {  2,  16, x_cut(col("NOTA_SAIDA"))},
      { 17,  29, n9(col("VALOR_TOTAL_NOTA_FORMATADO"))},
      { 30,  37, x_cut(col("DATA_EMISSAO_NOTA"))},
      { 38,  81, x(col("CHAVE_ACESSO_NFE"))},
      { 82, 394, blanks()},
      {395, 400, n9(record_number())},
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"daycoval trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, n9(record_number())},
  }};
  return r;
}

const bool registered = register_records(
    "daycoval", {header, detail, detail_v1, detail_102018, detail_v2, invoice_record, trailer});

void generate(RemittanceRequest& request, const Record& detail) {
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Daycoval.");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco Daycoval.");
      return g.close();
  }
  g.write(header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(detail);
    if (has_invoice(g.ctx)) g.write(invoice_record());
  }
  g.rows.first();
  g.write(trailer());
  g.close();
}

}  // namespace

void write(RemittanceRequest& request, Session&) { generate(request, detail()); }
void write_v1(RemittanceRequest& request, Session&) { generate(request, detail_v1()); }
void write_102018(RemittanceRequest& request, Session&) { generate(request, detail_102018()); }
void write_v2(RemittanceRequest& request, Session&) { generate(request, detail_v2()); }

}  // namespace cobranca::remessa::daycoval
