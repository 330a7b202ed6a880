// Bradesco CNAB 400 remittances for particular contracts, each the base layout plus its
// differences: the Sifra fund (invoice number and invoice record), factoring, a drawer/guarantor
// on every title, and the same with the type-7 address record.
#include <string>

#include "remessa/bradesco/bradesco.h"
#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::bradesco {

using namespace layout;

namespace {

// ---- Sifra: invoice number, joined address, running numbers, invoice record ----

const Record& sifra_detail() {
  // The joined address replaces three base fields, 275-299, 300-312 and 313-314, together 40
  // columns. Its pieces are limited to 26, 10 and 2 characters, which with the two spaces make 40
  // at most, so a long street cannot push the state out of the field.
  static const Record r = detail().with("sifra detail", {
      { 71,  82, bank_number("NOSSO_NUMERO_BRADESCO")},
      { 95, 104, pad_right(copy(col("NOTA_SAIDA"), 10), 10)},
      {275, 314, strip(A(up(concat({copy(col("ENDERECO_CLIENTE"), 26), lit(" "),
                                    copy(col("CIDADE_CLIENTE"), 10), lit(" "),
                                    copy(col("UF_CLIENTE"), 2)}))))},
      {395, 400, N(record_number())},
  });
  return r;
}

// Extends the Sifra detail rather than the base one, so the joined address and running number
// carry over to the 444-column form.
const Record& sifra_detail_444() {
  static const Record r = with_invoice_key(sifra_detail(), "sifra detail 444");
  return r;
}

// Carries the invoice key in positions 2 to 45 for titles whose detail has no key. Here a short
// key gets blanks after it, unlike the zeros in front in 401-444.
const Record& sifra_invoice() {
  static const Record r{"sifra invoice record", 400, {
      {  1,   1, lit("4")},
      {  2,  45, pad_right(col("CHAVE_ACESSO_NFE"), 44)},
      { 46,  47, lit("01")},
      { 48,  49, lit("01")},
      { 50, 394, blanks()},
      {395, 400, pad_left_zeros(record_number(), 6)},
  }};
  return r;
}

// Continues the count of records written: after a header, two details and two invoice records, the
// trailer is the sixth record.
const Record& numbered_trailer() {
  static const Record r = trailer().with("bradesco trailer, running number", {
      {395, 400, N(record_number())},
  });
  return r;
}

// ---- factoring: amounts converted as numbers, address alone, always 400 ----

const Record& factoring_detail() {
  // Keeps the base SEQUENCIAL_LINHA in 395-400, which works because factoring writes exactly one
  // record per row.
  static const Record r = detail().with("factoring detail", {
      {180, 192, discount_as_number()},
      {206, 218, abatement_as_number()},
      {275, 314, strip(A(up(col("ENDERECO_CLIENTE"))))},
  });
  return r;
}

// ---- drawer/guarantor on every title ----

const Record& sacador_detail() {
  // The base field 335-394 is split into 15, 2 and 43 columns. Replacing it also drops the
  // IMPRIME_SACADOR_AVALISTA test, so the drawer/guarantor is written whatever that column holds.
  static const Record r = detail().with("sacador detail", {
      {275, 314, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {335, 349, N(col("CPF_CNPJ_AVALISTA"))},
      {350, 351, blanks()},
      {352, 394, strip(A(up(col("SACADOR_AVALISTA_PREENCHIDO"))))},
  });
  return r;
}

const Record& sacador_detail_444() {
  static const Record r = with_invoice_key(sacador_detail(), "sacador detail 444");
  return r;
}

// The detail with the invoice key (LAYOUT_REMESSA 2) takes the running number too, not the
// host's SEQUENCIAL_LINHA: with type-7 records between the details the host's numbers would
// repeat and leave gaps, and the bank reads the records as numbered in the order written.
const Record& registro7_detail() {
  static const Record r = sacador_detail().with("sacador registro 7 detail", {
      {395, 400, N(record_number())},
  });
  return r;
}

// The key is appended to the already renumbered detail, so both forms draw from the same running
// count.
const Record& registro7_detail_444() {
  static const Record r = with_invoice_key(registro7_detail(), "sacador registro 7 detail 444");
  return r;
}

const bool registered = register_records(
    "bradesco variants",
    {sifra_detail, sifra_detail_444, sifra_invoice, numbered_trailer, factoring_detail,
     sacador_detail, sacador_detail_444, registro7_detail, registro7_detail_444, registro7});

// Reads the current row, so call it inside the loop for each title; 2 selects the detail with the
// invoice key.
int layout_remessa(Context& ctx) {
  static const int id = col("LAYOUT_REMESSA").column_id();
  return static_cast<int>(ctx.integer(id));
}

}  // namespace

// Address of the drawer/guarantor: taken once, written as it comes (not padded or cut).
const Record& registro7() {
  // Needs prepare_registro7() to have set both context values beforehand. Positions 383 to 394
  // copy 71 to 82 of the record written just before, so this record must directly follow its
  // detail; another record in between would supply the wrong twelve characters.
  static const Record r{"bradesco type-7 record", 400, {
      {  1,   1, lit("7")},
      {  2,  76, value("registro7_address")},
      { 77, 366, blanks()},
      {367, 382, value("registro7_identification")},
      {383, 394, previous_slice(71, 82)},
      {395, 400, N(record_number())},
  }};
  return r;
}

// Differs from discount() in that the plain case also passes through a number and back to text.
// The combined case is the same sum: 500 and 200 give 700.
Expr discount_as_number() {
  static const int desconto = col("VALOR_DESCONTO").column_id();
  static const int abatimento = col("VALOR_ABATIMENTO").column_id();
  return rule([](Context& ctx, int w, std::string& out) {
    Decimal v = ctx.number(desconto);
    if (discounted_with_abatement(ctx)) v = v + ctx.number(abatimento);
    append_field(out, amount_text(v), 'N', w);
  });
}

// Pairs with discount_as_number(): when the abatement has been added there, zero goes here.
Expr abatement_as_number() {
  static const int abatimento = col("VALOR_ABATIMENTO").column_id();
  return rule([](Context& ctx, int w, std::string& out) {
    append_field(out, discounted_with_abatement(ctx) ? std::string("0") : amount_text(ctx.number(abatimento)), 'N',
                 w);
  });
}

// Call it before the loop, while the context still stands on the first row. Both context values
// are set even when no address is found, and the result tells the caller whether type-7 records
// are wanted.
bool prepare_registro7(Generation& g) {
  static const int avalista = col("CPF_CNPJ_AVALISTA").column_id();
  static const int carteira = col("CARTEIRA_IMPRESSAO").column_id();
  static const int agencia = col("PREFIXO_AGENCIA").column_id();
  static const int conta = col("CONTA_CORRENTE").column_id();
  static const int digito = col("DIGITO_CONTA_CORRENTE").column_id();
  Dataset& address = g.request.dataset("Q_BradescoRegistro7");
  // Closed before the parameter changes, so that the open below runs the query for this CPF/CNPJ
  // and not on an earlier result.
  address.close();
  address.set_param("CNPJ", std::string(g.ctx.text(avalista)));
  address.open();
  std::string text;
  if (!address.is_empty()) {
    address.first();
    // The four columns are joined in this order with no separator, so any spacing has to come from
    // the data itself.
    for (const char* c : {"ENDERECO", "CEP", "CIDADE", "UF"}) text += address.text(c);
  }
  g.ctx.set_value("registro7_address", text);
  // The portfolio takes 3 digits here against 4 in company_identification(), giving 3 + 5 + 7 + 1
  // = 16 for positions 367 to 382. Portfolio 9 is "009" here and "0009" there.
  g.ctx.set_value("registro7_identification",
                  FormatField(g.ctx.text(carteira), 'N', true, 3) + FormatField(g.ctx.text(agencia), 'N', true, 5) +
                      FormatField(g.ctx.text(conta), 'N', true, 7) + FormatField(g.ctx.text(digito), 'N', true, 1));
  // An address made only of blanks counts as none, although the untrimmed text is what was stored.
  return !trim(text).empty();
}

void write_sifra(RemittanceRequest& request, Session&) {
  static const int nota = col("NOTA_SAIDA").column_id();
  Generation g(request);
  if (!accept_layout(g)) return;
  g.ctx.set_value("company_identification", company_identification(g.ctx));
  g.write(header());
  for (; !g.rows.eof(); g.rows.next()) {
    const bool with_key = layout_remessa(g.ctx) == 2;
    g.write(with_key ? sifra_detail_444() : sifra_detail());
    // A title gets its key in one place only: in 401-444 of the detail, or in a separate invoice
    // record when the detail is the 400-column one. A null NOTA_SAIDA means no invoice record.
    if (!g.ctx.is_null(nota) && !with_key) g.write(sifra_invoice());
  }
  g.rows.first();
  g.write(numbered_trailer());
  g.close();
}

// LAYOUT_REMESSA is not consulted here, so each title takes the same 400-column detail even when
// accept_layout() let the 444 layout through.
void write_factoring(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g)) return;
  g.ctx.set_value("company_identification", company_identification(g.ctx));
  g.write(header());
  for (; !g.rows.eof(); g.rows.next()) g.write(factoring_detail());
  g.rows.first();
  g.write(trailer());
  g.close();
}

void write_sacador(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g)) return;
  g.ctx.set_value("company_identification", company_identification(g.ctx));
  g.write(header());
  for (; !g.rows.eof(); g.rows.next())
    g.write(layout_remessa(g.ctx) == 2 ? sacador_detail_444() : sacador_detail());
  // The shared trailer reads TOTAL_LINHAS from a row, hence the return to the first one.
  g.rows.first();
  g.write(trailer());
  g.close();
}

void write_sacador_registro7(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g)) return;
  g.ctx.set_value("company_identification", company_identification(g.ctx));
  // The drawer/guarantor's address, once, from the first row's CPF/CNPJ.
  const bool with_address = prepare_registro7(g);

  g.write(header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(layout_remessa(g.ctx) == 2 ? registro7_detail_444() : registro7_detail());
    // One decision for the whole file, since the address comes from the first row. With an
    // address, three titles give a header, six alternating records and a trailer numbered 8;
    // without one, the trailer is 5.
    if (with_address) g.write(registro7());
  }
  g.rows.first();
  g.write(numbered_trailer());
  g.close();
}

}  // namespace cobranca::remessa::bradesco
