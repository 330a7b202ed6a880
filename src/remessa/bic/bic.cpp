// Banco BIC and Banco Bocom BBM CNAB 400 remittances. Both number their records themselves: the
// header is 000001, every record after it (type 2 and type 7 included) takes the next number,
// and the trailer the number after the last record. Notation in notation.h.
#include "remessa/bic/bic.h"

#include <string>

#include "common/search_helpers.h"
#include "remessa/bic/notation.h"
#include "remessa/bradesco/bradesco.h"
#include "remessa/format.h"
#include "remessa/layout/accept.h"
#include "remessa/layout/generation.h"
#include "remessa/layout/masked_number.h"

namespace cobranca::remessa::bic {

using namespace layout;

namespace {

// "A" when ACEITE_COBRANCA is "S", else "N".
Expr accepted() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int aceite = column_id("ACEITE_COBRANCA");
    out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
  });
}

bool positive(Context& ctx, int column) { return ctx.number(column) > Decimal(0); }

const Record& counted_trailer() {
  static const Record r{"bic trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, nine(record_number())},
  }};
  return r;
}

// ---- BIC ----

const Record& bic_header() {
  static const Record r{"bic header", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("02")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  36, nine(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},             // 9(10)
      { 37,  43, blanks()},
      { 44,  46, nine(cut(col("PREFIXO_AGENCIA")))},                       // 9(3), cut
      { 47,  76, name_field("NOME_EMPRESA")},                              // X(30), cut, upper, plain
      { 77,  79, lit("320")},
      { 80,  94, ex(lit("BICBANCO"))},                                     // X(15)
      { 95, 100, nine(col("DATA_REMESSA"))},                               // 9(6)
      {101, 105, lit("01600")},
      {106, 108, lit("BPI")},
      {109, 115, nine(col("NUMERO_REMESSA"))},                             // 9(7)
      {116, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The daily charge: the daily interest as it comes, or, for a title with a fine, the fine spread
// over 30 days (rounded to cents, half to even) written as its whole number of cents.
Expr daily_charge() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int multa = column_id("VALOR_MULTA");
    static const int mora = column_id("VALOR_MORA_DIARIA");
    const Decimal fine = ctx.number(multa);
    if (fine <= Decimal(0)) {
      append_pad_left_zeros(out, ctx.text(mora), w);
      return;
    }
    // fine / 30 = (fine / 3) / 10. A third is cut four digits further than the fine's places:
    // when it does not divide exactly its last digit is a 3 or a 6, so the cut never lands on
    // an exact half and the rounding to cents is that of the exact quotient.
    const int s = fine.scale() < 0 ? 0 : fine.scale();
    const std::int64_t thirds = fine.rescaled(s).units() * 10000 / 3;
    const Decimal daily = RoundDecimals(Decimal(thirds, s + 5), 2).rescaled(2);
    // Its text without the decimal separator: the whole number of cents.
    const std::string text = daily.to_fixed_string();
    append_pad_left_zeros(out, ReplaceAll(text, ".", ""), w);
  });
}

// The fine fields 353-372: none when PORCENTAGEM_MULTA is 0 or less.
bool with_fine(Context& ctx) {
  static const int multa = column_id("PORCENTAGEM_MULTA");
  return positive(ctx, multa);
}

