// HSBC (bank 399) and Citibank (bank 745) CNAB 400 remittances: header, one detail per row of
// qryRemessaCNAB400, trailer. The details carry the host's SEQUENCIAL_LINHA, the trailer its
// TOTAL_LINHAS.
//
// Notation of the banks' manuals, kept in the tables:
//   n9(e)      9(n): zeros put in front up to the width, never trimmed, never shortened;
//   x(e)       X(n): blanks appended up to the width, never trimmed, never shortened;
//   n9_cut(e), x_cut(e): the value cut to the width first, then filled;
//   N(e)       9(n) fmt-cut: FormatField "N" with cut (trimmed, zeros in front, cut);
//   up(e) upper-cases a to z before filling; strip(e) removes accents after filling.
#include "remessa/hsbc_citibank/hsbc_citibank.h"

#include <optional>
#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::hsbc_citibank {

using namespace layout;

namespace {

Expr n9(Expr e) { return pad_left_zeros(std::move(e)); }
Expr n9_cut(Expr e) { return pad_left_zeros(cut(std::move(e))); }
Expr x(Expr e) { return pad_right(std::move(e)); }
Expr x_cut(Expr e) { return pad_right(cut(std::move(e))); }
// X(n), cut, upper, plain.
Expr upper_plain(std::string_view column) { return strip(x_cut(up(col(column)))); }

int id(std::string_view name) { return col(name).column_id(); }

// A column compared with 1 as a whole number (the host's 0/1 flags).
bool is_one(Context& ctx, int column) { return ctx.integer(column) == 1; }

bool prints_guarantor(Context& ctx) {
  static const int imprime = id("IMPRIME_SACADOR_AVALISTA");
  return is_one(ctx, imprime);
}

bool prints_boleto(Context& ctx) {
  static const int imprime = id("IMPRIME_BOLETO");
  return is_one(ctx, imprime);
}

bool has_protest_days(Context& ctx) {
  static const int dias = id("DIAS_PROTESTO");
  return !ctx.number(dias).is_zero();
}

// "A" when the account's titles are accepted ("S", exactly), else "N".
Expr accepted() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int aceite = id("ACEITE_COBRANCA");
    out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
  });
}

// ---- HSBC ----

// Agency 9(4) cut, account 9(5) cut and its digit 9(2) cut, in 11 columns.
Expr hsbc_agency_account() {
  return concat({pad_left_zeros(copy(col("PREFIXO_AGENCIA"), 4), 4),
                 pad_left_zeros(copy(col("CONTA_CORRENTE"), 5), 5),
                 pad_left_zeros(copy(col("DIGITO_CONTA_CORRENTE"), 2), 2)});
}

// Payer registration type: 1 (person) or 2 (company) as given, anything else "99". A text that
// is no number is neither.
Expr hsbc_payer_type() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int tipo = id("TIPO_INSCRICAO_CLIENTE");
    const std::string_view t = ctx.text(tipo);
    const std::optional<Decimal> d = Decimal::parse(trim(t));
    if (d && (*d == Decimal(1) || *d == Decimal(2))) {
      append_pad_left_zeros(out, t, w);
    } else {
      out.append("99");
    }
  });
}

