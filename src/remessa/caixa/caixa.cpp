// Caixa Econômica Federal (bank 104) CNAB 400 remittance: header, per row a detail and, when
// the bank prints the boleto (IMPRIME_BOLETO 0), a message record with six 40-column lines of
// the boleto message (template of bank 738); then the trailer. The generator numbers its
// records itself, from 1 for the header.
//
// Field notation, as in the bank's manual:
//   9(n)   nine(): zeros in front, never shortened      X(n)   ex(): blanks after, never shortened
//   cut    cut(): the first n characters, before filling
//   upper  up(), before filling                          plain  plain() (accents), after filling
#include "remessa/caixa/caixa.h"

#include <functional>
#include <string>

#include "common/text.h"
#include "remessa/caixa/boleto_message.h"
#include "remessa/cnab240/notation.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::caixa {

using namespace layout;
using cnab240::ex;
using cnab240::nine;
using cnab240::plain;

namespace {

constexpr std::int64_t kTemplateBank = 738;

// A condition on a column read as an integer: equal to 1. The column is resolved once.
std::function<bool(Context&)> is_one(std::string_view column) {
  const int id = col(column).column_id();
  return [id](Context& ctx) { return ctx.integer(id) == 1; };
}
const auto company_prints = is_one("IMPRIME_BOLETO");
const auto registered = is_one("COBRANCA_REGISTRADA");
const auto protests = is_one("PROTESTAR");

// X(n), cut, upper, plain.
Expr upper_plain(std::string_view column) { return plain(ex(up(cut(col(column))))); }

Expr spaces(int n) { return lit(std::string(static_cast<std::size_t>(n), ' ')); }

// A column read as a whole number, zero-filled to the field ("as a number", 9(n)).
Expr as_number(std::string_view column) {
  const int id = col(column).column_id();
  return nine(rule([id](Context& ctx, int, std::string& out) { out.append(std::to_string(ctx.integer(id))); }));
}

// Characters of the row's boleto message, one 40-column line of it.
Expr message_line(int line) {
  return plain(ex(rule([line](Context& ctx, int, std::string& out) {
    const std::string& m = ctx.value("mensagem");
    const std::size_t b = utf8_offset(m, static_cast<std::size_t>(line * 40));
    const std::size_t e = utf8_offset(m, static_cast<std::size_t>(line * 40 + 40));
    out.append(m, b, e - b);
  })));
}

const Record& header() {
  static const Record r{"caixa header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  30, nine(cut(col("PREFIXO_AGENCIA")))},                    // 9(4), cut
      { 31,  36, nine(col("CODIGO_EMPRESA_BANCO"))},                    // 9(6)
      { 37,  46, blanks()},
      { 47,  76, upper_plain("NOME_EMPRESA")},                          // X(30), cut, upper, plain
      { 77,  94, ex(lit("104C ECON FEDERAL"))},                         // X(18)
      { 95, 100, nine(col("DATA_REMESSA"))},                            // 9(6)
      {101, 389, blanks()},
      {390, 394, nine(col("NUMERO_REMESSA"))},                          // 9(5)
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& detail() {
  static const Record r{"caixa detail", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, nine(cut(col("TIPO_INSCRICAO_EMPRESA")))},             // 9(2), cut
      {  4,  17, nine(col("INSCRICAO_EMPRESA"))},                       // 9(14)
      { 18,  21, nine(cut(col("PREFIXO_AGENCIA")))},                    // 9(4), cut
      { 22,  27, nine(col("CODIGO_EMPRESA_BANCO"))},                    // 9(6)
      { 28,  29, when(company_prints, lit("20"), lit("11"))},
      { 30,  31, lit("00")},
      { 32,  56, ex(up(cut(col("SEU_NUMERO"))))},                       // X(25), cut, upper
      { 57,  58, rule([](Context& ctx, int, std::string& out) {
                   if (company_prints(ctx)) {
                     out.append(registered(ctx) ? "14" : "24");
                   } else {
                     out.append(registered(ctx) ? "11" : "21");
                   }
                 })},
      { 59,  73, when(company_prints, nine(up(cut(col("NOSSO_NUMERO")))), zeros())},  // 9(15), cut, upper
      { 74,  76, blanks()},
      { 77, 106, blanks()},
      {107, 108, when(registered, lit("01"), lit("02"))},
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},               // 9(2)
      {111, 120, ex(cut(col("NUMERO_TITULO")))},                        // X(10), cut
      {121, 126, nine(col("DATA_VENCIMENTO"))},                         // 9(6)
      {127, 139, nine(col("VALOR"))},                                   // 9(13)
      {140, 142, lit("104")},
      {143, 147, lit("00000")},
      {148, 149, nine(col("ESPECIE_BOLETO"))},                          // 9(2)
      {150, 150, when(registered, ex(col("ACEITE_COBRANCA")), blanks())},  // X(1)
      {151, 156, nine(col("DATA_EMISSAO"))},                            // 9(6)
      {157, 158, when(protests, lit("01"), lit("02"))},
      {159, 160, lit("00")},
      {161, 173, nine(col("VALOR_MORA_DIARIA"))},                       // 9(13)
      {174, 179, nine(col("DATA_DESCONTO"))},                           // 9(6)
      {180, 192, nine(col("VALOR_DESCONTO"))},                          // 9(13)
      {193, 205, zeros()},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},                        // 9(13)
      {219, 220, as_number("TIPO_INSCRICAO_CLIENTE")},                  // 9(2)
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},                        // 9(14)
      {235, 274, upper_plain("RAZAO_SOCIAL_CLIENTE")},                  // X(40), cut, upper, plain
      {275, 314, upper_plain("ENDERECO_CLIENTE")},                      // X(40), cut, upper, plain
      {315, 326, upper_plain("BAIRRO_CLIENTE")},                        // X(12), cut, upper, plain
      {327, 334, nine(col("CEP_CLIENTE"))},                             // 9(8)
      {335, 349, upper_plain("CIDADE_CLIENTE")},                        // X(15), cut, upper, plain
      {350, 351, upper_plain("UF_CLIENTE")},                            // X(2), cut, upper, plain
      {352, 357, when([](Context& ctx) { return ctx.number(col("VALOR_MULTA_FORMATADO").column_id()) > Decimal(0); },
                      nine(col("DATA_MULTA")), lit("000000"))},          // 9(6)
      {358, 367, nine(col("VALOR_MULTA_FORMATADO"))},                   // 9(10)
      {368, 389, upper_plain("SACADOR_AVALISTA")},                      // X(22), cut, upper, plain
      {390, 391, lit("00")},
      {392, 393, when(protests,
                      nine(col("DIAS_PROTESTO")), nine(col("DIAS_DEVOLUCAO")))},  // 9(2)
      {394, 394, nine(col("MOEDA"))},                                   // 9(1)
      {395, 400, nine(record_number())},                                // 9(6)
  }};
  return r;
}