const Record& bic_detail() {
  static const Record r{"bic detail", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("1")},
      {  2,   3, nine(col("TIPO_INSCRICAO_EMPRESA"))},                     // 9(2)
      {  4,  18, nine(col("INSCRICAO_EMPRESA"))},                          // 9(15)
      { 19,  28, nine(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},             // 9(10)
      { 29,  37, blanks()},
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},                          // X(25), cut, upper
      { 63,  70, nine(cut(up(col("NOSSO_NUMERO"))))},                      // 9(8), cut, upper
      { 71, 107, blanks()},
      {108, 108, ex(col("TIPO_COBRANCA"))},                                // X(1)
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},                  // 9(2)
      {111, 120, nine(cut(up(col("NUMERO_TITULO"))))},                     // 9(10), cut, upper
      {121, 126, nine(col("DATA_VENCIMENTO"))},                            // 9(6)
      {127, 139, nine(col("VALOR"))},                                      // 9(13)
      {140, 142, lit("320")},
      // Wallet 09 printed by the company.
      {143, 147, rule([](Context& ctx, int, std::string& out) {
                   static const int imprime = column_id("IMPRIME_BOLETO");
                   static const int carteira = column_id("CARTEIRA_IMPRESSAO");
                   out.append(ctx.integer(imprime) == 1 && ctx.text(carteira) == "09" ? "00900" : "00000");
                 })},
      {148, 149, rule([](Context& ctx, int w, std::string& out) {            // A(2)
                   static const int especie = column_id("ESPECIE_BOLETO");
                   append_field(out, ctx.is_null(especie) ? std::string_view("01") : ctx.text(especie), 'A', w);
                 })},
      {150, 150, accepted()},
      {151, 156, nine(col("DATA_EMISSAO"))},                               // 9(6)
      {157, 158, N(col("INSTRUCAO_1"))},                                   // N(2)
      {159, 160, N(col("INSTRUCAO_2"))},                                   // N(2)
      {161, 173, daily_charge()},                                          // 9(13)
      {174, 179, nine(col("DATA_DESCONTO"))},                              // 9(6)
      {180, 192, nine(col("VALOR_DESCONTO"))},                             // 9(13)
      {193, 205, lit("0000000000000")},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},                           // 9(13)
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},                     // 9(2)
      {221, 235, nine(col("CPF_CNPJ_CLIENTE"))},                           // 9(15)
      {236, 275, name_field("RAZAO_SOCIAL_CLIENTE")},                      // X(40), cut, upper, plain
      {276, 315, name_field("ENDERECO_CLIENTE")},                          // X(40), cut, upper, plain
      {316, 327, name_field("BAIRRO_CLIENTE")},                            // X(12), cut, upper, plain
      {328, 335, nine(col("CEP_CLIENTE"))},                                // 9(8)
      {336, 350, name_field("CIDADE_CLIENTE")},                            // X(15), cut, upper, plain
      {351, 352, name_field("UF_CLIENTE")},                                // X(2), cut, upper, plain
      {353, 353, when(with_fine, lit("2"), lit("3"))},
      {354, 359, when(with_fine, nine(col("DATA_VENCIMENTO")), lit("000000"))},          // 9(6)
      {360, 372, when(with_fine, nine(col("PORCENTAGEM_MULTA_CHAR")), lit("0000000000000"))},  // 9(13)
      {373, 391, blanks()},
      {392, 393, nine(col("DIAS_PROTESTO"))},                              // 9(2)
      {394, 394, nine(col("MOEDA"))},                                      // 9(1)
      {395, 400, nine(record_number())},                                   // 9(6)
  }};
  return r;
}

const Record& bic_second() {
  static const Record r{"bic type-2 record", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("2")},
      {  2,   3, N(col("TIPO_INSCRICAO_CLIENTE"))},                        // N(2)
      {  4,  18, nine(col("INSCRICAO_EMPRESA"))},                          // 9(15)
      { 19,  28, nine(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},             // 9(10)
      { 29,  37, blanks()},
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},                          // X(25), cut, upper
      { 63,  70, nine(cut(up(col("NOSSO_NUMERO"))))},                      // 9(8), cut, upper
      { 71, 107, blanks()},
      {108, 147, blanks()},
      {148, 149, lit("00")},
      {150, 164, lit("000000000000000")},
      {165, 204, blanks()},
      {205, 394, blanks()},
      {395, 400, nine(record_number())},                                   // 9(6)
  }};
  return r;
}

// ---- Bocom BBM ----

const Record& bocom_header() {
  static const Record r{"bocom bbm header", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  46, nine(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},        // 9(20), cut
      { 47,  76, name_field("NOME_EMPRESA")},                              // X(30), cut, upper, plain
      { 77,  94, ex(lit("033SANTANDER"))},                                 // X(18)
      { 95, 100, nine(col("DATA_REMESSA"))},                               // 9(6)
      {101, 108, blanks()},
      {109, 110, lit("MX")},
      {111, 117, N(col("NUMERO_REMESSA"))},                                // N(7)
      {118, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

bool with_fine_value(Context& ctx) {
  static const int multa = column_id("VALOR_MULTA");
  return positive(ctx, multa);
}

// The bank's title number: none (".", empty or "0") gives twelve zeros.
Expr bocom_bank_number() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int nosso = column_id("NOSSO_NUMERO");
    const std::string v = Upper(trim(ctx.text(nosso)));
    if (v.empty() || v == "." || v == "0") {
      out.append(static_cast<std::size_t>(w), '0');
    } else {
      append_field(out, v, 'N', w);
    }
  });
}

Expr bocom_kind_of_document() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int especie = column_id("ESPECIE_BOLETO");
    const std::string_view e = ctx.text(especie);
    out.append(e == "DM" ? "01" : e == "NP" ? "02" : e == "RC" ? "05" : e == "DS" ? "12" : "99");
  });
}

