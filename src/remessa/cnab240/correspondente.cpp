// Correspondent-bank remittance (Autbank), 400 columns: titles collected through a
// correspondent, with the forms of Banco Original (212), Banco Pan (623) and Itaú (341), and
// the Bradesco bank number for titles of bank 237. Banco Original also receives, after each
// detail, the notice that the credit was transferred to it.
//
// The remittance's bank is the dataset's parameter CODIGO_BANCO; the title's bank is the
// CODIGO_BANCO column. Records are numbered by the generator, from the first row's
// SEQUENCIAL_LINHA on.
#include <functional>
#include <string>

#include "common/errors.h"
#include "remessa/cnab240/cnab240.h"
#include "remessa/cnab240/notation.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::cnab240 {

using namespace layout;

namespace {

Expr spaces(int n) { return lit(std::string(static_cast<std::size_t>(n), ' ')); }

std::function<bool(Context&)> text_is(std::string_view column, std::string v) {
  const int id = col(column).column_id();
  return [id, v = std::move(v)](Context& ctx) { return ctx.text(id) == v; };
}

std::function<bool(Context&)> integer_is(std::string_view column, std::int64_t v) {
  const int id = col(column).column_id();
  return [id, v](Context& ctx) { return ctx.integer(id) == v; };
}

std::function<bool(Context&)> positive(std::string_view column) {
  const int id = col(column).column_id();
  return [id](Context& ctx) { return ctx.number(id) > Decimal(0); };
}

// The running record number, 9(n).
Expr running_number() { return nine(record_number()); }

// ---- header ----

// Any bank other than 623 and 212.
const Record& header() {
  static const Record r{"correspondent header", 400, {
      //from  to  content
      {  1,   2, lit("01")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  46, nine(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},
      { 47,  76, plain(ex(up(cut(col("NOME_EMPRESA")))))},
      { 77,  94, A(col("DESC_BANCO_CORRESPONDENTE"))},
      { 95, 100, nine(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The correspondent bank's description, or the title bank's when the former is null.
Expr correspondent_or_bank() {
  static const int correspondente = col("DESC_BANCO_CORRESPONDENTE").column_id();
  static const int banco = col("DESC_BANCO").column_id();
  return rule([](Context& ctx, int w, std::string& out) {
    append_field(out, ctx.text(ctx.is_null(correspondente) ? banco : correspondente), 'A', w);
  });
}

const Record& header_623() {
  static const Record r = header().with("correspondent header, bank 623", {
      { 77,  94, correspondent_or_bank()},
  });
  return r;
}

const Record& header_212() {
  static const Record r = header().with("correspondent header, bank 212", {
      { 27,  46, ex(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},
      { 77,  94, correspondent_or_bank()},
  });
  return r;
}

// ---- detail ----

// The detail around its bank-dependent block (63-107).
std::vector<FieldDef> detail_fields(std::vector<FieldDef> bank_block) {
  std::vector<FieldDef> f = {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, nine(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, nine(col("INSCRICAO_EMPRESA"))},
      { 18,  37, nine(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},
      { 38,  62, ex(up(cut(col("SEU_NUMERO"))))},
  };
  f.insert(f.end(), bank_block.begin(), bank_block.end());
  const std::vector<FieldDef> rest = {
      {108, 108, ex(col("CARTEIRA_IMPRESSAO"))},
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, ex(up(cut(col("NUMERO_TITULO"))))},
      {121, 126, nine(col("DATA_VENCIMENTO"))},
      {127, 139, nine(col("VALOR"))},
      {140, 142, delivered(col("CODIGO_BANCO"))},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, when(text_is("ACEITE_COBRANCA", "S"), lit("A"), lit("N"))},
      {151, 156, nine(col("DATA_EMISSAO"))},
      {157, 158, nine(col("INSTRUCAO_1"))},
      {159, 160, nine(col("INSTRUCAO_2"))},
      {161, 173, nine(col("VALOR_MORA_DIARIA"))},
      {174, 179, nine(col("DATA_DESCONTO"))},
      {180, 192, nine(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},
      {235, 264, plain(ex(up(cut(col("RAZAO_SOCIAL_CLIENTE")))))},
      {265, 274, blanks()},
      {275, 314, plain(ex(up(cut(col("ENDERECO_CLIENTE")))))},
      {315, 326, plain(ex(up(cut(col("BAIRRO_CLIENTE")))))},
      {327, 334, nine(col("CEP_CLIENTE"))},
      {335, 349, plain(ex(up(cut(col("CIDADE_CLIENTE")))))},
      {350, 351, plain(ex(up(cut(col("UF_CLIENTE")))))},
      {352, 381, when(integer_is("IMPRIME_SACADOR_AVALISTA", 1), plain(A(up(col("SACADOR_AVALISTA")))), blanks())},
      {382, 391, blanks()},
      {392, 393, nine(col("DIAS_PROTESTO"))},
      {394, 394, nine(col("MOEDA"))},
      {395, 400, running_number()},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

// Any bank other than 623, 212 and 341: the bank number of portfolio "6", and the Bradesco
// bank number for titles of bank 237.
const Record& detail() {
  static const Record r{"correspondent detail", 400, detail_fields({
      //from  to  content
      { 63,  70, when(text_is("CARTEIRA_IMPRESSAO", "6"), nine(up(cut(col("NOSSO_NUMERO")))), lit("00000000"))},
      { 71,  83, when(integer_is("CODIGO_BANCO", 237), nine(up(cut(col("NOSSO_NUMERO")))), blanks())},
      { 84, 107, blanks()},
  })};
  return r;
}

const Record& detail_341() {
  static const Record r = detail().with("correspondent detail, bank 341", {
      { 63,  70, lit("00000000")},
      { 71,  83, nine(up(copy(col("NOSSO_NUMERO"), 8)))},
      {108, 108, lit("A")},
      {394, 394, lit("1")},
  });
  return r;
}

// Banco Pan: bank number 9(11) of portfolio "6", and the fine ("2", rate with four decimals,
// "01").
const Record& detail_623() {
  static const Record r{"correspondent detail, bank 623", 400, detail_fields({
      //from  to  content
      { 63,  73, when(text_is("CARTEIRA_IMPRESSAO", "6"), nine(up(cut(col("NOSSO_NUMERO")))), lit("00000000000"))},
      { 74,  89, blanks()},
      { 90, 107, when(positive("PORCENTAGEM_MULTA"),
                      concat({lit("2"), nine(up(copy(col("PORCENTAGEM_MULTA_4C"), 13)), 13), lit("01"), spaces(2)}),
                      blanks())},
  })};
  return r;
}

// Banco Original: as Banco Pan, with the identification left-aligned and currency "1".
const Record& detail_212() {
  static const Record r = detail_623().with("correspondent detail, bank 212", {
      { 18,  37, ex(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},
      {394, 394, lit("1")},
  });
  return r;
}

// Banco Original: the credit of the title just sent is assigned to the bank.
const Record& transfer_notice() {
  static const Record r{"correspondent transfer notice, bank 212", 400, {
      //from  to  content
      {  1,   1, lit("2")},
      {  2,   2, lit("0")},
      {  3,  38, lit("Credito cedido ao Banco Original S/A")},
      { 39, 394, blanks()},
      {395, 400, running_number()},
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"correspondent trailer", 400, {
      //from  to  content
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, running_number()},
  }};
  return r;
}

const bool registered = register_records("correspondente autbank", {
    header, header_623, header_212,
    detail, detail_341, detail_623, detail_212,
    transfer_notice, trailer,
});

// The remittance's bank: the dataset's parameter CODIGO_BANCO, read as a number.
std::int64_t remittance_bank(const Dataset& rows) {
  const auto p = rows.param("CODIGO_BANCO");
  if (!p) throw DataError(std::string(rows.name()) + ": Parameter 'CODIGO_BANCO' not found");
  const std::string_view text = trim(*p);
  if (text.empty()) return 0;
  const auto number = Decimal::parse(text);
  if (!number) throw DataError(std::string(rows.name()) + ": Parameter 'CODIGO_BANCO' is not a number");
  return number->to_units(0);
}

}  // namespace

void write_correspondente_autbank(RemittanceRequest& request, Session&) {
  static const int sequencial = col("SEQUENCIAL_LINHA").column_id();
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco informado.");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco informado.");
      return g.close();
  }
  (void)registered;
  const std::int64_t bank = remittance_bank(g.rows);
  const Record& head = bank == 212 ? header_212() : bank == 623 ? header_623() : header();
  const Record& item = bank == 212   ? detail_212()
                       : bank == 623 ? detail_623()
                       : bank == 341 ? detail_341()
                                     : detail();
  g.ctx.record_number = g.ctx.integer(sequencial);
  g.write_unnumbered(head);
  for (; !g.rows.eof(); g.rows.next()) {
    g.write_unnumbered(item);
    if (bank == 212) {
      ++g.ctx.record_number;
      g.write_unnumbered(transfer_notice());
    }
    ++g.ctx.record_number;
  }
  g.rows.first();
  g.write_unnumbered(trailer());
  g.close();
}

}  // namespace cobranca::remessa::cnab240