// Written after the detail of a title whose boleto the bank prints; the same in both versions.
const Record& message() {
  static const Record r{"caixa message record", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("2")},
      {  2,   3, nine(cut(col("TIPO_INSCRICAO_EMPRESA")))},             // 9(2), cut
      {  4,  17, nine(col("INSCRICAO_EMPRESA"))},                       // 9(14)
      { 18,  21, nine(cut(col("PREFIXO_AGENCIA")))},                    // 9(4), cut
      { 22,  27, nine(col("CODIGO_EMPRESA_BANCO"))},                    // 9(6)
      { 28,  56, blanks()},
      { 57,  58, when(registered, lit("11"), lit("21"))},
      { 59,  73, zeros()},
      { 74, 106, blanks()},
      {107, 108, when(registered, lit("01"), lit("02"))},
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},               // 9(2)
      {111, 139, blanks()},
      {140, 142, lit("104")},
      {143, 182, message_line(0)},                                      // X(40), plain: characters 1-40
      {183, 222, message_line(1)},                                      // 41-80
      {223, 262, message_line(2)},                                      // 81-120
      {263, 302, message_line(3)},                                      // 121-160
      {303, 342, message_line(4)},                                      // 161-200
      {343, 382, message_line(5)},                                      // 201-240
      {383, 394, blanks()},
      {395, 400, nine(record_number())},                                // 9(6)
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"caixa trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, nine(record_number())},                                // 9(6)
  }};
  return r;
}

// ---- version 2: the company's 7-digit code ----

const Record& v2_header() {
  static const Record r = header().with("caixa v2 header", {
      { 31,  46, concat({nine(col("CODIGO_EMPRESA_BANCO"), 7), spaces(9)})},  // 9(7), 9 blanks
      {101, 103, lit("007")},
      {104, 389, blanks()},
  });
  return r;
}

const Record& v2_detail() {
  static const Record r = detail().with("caixa v2 detail", {
      { 18,  27, concat({lit("000"), nine(col("CODIGO_EMPRESA_BANCO"), 7)})},  // "000", 9(7)
      { 74, 106, concat({spaces(4), nine(col("DATA_MORA"), 6), lit("0"), spaces(22)})},
  });
  return r;
}

const bool registered_records = register_records(
    "caixa", {header, detail, message, trailer, v2_header, v2_detail});

void generate(RemittanceRequest& request, Session& session, const Record& head, const Record& body) {
  static const int imprime_boleto = col("IMPRIME_BOLETO").column_id();
  static const int chave = col("CHAVE").column_id();
  static const int abatimento = col("VALOR_ABATIMENTO").column_id();
  (void)registered_records;
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Caixa.");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco Caixa.");
      return g.close();
  }
  g.write(head);
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(body);
    if (g.ctx.integer(imprime_boleto) == 0) {
      const Value key = g.ctx.is_null(chave) ? Value() : Value(g.ctx.integer(chave));
      g.ctx.set_value("mensagem", message_on_one_line(BuildBoletoMessage(session, kTemplateBank, key,
                                                                         g.ctx.text(abatimento))));
      g.write(message());
    }
  }
  g.rows.first();
  g.write(trailer());
  g.close();
}

}  // namespace

void write(RemittanceRequest& request, Session& session) { generate(request, session, header(), detail()); }

void write_v2(RemittanceRequest& request, Session& session) {
  generate(request, session, v2_header(), v2_detail());
}

}  // namespace cobranca::remessa::caixa