const Record& bocom_detail() {
  static const Record r{"bocom bbm detail", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("1")},
      {  2,  20, lit("0000000000000000000")},
      { 21,  37, nine(cut(value("account block 17")))},                    // 9(17), cut
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},                          // X(25), cut, upper
      { 63,  65, lit("033")},
      { 66,  66, when(with_fine_value, lit("2"), lit("0"))},
      // The fine rate in hundredths through the mask "0000".
      { 67,  70, when(with_fine_value, masked_whole([](Context& ctx) {
                        static const int porcentagem = column_id("PORCENTAGEM_MULTA");
                        return ctx.number(porcentagem) * Decimal(100);
                      }),
                      lit("0000"))},
      { 71,  82, bocom_bank_number()},
      { 83,  92, lit("0000000000")},
      { 93,  93, rule([](Context& ctx, int, std::string& out) {
                   static const int imprime = column_id("IMPRIME_BOLETO");
                   out.push_back(ctx.integer(imprime) == 1 ? '2' : '1');
                 })},
      { 94,  94, lit("N")},
      { 95, 106, blanks()},
      {107, 108, lit("01")},
      {109, 110, N(col("CODIGO_INSTRUCAO_COBRANCA"))},                     // N(2)
      {111, 120, A(up(col("NUMERO_TITULO")))},                             // A(10), upper
      {121, 126, N(col("DATA_VENCIMENTO"))},                               // N(6)
      {127, 139, N(col("VALOR"))},                                         // N(13)
      {140, 147, lit("00000000")},
      {148, 149, bocom_kind_of_document()},
      {150, 150, accepted()},
      {151, 156, N(col("DATA_EMISSAO"))},                                  // N(6)
      {157, 158, N(col("INSTRUCAO_1"))},                                   // N(2)
      {159, 160, N(col("INSTRUCAO_2"))},                                   // N(2)
      {161, 173, N(col("VALOR_MORA_DIARIA"))},                             // N(13)
      {174, 179, N(col("DATA_DESCONTO"))},                                 // N(6)
      // Rule M: a discounted title with more than an abatement instruction carries discount
      // plus abatement in the discount field and no abatement.
      {180, 192, bradesco::discount()},                                    // N(13)
      {193, 205, lit("0000000000000")},
      {206, 218, bradesco::abatement()},                                   // N(13)
      {219, 220, N(col("TIPO_INSCRICAO_CLIENTE"))},                        // N(2)
      {221, 234, N(col("CPF_CNPJ_CLIENTE"))},                              // N(14)
      {235, 274, plain(A(up(col("RAZAO_SOCIAL_CLIENTE"))))},               // A(40), upper, plain
      {275, 314, plain(A(up(col("ENDERECO_CLIENTE"))))},                   // A(40), upper, plain
      {315, 326, blanks()},
      {327, 334, N(col("CEP_CLIENTE"))},                                   // N(8)
      {335, 349, N(col("CPF_CNPJ_AVALISTA"))},                             // N(15)
      {350, 351, blanks()},
      {352, 394, plain(A(up(col("SACADOR_AVALISTA_PREENCHIDO"))))},        // A(43), upper, plain
      {395, 400, N(record_number())},                                      // N(6)
  }};
  return r;
}

const Record& bocom_detail_444() {
  static const Record r = bradesco::with_invoice_key(bocom_detail(), "bocom bbm detail 444");
  return r;
}

const Record& bocom_trailer() {
  static const Record r = counted_trailer().with("bocom bbm trailer", {
      {395, 400, N(record_number())},                                      // N(6)
  });
  return r;
}

const bool registered = register_records(
    "bic, bocom bbm",
    {counted_trailer, bic_header, bic_detail, bic_second, bocom_header, bocom_detail,
     bocom_detail_444, bocom_trailer});

}  // namespace

void write_bic(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco BIC.",
                     "Layout não disponível para o Banco BIC."))
    return;
  g.write(bic_header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(bic_detail());
    g.write(bic_second());
  }
  g.rows.first();
  g.write(counted_trailer());
  g.close();
}

void write_bocombbm(RemittanceRequest& request, Session&) {
  static const int layout_remessa = column_id("LAYOUT_REMESSA");
  static const int carteira = column_id("CARTEIRA_IMPRESSAO");
  static const int agencia = column_id("PREFIXO_AGENCIA");
  static const int conta = column_id("CONTA_CORRENTE");
  static const int digito = column_id("DIGITO_CONTA_CORRENTE");
  Generation g(request);
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco Bocom BBM.",
                     "Layout não disponível para o Banco Bocom BBM.", /*accepts_cnab444=*/true))
    return;
  // From the first row: the account block of the detail, and the guarantor's address with the
  // account block of the type-7 record (the Bradesco type-7 record, written as Bradesco does).
  g.ctx.set_value("account block 17",
                  FormatField(g.ctx.text(carteira), 'N', true, 4) + FormatField(g.ctx.text(agencia), 'N', true, 5) +
                      FormatField(g.ctx.text(conta), 'N', true, 7) + FormatField(g.ctx.text(digito), 'N', true, 1));
  const bool with_address = bradesco::prepare_registro7(g);

  g.write(bocom_header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(g.ctx.integer(layout_remessa) == 2 ? bocom_detail_444() : bocom_detail());
    if (with_address) g.write(bradesco::registro7());
  }
  g.rows.first();
  g.write(bocom_trailer());
  g.close();
}

}  // namespace cobranca::remessa::bic
