// Sicoob (bank 756) remittance: its CNAB 240 form at layout index 0 (the common CNAB 240 file
// with Sicoob's differences, see cnab240.cpp) or its CNAB 400 form at index 1: header, one
// detail per row numbered by the row's SEQUENCIAL_LINHA, trailer with TOTAL_LINHAS. When
// TIPO_CNPJ_REMESSA is "S" the guarantor stands for the company.
//
// Field notation, as in the bank's manual:
//   9(n)   nine(): zeros in front, never shortened      X(n)   ex(): blanks after, never shortened
//   cut    cut(): the first n characters, before filling
//   upper  up(), before filling                          plain  plain() (accents), after filling
//   fmt-cut  A(): trimmed, left-aligned and cut to the field
#include <string>

#include "common/text.h"
#include "remessa/cnab240/cnab240.h"
#include "remessa/cnab240/notation.h"
#include "remessa/format.h"
#include "remessa/cooperativas/cooperativas.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::cooperativas {

using namespace layout;
using cnab240::ex;
using cnab240::nine;
using cnab240::plain;

namespace {

bool guarantor_as_company(Context& ctx) {
  static const int id = col("TIPO_CNPJ_REMESSA").column_id();
  return ctx.text(id) == "S";
}

bool prints_sacador(Context& ctx) {
  static const int id = col("IMPRIME_SACADOR_AVALISTA").column_id();
  return ctx.integer(id) == 1;
}

Expr upper_plain(std::string_view column) { return plain(ex(up(cut(col(column))))); }

// A percentage column times a factor, to the nearest whole number (a half away from zero), in
// the field's width of zeros.
Expr percentage_times(std::string_view column, Decimal factor) {
  const int id = col(column).column_id();
  return rule([id, factor](Context& ctx, int w, std::string& out) {
    const std::int64_t n = (ctx.number(id) * factor).round_half_up(0).units();
    if (n < 0) out.push_back('-');
    append_pad_left_zeros(out, std::to_string(n < 0 ? -n : n), w);
  });
}

const Record& header() {
  static const Record r{"sicoob header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  19, lit("COBRANÇA")},
      { 20,  26, blanks()},
      { 27,  30, nine(cut(col("PREFIXO_AGENCIA")))},                    // 9(4), cut
      { 31,  31, ex(up(cut(col("DIGITO_AGENCIA"))))},                   // X(1), cut, upper
      { 32,  39, nine(cut(col("CODIGO_CEDENTE")))},                     // 9(8), cut
      { 40,  40, ex(cut(col("DIGITO_CEDENTE")))},                       // X(1), cut
      { 41,  46, blanks()},
      { 47,  76, when(guarantor_as_company, upper_plain("SACADOR_AVALISTA"),
                      upper_plain("NOME_EMPRESA"))},                    // X(30), cut, upper, plain
      { 77,  89, lit("756BANCOOBCED")},
      { 90,  94, blanks()},
      { 95, 100, nine(col("DATA_REMESSA"))},                            // 9(6)
      {101, 107, nine(col("NUMERO_REMESSA"))},                          // 9(7)
      {108, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& detail() {
  static const Record r{"sicoob detail", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, when(guarantor_as_company, nine(cut(col("TIPO_INSCRICAO_SACADOR3"))),
                      nine(cut(col("TIPO_INSCRICAO_EMPRESA"))))},       // 9(2), cut
      {  4,  17, when(guarantor_as_company, nine(col("INSCRICAO_EMPRESA_SACADOR")),
                      nine(col("INSCRICAO_EMPRESA")))},                 // 9(14)
      { 18,  21, nine(cut(col("PREFIXO_AGENCIA")))},                    // 9(4), cut
      { 22,  22, ex(up(cut(col("DIGITO_AGENCIA"))))},                   // X(1), cut, upper
      { 23,  30, nine(cut(col("CONTA_CORRENTE")))},                     // 9(8), cut
      { 31,  31, ex(cut(col("DIGITO_CONTA_CORRENTE")))},                // X(1), cut
      { 32,  37, lit("000000")},
      { 38,  62, ex(up(cut(col("SEU_NUMERO"))))},                       // X(25), cut, upper
      { 63,  74, nine(up(cut(col("NOSSO_NUMERO"))))},                   // 9(12), cut, upper
      { 75,  76, lit("01")},
      { 77,  78, lit("00")},
      { 79,  81, blanks()},
      { 82,  82, when(prints_sacador, lit("A"), blanks())},
      { 83,  85, blanks()},
      { 86,  88, nine(cut(col("VARIACAO_CARTEIRA")))},                  // 9(3), cut
      { 89,  89, lit("0")},
      { 90,  94, lit("00000")},
      { 95,  95, lit("0")},
      { 96, 101, lit("000000")},
      {102, 105, blanks()},
      {106, 106, lit("2")},
      {107, 108, nine(trimmed(col("CARTEIRA_IMPRESSAO")))},             // trimmed, 9(2)
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},               // 9(2)
      {111, 120, ex(up(cut(col("NUMERO_TITULO"))))},                    // X(10), cut, upper
      {121, 126, nine(col("DATA_VENCIMENTO"))},                         // 9(6)
      {127, 139, nine(col("VALOR"))},                                   // 9(13)
      {140, 142, lit("756")},
      {143, 146, nine(cut(col("PREFIXO_AGENCIA")))},                    // 9(4), cut
      {147, 147, ex(up(cut(col("DIGITO_AGENCIA"))))},                   // X(1), cut, upper
      {148, 149, lit("01")},
      {150, 150, rule([](Context& ctx, int, std::string& out) {         // acceptance
                   static const int aceite = col("ACEITE_COBRANCA").column_id();
                   const std::string_view a = ctx.text(aceite);
                   out.push_back(!a.empty() && ascii_upper(a[0]) == 'S' ? '1' : '0');
                 })},
      {151, 156, nine(col("DATA_EMISSAO"))},                            // 9(6)
      {157, 158, nine(col("INSTRUCAO_1"))},                             // 9(2)
      {159, 160, nine(col("INSTRUCAO_2"))},                             // 9(2)
      {161, 166, percentage_times("PORCENTAGEM_MORA_DIARIA", Decimal(300000))},  // % x 30 x 10000
      {167, 172, percentage_times("PORCENTAGEM_MULTA", Decimal(10000))},        // % x 10000
      {173, 173, blanks()},
      {174, 179, nine(col("DATA_DESCONTO"))},                           // 9(6)
      {180, 192, nine(col("VALOR_DESCONTO"))},                          // 9(13)
      {193, 193, nine(col("MOEDA"))},                                   // 9(1)
      {194, 205, zeros()},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},                        // 9(13)
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},                  // 9(2)
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},                        // 9(14)
      {235, 274, upper_plain("RAZAO_SOCIAL_CLIENTE")},                  // X(40), cut, upper, plain
      {275, 311, upper_plain("ENDERECO_CLIENTE")},                      // X(37), cut, upper, plain
      {312, 326, upper_plain("BAIRRO_CLIENTE")},                        // X(15), cut, upper, plain
      {327, 334, nine(col("CEP_CLIENTE"))},                             // 9(8)
      {335, 349, upper_plain("CIDADE_CLIENTE")},                        // X(15), cut, upper, plain
      {350, 351, upper_plain("UF_CLIENTE")},                            // X(2), cut, upper, plain
      {352, 391, when(prints_sacador, plain(A(up(col("SACADOR_AVALISTA")))), blanks())},  // upper, X(40) fmt-cut, plain
      {392, 393, nine(col("DIAS_PROTESTO"))},                           // 9(2)
      {394, 394, blanks()},
      {395, 400, nine(col("SEQUENCIAL_LINHA"))},                        // 9(6)
  }};
  return r;
}

