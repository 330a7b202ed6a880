// Banco Sofisa (637) CNAB 400 remittances: header, one detail per row (400 columns, or 444 with
// the electronic invoice key when the account's LAYOUT_REMESSA is 2), in version 2 a guarantor
// record (type 5) after the detail of a row whose account prints a guarantor, and the trailer,
// all numbered with the running counter.
//
// Every field only fills (nine, ex). Street, district, city and guarantor also pass the
// letters-and-digits rule (alnum); the names and the state do not.
#include "remessa/sofisa/sofisa.h"

#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/industrial/notation.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::sofisa {

using namespace layout;
using industrial::ex;
using industrial::nine;
using industrial::plain;
using industrial::redivided;

namespace {

int id(std::string_view name) { return col(name).column_id(); }

// alnum: every character other than A to Z, a to z and 0 to 9 becomes a blank; the length in
// characters does not change.
Expr alnum(Expr e) {
  return rule([e = std::move(e)](Context& ctx, int w, std::string& out) {
    thread_local std::string v;
    v.clear();
    e.eval(ctx, w, v);
    std::size_t pos = 0;
    while (pos < v.size()) {
      const char c = v[pos];
      const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      out.push_back(letter_or_digit ? c : ' ');
      utf8_decode(v, pos);  // steps over the whole character
    }
  });
}

bool prints_guarantor(Context& ctx) {
  static const int imprime = id("IMPRIME_SACADOR_AVALISTA");
  return ctx.integer(imprime) == 1;
}

bool charges_fine(Context& ctx) {
  static const int multa = id("PORCENTAGEM_MULTA");
  return ctx.number(multa) > Decimal(0);
}

// The correspondent bank's number of the title, or zeros when the title has none.
Expr correspondent_number() {
  return when(
      [](Context& ctx) {
        static const int correspondente = id("NOSSO_NUMERO_BCOCORRESPONDENTE");
        return ctx.is_null(correspondente);
      },
      zeros(),
              nine(cut(up(col("NOSSO_NUMERO_BCOCORRESPONDENTE")))));
}

// NOSSO_NUMERO; the number stored on the title when NOSSO_NUMERO is just "341".
Expr bank_number() {
  return nine(cut(up(when(
      [](Context& ctx) {
        static const int nosso = id("NOSSO_NUMERO");
        return trim(ctx.text(nosso)) == "341";
      },
      col("NUMERO_TITULO_BANCO"), col("NOSSO_NUMERO")))));
}

Expr counter() { return nine(record_number()); }

const Record& header() {
  static const Record r{"sofisa header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, ex(lit("COBRANCA"))},
      { 27,  46, ex(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 47,  76, plain(ex(cut(up(col("NOME_EMPRESA")))))},
      { 77,  94, ex(lit("637SOFISA S/A"))},
      { 95, 100, nine(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The title's bank description: the correspondent bank's when the title has one, else its
// bank's, else Sofisa's own.
const Record& header_v3_sacador() {
  static const Record r = header().with("sofisa header v3 sacador", {
      { 77,  94, ex(rule([](Context& ctx, int, std::string& out) {
                   static const int correspondente = id("DESC_BANCO_CORRESPONDENTE");
                   static const int banco = id("DESC_BANCO");
                   const std::string_view c = ctx.text(correspondente);
                   const std::string_view b = ctx.text(banco);
                   out.append(!c.empty() ? c : !b.empty() ? b : std::string_view("637BANCO SOFISA SA"));
                 }))},
  });
  return r;
}

const Record& detail() {
  static const Record r{"sofisa detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, nine(when(prints_guarantor, col("TIPO_INSCRICAO_SACADOR"), col("TIPO_INSCRICAO_EMPRESA")))},
      {  4,  17, ex(col("INSCRICAO_EMPRESA"))},
      { 18,  37, ex(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},
      // block S1
      { 63,  70, correspondent_number()},
      { 71,  83, bank_number()},
      { 84, 107, blanks()},
      // end of block S1
      {108, 108, ex(cut(col("CARTEIRA_IMPRESSAO")))},
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, ex(cut(up(col("NUMERO_TITULO"))))},
      {121, 126, nine(col("DATA_VENCIMENTO"))},
      {127, 139, nine(col("VALOR"))},
      {140, 142, nine(col("CODIGO_BANCO"))},
      {143, 147, lit("00000")},
      {148, 149, ex(cut(col("ESPECIE_BOLETO")))},
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = id("ACEITE_COBRANCA");
                   out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
                 })},
      {151, 156, nine(col("DATA_EMISSAO"))},
      {157, 158, nine(cut(col("INSTRUCAO_1")))},
      {159, 160, nine(cut(col("INSTRUCAO_2")))},
      {161, 173, nine(col("VALOR_MORA_DIARIA"))},
      {174, 179, nine(col("DATA_DESCONTO"))},
      {180, 192, nine(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},
      {235, 264, plain(ex(cut(up(col("RAZAO_SOCIAL_CLIENTE")))))},
      {265, 274, blanks()},
      {275, 314, alnum(plain(ex(cut(up(col("ENDERECO_CLIENTE"))))))},
      {315, 326, alnum(plain(ex(cut(up(col("BAIRRO_CLIENTE"))))))},
      {327, 334, nine(col("CEP_CLIENTE"))},
      {335, 349, alnum(plain(ex(cut(up(col("CIDADE_CLIENTE"))))))},
      {350, 351, plain(ex(cut(up(col("UF_CLIENTE")))))},
      {352, 381, when(prints_guarantor, alnum(plain(ex(cut(up(col("SACADOR_AVALISTA")))))), blanks())},
      {382, 391, blanks()},
      {392, 393, nine(col("DIAS_PROTESTO"))},
      {394, 394, nine(col("MOEDA"))},
      {395, 400, counter()},
  }};
  return r;
}

// Block S2 in 63-107: the correspondent's number in 11 columns, the bank number, the fine.
const Record& detail_s2() {
  static const Record r = redivided(detail(), "sofisa detail, block S2", 63, 107, {
      { 63,  73, correspondent_number()},
      { 74,  86, bank_number()},
      { 87,  89, blanks()},
      // 90-105: sixteen zeros without a fine
      { 90,  90, when(charges_fine, lit("2"), lit("0"))},
      { 91, 103, when(charges_fine, nine(cut(up(col("PORCENTAGEM_MULTA_4C")))), zeros())},
      {104, 105, when(charges_fine, lit("01"), lit("00"))},
      {106, 107, blanks()},
  });
  return r;
}

// Version 2: the guarantor's CPF/CNPJ as the sender when the account prints one.
const Record& detail_v2() {
  static const Record r = detail_s2().with("sofisa detail v2", {
      {  4,  17, ex(when(prints_guarantor, col("CPF_CNPJ_AVALISTA"), col("INSCRICAO_EMPRESA")))},
  });
  return r;
}

// Accounts on the extended layout append the electronic invoice key.
Record with_invoice_key(const Record& detail, std::string name) {
  return detail.extended(std::move(name), 444, {
      {401, 444, nine(col("CHAVE_ACESSO_NFE"))},
  });
}

const Record& detail_444() {
  static const Record r = with_invoice_key(detail(), "sofisa detail 444");
  return r;
}
const Record& detail_s2_444() {
  static const Record r = with_invoice_key(detail_s2(), "sofisa detail, block S2, 444");
  return r;
}
const Record& detail_v2_444() {
  static const Record r = with_invoice_key(detail_v2(), "sofisa detail v2 444");
  return r;
}

// Guarantor record (type 5), version 2.
const Record& guarantor() {
  static const Record r{"sofisa guarantor", 400, {
      //from  to  content
      {  1,   1, lit("5")},
      {  2, 121, blanks()},
      {122, 123, nine(col("TIPO_INSCRICAO_SAC_AVALISTA637"))},
      {124, 137, ex(col("CPF_CNPJ_AVALISTA"))},
      {138, 177, alnum(plain(ex(cut(up(col("LOGRADOURO_SACADOR"))))))},
      {178, 189, alnum(plain(ex(cut(up(col("BAIRRO_SACADOR"))))))},
      {190, 197, nine(col("CEP_SACADOR"))},
      {198, 212, alnum(plain(ex(cut(up(col("CIDADE_SACADOR"))))))},
      {213, 214, plain(ex(cut(up(col("ESTADO_SACADOR")))))},
      {215, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"sofisa trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

const bool registered = register_records(
    "sofisa", {header, header_v3_sacador, detail, detail_s2, detail_v2, detail_444,
               detail_s2_444, detail_v2_444, guarantor, trailer});

struct Member {
  const Record& header;
  const Record& detail;
  const Record& detail_444;
  bool guarantor_record;
};

void generate(RemittanceRequest& request, const Member& m) {
  static const int layout_remessa = id("LAYOUT_REMESSA");
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Sofisa.");
      return g.close();
    case kLayoutCnab400:
    case kLayoutCnab444:  // the detail's width follows the account, not this choice
      break;
    default:
      g.refuse("Layout não disponível para o Banco Sofisa.");
      return g.close();
  }
  g.write(m.header);
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(g.ctx.number(layout_remessa) == Decimal(2) ? m.detail_444 : m.detail);
    if (m.guarantor_record && prints_guarantor(g.ctx)) g.write(guarantor());
  }
  g.rows.first();
  g.write(trailer());
  g.close();
}

}  // namespace

void write_sofisa(RemittanceRequest& request, Session&) {
  generate(request, {header(), detail(), detail_444(), false});
}

void write_sofisa_v2(RemittanceRequest& request, Session&) {
  generate(request, {header(), detail_v2(), detail_v2_444(), true});
}

void write_sofisa_v2_sacador(RemittanceRequest& request, Session&) {
  generate(request, {header(), detail_s2(), detail_s2_444(), false});
}

void write_sofisa_v3_sacador(RemittanceRequest& request, Session&) {
  generate(request, {header_v3_sacador(), detail_s2(), detail_s2_444(), false});
}

}  // namespace cobranca::remessa::sofisa
