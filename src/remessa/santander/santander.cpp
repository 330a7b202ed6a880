// Santander (bank 033) CNAB 400 remittance: header, one detail per row, trailer. The V2.0 form
// carries a 20-digit company code in the detail; Banespa is the Santander layout with the
// Banespa header, agency, bank number and trailer.
//
// Field notation, as in the bank's manual:
//   9(n)   pad_left_zeros: zeros in front, never shortened
//   X(n)   pad_right: blanks after, never shortened
//   cut    cut(): the first n characters, before filling
//   upper  up(), before filling; plain: strip() (accents), after filling
//   a number format of n zeros: number_format(), the nearest whole number in n digits
#include "remessa/santander/santander.h"

#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::santander {

using namespace layout;

namespace {

// A number to the nearest whole number (a half away from zero), zero-filled to the width.
void append_number_format(std::string& out, Decimal v, int width) {
  const std::int64_t n = v.round_half_up(0).units();
  if (n < 0) out.push_back('-');
  append_pad_left_zeros(out, std::to_string(n < 0 ? -n : n), width);
}

// A column read as a number, times 100, in the field's width of zeros.
Expr hundredths(std::string_view column) {
  const int id = col(column).column_id();
  return rule([id](Context& ctx, int w, std::string& out) { append_number_format(out, ctx.number(id) * Decimal(100), w); })
      .described(FieldKind::computed, std::string(column), false);
}

// X(n), cut, upper, plain.
Expr upper_plain(std::string_view column) { return strip(pad_right(up(cut(col(column))))); }

bool is_one(Context& ctx, int column_id) { return ctx.integer(column_id) == 1; }

bool prints_boleto(Context& ctx) {
  static const int id = col("IMPRIME_BOLETO").column_id();
  return is_one(ctx, id);
}

bool prints_sacador(Context& ctx) {
  static const int id = col("IMPRIME_SACADOR_AVALISTA").column_id();
  return is_one(ctx, id);
}

// Account complement (383-385): for an account of 9 or more characters with its digit, the
// letter, the account's last digit and the first character of the digit, upper-cased.
Expr account_complement(char letter) {
  static const int conta = col("CONTA_CORRENTE").column_id();
  static const int digito = col("DIGITO_CONTA_CORRENTE").column_id();
  return rule([letter](Context& ctx, int, std::string& out) {
    const std::string_view account = trim(ctx.text(conta));
    const std::string_view digit = ctx.text(digito);
    if (utf8_length(account) + utf8_length(trim(digit)) < 9) {
      out.append("   ");
      return;
    }
    out.push_back(letter);
    if (account.empty()) {
      out.push_back('0');
    } else {
      const std::size_t last = utf8_offset(account, utf8_length(account) - 1);
      out.append(account.substr(last));
    }
    const std::string first(digit.substr(0, digit.empty() ? 0 : utf8_offset(digit, 1)));
    append_pad_right(out, Upper(first), 1);
  });
}

}  // namespace