// The two fixed instruction texts go with instructions "01" and "01" on the first row.
bool fixed_instructions(Context& ctx) {
  static const int i1 = col("INSTRUCAO_1").column_id();
  static const int i2 = col("INSTRUCAO_2").column_id();
  return ctx.text(i1) == "01" && ctx.text(i2) == "01";
}

const Record& trailer() {
  static const Record r{"sicoob trailer", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("9")},
      {  2, 194, blanks()},
      {195, 234, when(fixed_instructions, lit("Após vencimento cobrar multa de 2% e    "), blanks())},
      {235, 274, when(fixed_instructions, lit("Juros de mora de 0,3% ao dia            "), blanks())},
      {275, 394, blanks()},
      {395, 400, nine(col("TOTAL_LINHAS"))},                            // 9(6)
  }};
  return r;
}

const bool registered = register_records("sicoob", {header, detail, trailer});

}  // namespace

void write_sicoob(RemittanceRequest& request, Session&) {
  (void)registered;
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      cnab240::write_file(g, cnab240::sicoob_records(), kLayoutCnab240Febraban);
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco informado.");
      return g.close();
  }
  g.write(header());
  for (; !g.rows.eof(); g.rows.next()) g.write(detail());
  g.rows.first();
  g.write(trailer());
  g.close();
}

}  // namespace cobranca::remessa::cooperativas
