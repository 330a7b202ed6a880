// FIDC and factoring remittances on the Bradesco CNAB 400 model. Athena is the base of the
// family: the Bradesco records with the fund's name in the header, no company identification in
// the detail, the drawer/guarantor on every title and a running record number. The other members
// are Athena plus their differences; Sifra - Opinião has a detail record of its own.
//
// Notation kept in the tables (as in the funds' manuals):
//   N(e), A(e)            9(n), X(n): trimmed, filled ("0" in front / blanks after), cut;
//   pad_left_zeros(e),    9(n) fill, X(n) fill: filled only, never trimmed or cut;
//   pad_right(e)
//   copy(e, k)            the first k characters;
//   up(e) upper-cases a to z; strip(e) removes accents (after the format unless the manual
//   strips first).
#include "remessa/fidc_bradesco/fidc_bradesco.h"

#include <string>

#include "common/text.h"
#include "remessa/bradesco/bradesco.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"
#include "remessa/layout/record.h"

namespace cobranca::remessa::fidc_bradesco {

using namespace layout;
using bradesco::abatement_as_number;
using bradesco::bank_number;
using bradesco::discount_as_number;
using bradesco::discounted_with_abatement;
using bradesco::with_invoice_key;

namespace {

int id(std::string_view name) { return col(name).column_id(); }

// Account key of 21-37, from the detail's own row: portfolio (4), agency (5), account (7) and
// its check digit (1).
Expr account_key() {
  return N(rule([](Context& ctx, int, std::string& out) {
    static const int carteira = id("CARTEIRA_IMPRESSAO");
    static const int agencia = id("PREFIXO_AGENCIA");
    static const int conta = id("CONTA_CORRENTE");
    static const int digito = id("DIGITO_CONTA_CORRENTE");
    append_field(out, ctx.text(carteira), 'N', 4);
    append_field(out, ctx.text(agencia), 'N', 5);
    append_field(out, ctx.text(conta), 'N', 7);
    append_field(out, ctx.text(digito), 'N', 1);
  }));
}

bool prints_guarantor(Context& ctx) {
  static const int imprime = id("IMPRIME_SACADOR_AVALISTA");
  return ctx.integer(imprime) == 1;
}

// ---- Athena, the base ----

const Record& athena_header() {
  static const Record r = bradesco::header().with("athena header", {
      { 77,  94, A(lit("000ATHENABANCO"))},
  });
  return r;
}

const Record& athena_detail() {
  static const Record r = bradesco::detail().with("athena detail", {
      { 21,  37, zeros()},
      { 71,  82, bank_number("NOSSO_NUMERO_BRADESCO")},
      {275, 314, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {335, 349, N(col("CPF_CNPJ_AVALISTA"))},
      {350, 351, blanks()},
      {352, 394, strip(A(up(col("SACADOR_AVALISTA_PREENCHIDO"))))},
      {395, 400, N(record_number())},
  });
  return r;
}

const Record& athena_detail_444() {
  static const Record r = with_invoice_key(athena_detail(), "athena detail 444");
  return r;
}

const Record& counted_trailer() {
  static const Record r = bradesco::trailer().with("athena trailer", {
      {395, 400, N(record_number())},
  });
  return r;
}

// ---- QI SCD, UY3, Finaxis: account key, NOSSO_NUMERO, type-7 record ----

const Record& qi_quata_header() {
  static const Record r = athena_header().with("qi scd header", {
      { 27,  46, A(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 77,  94, A(lit("329QI SCD"))},
  });
  return r;
}

// The account key and the bank's number of NOSSO_NUMERO; shared by every member but Athena.
const Record& keyed_detail() {
  static const Record r = athena_detail().with("qi scd detail", {
      { 21,  37, account_key()},
      { 71,  82, bank_number("NOSSO_NUMERO")},
  });
  return r;
}

const Record& keyed_detail_444() {
  static const Record r = with_invoice_key(keyed_detail(), "qi scd detail 444");
  return r;
}

const Record& uy3_header() {
  static const Record r = athena_header().with("uy3 header", {
      { 77,  94, A(lit("457UY3"))},
  });
  return r;
}

const Record& uy3_detail() {
  static const Record r = keyed_detail().with("uy3 detail", {
      {275, 299, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {300, 312, strip(A(up(col("CIDADE_CLIENTE"))))},
      {313, 314, strip(A(up(col("UF_CLIENTE"))))},
  });
  return r;
}

const Record& uy3_detail_444() {
  static const Record r = with_invoice_key(uy3_detail(), "uy3 detail 444");
  return r;
}

const Record& finaxis_header() {
  static const Record r = athena_header().with("finaxis header", {
      { 77,  94, A(lit("094FINAXIS"))},
  });
  return r;
}

// ---- Sulinvest and Vale Cred: Bradesco header, host record numbers, always 400 ----

const Record& sulinvest_detail() {
  static const Record r = keyed_detail().with("sulinvest detail", {
      {180, 192, discount_as_number()},
      {206, 218, abatement_as_number()},
      {335, 394, when(prints_guarantor, strip(A(up(col("FONE_CLIENTE")))), blanks())},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  });
  return r;
}

// Discounted collection: the amount net of discount and abatement, without its sign; the
// discount date, discount and abatement then go out as zeros.
const Record& vale_cred_detail() {
  static const int valor = id("VALOR");
  static const int desconto = id("VALOR_DESCONTO");
  static const int abatimento = id("VALOR_ABATIMENTO");
  static const Record r = keyed_detail().with("vale cred detail", {
      { 63,  65, lit("237")},
      {127, 139, rule([](Context& ctx, int w, std::string& out) {
                   if (discounted_with_abatement(ctx)) {
                     const Decimal net = ctx.number(valor) - ctx.number(desconto) - ctx.number(abatimento);
                     append_field(out, DigitsOnly(bradesco::amount_text(net)), 'N', w);
                   } else {
                     append_field(out, ctx.text(valor), 'N', w);
                   }
                 })},
      {150, 150, lit("N")},
      {174, 179, when(discounted_with_abatement, zeros(), N(col("DATA_DESCONTO")))},
      {180, 192, when(discounted_with_abatement, zeros(), N(col("VALOR_DESCONTO")))},
      {206, 218, when(discounted_with_abatement, zeros(), N(col("VALOR_ABATIMENTO")))},
      {335, 394, when(prints_guarantor, strip(A(up(col("SACADOR_AVALISTA")))), blanks())},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  });
  return r;
}

// ---- Sifra - Opinião: a detail of its own ----

const Record& sifra_opiniao_detail() {
  static const int desconto = id("VALOR_DESCONTO");
  static const int abatimento = id("VALOR_ABATIMENTO");
  static const Record r{"sifra opiniao detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   6, zeros()},
      {  7,   7, lit("0")},
      {  8,  12, zeros()},
      { 13,  19, zeros()},
      { 20,  20, lit("0")},
      { 21,  37, zeros()},
      { 38,  62, A(col("FONE_CLIENTE"))},
      { 63,  65, zeros()},
      { 66,  70, zeros()},
      { 71,  82, bank_number("NOSSO_NUMERO")},
      { 83,  92, zeros()},
      { 93,  93, lit("0")},
      { 94,  94, lit(" ")},
      { 95, 104, A(copy(col("NOTA_FISCAL"), 10))},
      {105, 108, blanks()},
      {109, 110, N(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, A(up(col("NUMERO_TITULO")))},
      {121, 126, N(col("DATA_VENCIMENTO"))},
      {127, 139, N(col("VALOR"))},
      {140, 142, zeros()},
      {143, 147, zeros()},
      {148, 149, lit("01")},
      {150, 150, lit("N")},
      {151, 156, N(col("DATA_EMISSAO"))},
      {157, 158, N(col("INSTRUCAO_1"))},
      {159, 160, N(col("INSTRUCAO_2"))},
      {161, 173, N(col("VALOR_MORA_DIARIA"))},
      {174, 179, N(col("DATA_DESCONTO"))},
      {180, 192, rule([](Context& ctx, int w, std::string& out) {
                   append_field(out, bradesco::amount_text(ctx.number(desconto) + ctx.number(abatimento)), 'N', w);
                 })},
      {193, 205, zeros()},
      {206, 218, zeros()},
      {219, 220, N(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, N(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, strip(A(up(col("RAZAO_SOCIAL_CLIENTE"))))},
      {275, 314, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {315, 326, blanks()},
      {327, 334, N(col("CEP_CLIENTE"))},
      {335, 349, strip(pad_right(copy(up(col("CIDADE_CLIENTE")), 15)))},
      {350, 351, strip(pad_right(copy(up(col("UF_CLIENTE")), 2)))},
      {352, 376, A(up(col("SEU_NUMERO")))},
      {377, 394, blanks()},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

const bool registered = register_records(
    "fidc bradesco",
    {athena_header, athena_detail, athena_detail_444, counted_trailer, qi_quata_header,
     keyed_detail, keyed_detail_444, uy3_header, uy3_detail, uy3_detail_444, finaxis_header,
     sulinvest_detail, vale_cred_detail, sifra_opiniao_detail});

// The layout-index check: index 0 and any index not accepted are refused with the member's two
// messages (error box, empty file).
bool accept(Generation& g, bool accepts_444, std::string_view cnab240, std::string_view other) {
  const int index = g.layout_index();
  if (index == kLayoutCnab400 || (accepts_444 && index == kLayoutCnab444)) return true;
  g.refuse(index == kLayoutCnab240Febraban ? cnab240 : other);
  g.close();
  return false;
}

bool invoice_key(Context& ctx) {
  static const int layout_remessa = id("LAYOUT_REMESSA");
  return ctx.integer(layout_remessa) == 2;
}

struct Member {
  std::string_view bank;  // as the messages name it
  const Record& header;
  const Record& detail;
  const Record& detail_444;
  bool registro7;
};

// Athena, QI SCD, UY3 and Finaxis: CNAB 400 or 444, every record numbered in the order written
// (header 1, details and type-7 records, trailer), the invoice key on rows of LAYOUT_REMESSA 2.
void write_counted(RemittanceRequest& request, const Member& m) {
  Generation g(request);
  const std::string bank(m.bank);
  if (!accept(g, true, "Layout \"CNAB240\" não disponível para o " + bank + ".",
              "Layout não disponível para o " + bank + "."))
    return;
  const bool with_address = m.registro7 && bradesco::prepare_registro7(g);
  g.write(m.header);
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(invoice_key(g.ctx) ? m.detail_444 : m.detail);
    if (with_address) g.write(bradesco::registro7());
  }
  g.rows.first();
  g.write(counted_trailer());
  g.close();
}

// Sulinvest, Vale Cred and Sifra - Opinião: CNAB 400 only, the host's record numbers.
void write_numbered_by_host(RemittanceRequest& request, const Record& detail, std::string_view cnab240,
                            std::string_view other) {
  Generation g(request);
  if (!accept(g, false, cnab240, other)) return;
  g.write(bradesco::header());
  for (; !g.rows.eof(); g.rows.next()) g.write(detail);
  g.rows.first();
  g.write(bradesco::trailer());
  g.close();
}

}  // namespace

void write_athena(RemittanceRequest& request, Session&) {
  write_counted(request, {"Banco Athena", athena_header(), athena_detail(), athena_detail_444(), false});
}

void write_qi_quata(RemittanceRequest& request, Session&) {
  write_counted(request, {"Banco QI SCD", qi_quata_header(), keyed_detail(), keyed_detail_444(), true});
}

void write_uy3(RemittanceRequest& request, Session&) {
  write_counted(request, {"Banco UY3", uy3_header(), uy3_detail(), uy3_detail_444(), true});
}

void write_finaxis(RemittanceRequest& request, Session&) {
  write_counted(request, {"Banco Finaxis", finaxis_header(), keyed_detail(), keyed_detail_444(), true});
}

void write_sulinvest(RemittanceRequest& request, Session&) {
  write_numbered_by_host(request, sulinvest_detail(), "Layout \"CNAB240\" não disponível para o Banco Bradesco.",
                         "Layout não disponível para o Banco Bradesco.");
}

void write_vale_cred(RemittanceRequest& request, Session&) {
  write_numbered_by_host(request, vale_cred_detail(),
                         "Layout \"CNAB240\" não disponível para a factoring Vale Cred.",
                         "Layout não disponível para a Factoring Vale Cred.");
}

void write_sifra_opiniao(RemittanceRequest& request, Session&) {
  write_numbered_by_host(request, sifra_opiniao_detail(),
                         "Layout \"CNAB240\" não disponível para o Banco Sifra - Opiniao.",
                         "Layout não disponível para o Banco Bradesco.");
}

}  // namespace cobranca::remessa::fidc_bradesco