const Record& header() {
  static const Record r{"santander header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  46, pad_left_zeros(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},  // 9(20), cut
      { 47,  76, strip(pad_right(cut(up(col("NOME_EMPRESA")))))},       // upper, cut, X(30), plain
      { 77,  94, pad_right(lit("033SANTANDER"))},                       // X(18)
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},                  // 9(6)
      {101, 116, zeros()},
      {117, 391, blanks()},
      {392, 394, lit("000")},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& detail() {
  static const Record r{"santander detail", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, pad_left_zeros(col("TIPO_INSCRICAO_EMPRESA"))},        // 9(2)
      {  4,  17, pad_left_zeros(col("INSCRICAO_EMPRESA"))},             // 9(14)
      { 18,  29, pad_left_zeros(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},  // 9(12), cut
      { 30,  37, copy(pad_left_zeros(copy(col("CONTA_CORRENTE"), 9), 9), 8)},  // cut to 9, 9(9), first 8
      { 38,  62, pad_right(up(cut(col("SEU_NUMERO"))))},                // X(25), cut, upper
      { 63,  70, rule([](Context& ctx, int w, std::string& out) {       // whole number, cut, 9(8)
                   static const int nosso = col("NOSSO_NUMERO").column_id();
                   const std::string n = std::to_string(ctx.integer(nosso));
                   append_pad_left_zeros(out, std::string_view(n).substr(0, static_cast<std::size_t>(w)), w);
                 })},
      { 71,  76, zeros()},
      { 77,  77, blanks()},
      { 78,  82, rule([](Context& ctx, int, std::string& out) {         // fine
                   static const int valor = col("VALOR_MULTA").column_id();
                   static const int porcentagem = col("PORCENTAGEM_MULTA").column_id();
                   if (ctx.number(valor) > Decimal(0)) {
                     out.push_back('4');
                     append_number_format(out, ctx.number(porcentagem) * Decimal(100), 4);
                   } else {
                     out.append("00000");
                   }
                 })},
      { 83,  84, lit("00")},
      { 85,  97, zeros()},
      { 98, 101, blanks()},
      {102, 107, zeros()},
      {108, 108, pad_left_zeros(cut(col("CARTEIRA_IMPRESSAO")))},       // 9(1), cut
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},     // 9(2)
      {111, 120, pad_right(cut(col("NUMERO_TITULO")))},                 // X(10), cut
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},               // 9(6)
      {127, 139, pad_left_zeros(col("VALOR"))},                         // 9(13)
      {140, 142, lit("033")},
      {143, 147, when(prints_boleto, pad_left_zeros(col("PREFIXO_AGENCIA")), lit("00000"))},  // 9(5)
      {148, 149, pad_left_zeros(cut(col("ESPECIE_BOLETO")))},           // 9(2), cut
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = col("ACEITE_COBRANCA").column_id();
                   out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
                 })},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},                  // 9(6)
      {157, 158, pad_left_zeros(cut(col("INSTRUCAO_1")))},              // 9(2), cut
      {159, 160, pad_left_zeros(cut(col("INSTRUCAO_2")))},              // 9(2), cut
      {161, 173, pad_left_zeros(col("VALOR_MORA_DIARIA"))},             // 9(13)
      {174, 179, pad_left_zeros(col("DATA_DESCONTO"))},                 // 9(6)
      {180, 192, pad_left_zeros(col("VALOR_DESCONTO"))},                // 9(13)
      {193, 205, zeros()},
      {206, 218, pad_left_zeros(col("VALOR_ABATIMENTO"))},              // 9(13)
      {219, 220, pad_left_zeros(col("TIPO_INSCRICAO_CLIENTE"))},        // 9(2)
      {221, 234, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},              // 9(14)
      {235, 274, upper_plain("RAZAO_SOCIAL_CLIENTE")},                  // X(40), cut, upper, plain
      {275, 314, upper_plain("ENDERECO_CLIENTE")},                      // X(40), cut, upper, plain
      {315, 326, upper_plain("BAIRRO_CLIENTE")},                        // X(12), cut, upper, plain
      {327, 334, pad_left_zeros(col("CEP_CLIENTE"))},                   // 9(8)
      {335, 349, upper_plain("CIDADE_CLIENTE")},                        // X(15), cut, upper, plain
      {350, 351, upper_plain("UF_CLIENTE")},                            // X(2), cut, upper, plain
      {352, 381, when(prints_sacador, upper_plain("SACADOR_AVALISTA"), blanks())},  // X(30), cut, upper, plain
      {382, 382, blanks()},
      {383, 385, account_complement('I')},
      {386, 391, blanks()},
      {392, 393, pad_left_zeros(col("DIAS_PROTESTO"))},                 // 9(2)
      {394, 394, blanks()},
      {395, 400, pad_left_zeros(col("SEQUENCIAL_LINHA"))},              // 9(6)
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"santander trailer", 400, {
      {  1,   1, lit("9")},
      {  2,   7, pad_left_zeros(col("TOTAL_LINHAS"))},                  // 9(6)
      {  8,  20, hundredths("VALOR_TOTAL_TITULOS")},                    // total x 100, 13 digits
      { 21, 394, zeros()},
      {395, 400, pad_left_zeros(col("TOTAL_LINHAS"))},                  // 9(6)
  }};
  return r;
}

namespace {

// ---- Santander V2.0: the 20-digit company code in the detail ----

const Record& v2_0_detail() {
  static const Record r = detail().with("santander v2.0 detail", {
      { 18,  37, pad_left_zeros(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},  // 9(20), cut
  });
  return r;
}

// ---- Banespa ----

const Record& banespa_header() {
  static const Record r = header().with("banespa header", {
      { 27,  46, pad_left_zeros(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},  // 9(20)
      {101, 394, pad_right(lit("01600BPI"))},                             // "01600", "BPI", 286 blanks
  });
  return r;
}

const Record& banespa_detail() {
  static const Record r = detail().with("banespa detail", {
      {  4,  17, pad_right(col("INSCRICAO_EMPRESA"))},                  // X(14)
      { 18,  37, pad_left_zeros(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},  // 9(20)
      { 63,  70, pad_left_zeros(col("NOSSO_NUMERO"))},                  // 9(8)
      {143, 147, lit("00000")},
      {383, 385, account_complement('i')},
  });
  return r;
}

const Record& banespa_trailer() {
  static const Record r = trailer().with("banespa trailer", {
      {  2,   7, rule([](Context& ctx, int w, std::string& out) {       // titles, 6 digits
                   static const int qtd = col("QTD_TITULOS").column_id();
                   append_number_format(out, ctx.number(qtd), w);
                 })},
      { 21, 394, blanks()},
  });
  return r;
}

const bool registered = register_records(
    "santander", {header, detail, trailer, v2_0_detail, banespa_header, banespa_detail,
                  banespa_trailer});

void generate(RemittanceRequest& request, const Record& head, const Record& body, const Record& tail) {
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Santander Banespa.");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco Santander Banespa.");
      return g.close();
  }
  g.write(head);
  for (; !g.rows.eof(); g.rows.next()) g.write(body);
  g.rows.first();
  g.write(tail);
  g.close();
}

}  // namespace

void write_santander(RemittanceRequest& request, Session&) { generate(request, header(), detail(), trailer()); }

void write_santander_v2_0(RemittanceRequest& request, Session&) {
  generate(request, header(), v2_0_detail(), trailer());
}

void write_banespa(RemittanceRequest& request, Session&) {
  generate(request, banespa_header(), banespa_detail(), banespa_trailer());
}

}  // namespace cobranca::remessa::santander