const Record& hsbc_header() {
  static const Record r{"hsbc header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, x(lit("COBRANCA"))},
      { 27,  27, lit("0")},
      { 28,  31, n9_cut(col("PREFIXO_AGENCIA"))},
      { 32,  33, lit("55")},
      { 34,  44, hsbc_agency_account()},
      { 45,  46, blanks()},
      { 47,  76, upper_plain("NOME_EMPRESA")},
      { 77,  79, lit("399")},
      { 80,  94, x(lit("HSBC"))},
      { 95, 100, n9(col("DATA_REMESSA"))},
      {101, 105, lit("01600")},
      {106, 108, lit("BPI")},
      {109, 110, blanks()},
      {111, 117, lit("LANCV08")},
      {118, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& hsbc_detail() {
  static const Record r{"hsbc detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, n9(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, x(col("INSCRICAO_EMPRESA"))},
      { 18,  18, lit("0")},
      { 19,  22, n9_cut(col("PREFIXO_AGENCIA"))},
      { 23,  24, lit("55")},
      { 25,  35, hsbc_agency_account()},
      { 36,  37, blanks()},
      { 38,  62, x_cut(up(col("SEU_NUMERO")))},
      { 63,  73, n9_cut(up(col("NOSSO_NUMERO")))},
      { 74,  79, zeros()},
      { 80,  90, zeros()},
      { 91,  96, zeros()},
      { 97, 107, zeros()},
      {108, 108, n9_cut(col("CARTEIRA_IMPRESSAO"))},
      {109, 110, n9(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, x_cut(up(col("NUMERO_TITULO")))},
      {121, 126, n9(col("DATA_VENCIMENTO"))},
      {127, 139, n9(col("VALOR"))},
      {140, 142, lit("399")},
      {143, 147, lit("00000")},
      {148, 149, n9(col("ESPECIE_BOLETO"))},
      {150, 150, accepted()},
      {151, 156, n9(col("DATA_EMISSAO"))},
      {157, 158, n9(col("INSTRUCAO_1"))},
      {159, 160, n9(col("INSTRUCAO_2"))},
      {161, 173, n9(col("VALOR_MORA_DIARIA"))},
      {174, 179, n9(col("DATA_DESCONTO"))},
      {180, 192, n9(col("VALOR_DESCONTO"))},
      {193, 205, zeros()},
      {206, 218, n9(col("VALOR_ABATIMENTO"))},
      {219, 220, hsbc_payer_type()},
      {221, 234, n9(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, upper_plain("RAZAO_SOCIAL_CLIENTE")},
      {275, 312, upper_plain("ENDERECO_CLIENTE")},
      {313, 314, blanks()},
      {315, 326, upper_plain("BAIRRO_CLIENTE")},
      {327, 334, n9(col("CEP_CLIENTE"))},
      {335, 349, upper_plain("CIDADE_CLIENTE")},
      {350, 351, upper_plain("UF_CLIENTE")},
      {352, 390, when(prints_guarantor, upper_plain("SACADOR_AVALISTA"), blanks())},
      {391, 391, blanks()},
      {392, 393, when(has_protest_days, n9(col("DIAS_PROTESTO")), blanks())},
      {394, 394, n9(col("MOEDA"))},
      {395, 400, n9(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// ---- Citibank ----

// Company code: the identification at the bank, 9(17) fmt-cut, followed by the wallet, 9(3)
// fmt-cut, the whole 9(20) fmt-cut. Read from the row being written.
Expr citibank_company_code() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int identificacao = id("IDENTIFICACAO_EMPRESA_COBRANCA");
    static const int carteira = id("CARTEIRA_IMPRESSAO");
    const std::string code =
        FormatField(ctx.text(identificacao), 'N', true, 17) + FormatField(ctx.text(carteira), 'N', true, 3);
    append_field(out, code, 'N', w);
  });
}

const Record& citibank_header() {
  static const Record r{"citibank header", 400, {
      //from  to  content
      {  1,  26, lit("01REMESSA01COBRANCA       ")},
      { 27,  46, citibank_company_code()},
      { 47,  76, upper_plain("NOME_EMPRESA")},
      { 77,  94, lit("745CITIBANK       ")},
      { 95, 100, n9(col("DATA_REMESSA"))},
      {101, 105, lit("01600")},
      {106, 108, lit("BPI")},
      {109, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

bool duplicata_mercantil(Context& ctx) {
  static const int especie = id("ESPECIE_BOLETO");
  return ctx.text(especie) == "DM";
}

const Record& citibank_detail() {
  static const Record r{"citibank detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, n9(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, x(col("INSCRICAO_EMPRESA"))},
      { 18,  37, citibank_company_code()},
      { 38,  62, x_cut(up(col("SEU_NUMERO")))},
      { 63,  64, when(duplicata_mercantil, lit("02"), lit("00"))},
      { 65,  76, n9_cut(up(col("NOSSO_NUMERO")))},
      { 77,  82, blanks()},
      { 83,  88, zeros()},
      { 89, 101, zeros()},
      {102, 107, blanks()},
      {108, 108, n9(col("TIPO_COBRANCA"))},
      {109, 110, n9(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, x_cut(up(col("NUMERO_TITULO")))},
      {121, 126, n9(col("DATA_VENCIMENTO"))},
      {127, 139, n9(col("VALOR"))},
      {140, 142, lit("745")},
      {143, 147, lit("00000")},
      {148, 149, when(prints_boleto, lit("07"), lit("01"))},
      {150, 150, x(up(copy(col("ACEITE_COBRANCA"), 1)))},
      {151, 156, n9(col("DATA_EMISSAO"))},
      {157, 158, N(col("INSTRUCAO_1"))},
      {159, 160, n9(col("DIAS_PROTESTO"))},
      {161, 173, n9(col("VALOR_MORA_DIARIA"))},
      {174, 179, n9(col("DATA_DESCONTO"))},
      {180, 192, n9(col("VALOR_DESCONTO"))},
      {193, 205, zeros()},
      {206, 218, n9(col("VALOR_ABATIMENTO"))},
      {219, 220, n9(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, n9(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, upper_plain("RAZAO_SOCIAL_CLIENTE")},
      {275, 314, upper_plain("ENDERECO_CLIENTE")},
      {315, 326, upper_plain("BAIRRO_CLIENTE")},
      {327, 334, n9(col("CEP_CLIENTE"))},
      {335, 349, upper_plain("CIDADE_CLIENTE")},
      {350, 351, upper_plain("UF_CLIENTE")},
      {352, 393, blanks()},
      {394, 394, n9(col("MOEDA"))},
      {395, 400, n9(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// Both banks close with "9", blanks and the host's line count.
const Record& trailer() {
  static const Record r{"hsbc/citibank trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, n9(col("TOTAL_LINHAS"))},
  }};
  return r;
}

const bool registered = register_records(
    "hsbc/citibank", {hsbc_header, hsbc_detail, citibank_header, citibank_detail, trailer});

struct Bank {
  std::string_view cnab240_message;
  std::string_view other_message;
  const Record& header;
  const Record& detail;
};

void generate(RemittanceRequest& request, const Bank& b) {
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse(b.cnab240_message);
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse(b.other_message);
      return g.close();
  }
  g.write_unnumbered(b.header);
  for (; !g.rows.eof(); g.rows.next()) g.write_unnumbered(b.detail);
  g.rows.first();
  g.write_unnumbered(trailer());
  g.close();
}

}  // namespace

void write_hsbc(RemittanceRequest& request, Session&) {
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco HSBC.", "Layout não disponível para o Banco HSBC.",
                     hsbc_header(), hsbc_detail()});
}

void write_citibank(RemittanceRequest& request, Session&) {
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco CitiBank.",
                     "Layout não disponível para o Banco CitiBank.", citibank_header(), citibank_detail()});
}

}  // namespace cobranca::remessa::hsbc_citibank
