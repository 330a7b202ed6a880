// Banco Safra (bank 422) CNAB 400 remittance: header, one detail per row of qryRemessaCNAB400,
// trailer. Versions 1 to 3 are the base records plus their differences in the instruction,
// interest, discount and abatement fields; versions 2 and 3 add an abatement record (type 6)
// after the detail of a registration with an abatement, and number the records themselves,
// starting from the first row's SEQUENCIAL_LINHA.
//
// Notation of the bank's manual, kept in the tables:
//   n9(e)      9(n): zeros put in front up to the width, never trimmed, never shortened;
//   x(e)       X(n): blanks appended up to the width, never trimmed, never shortened;
//   n9_cut(e), x_cut(e): the value cut to the width first, then filled;
//   up(e) upper-cases a to z before filling; strip(e) removes accents after filling.
//
// Amounts read "as a number" are the column's value (cents for the digit-string amounts) and
// are written as their shortest decimal text. Two roundings meet here: the number masks
// ("0.00", "####0.00", "000000000000000") round an exact half away from zero, RoundDecimals
// to the even neighbour.
#include "remessa/safra/safra.h"

#include <string>
#include <utility>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::safra {

using namespace layout;

namespace {

Expr n9(Expr e) { return pad_left_zeros(std::move(e)); }
Expr n9_cut(Expr e) { return pad_left_zeros(cut(std::move(e))); }
Expr x(Expr e) { return pad_right(std::move(e)); }
Expr x_cut(Expr e) { return pad_right(cut(std::move(e))); }
// X(n), cut, upper, plain.
Expr upper_plain(std::string_view column) { return strip(x_cut(up(col(column)))); }

int id(std::string_view name) { return col(name).column_id(); }

// The columns the rules read as numbers.
Decimal instruction(Context& ctx) {
  static const int c = id("CODIGO_INSTRUCAO_COBRANCA");
  return ctx.number(c);
}
Decimal interest(Context& ctx) {
  static const int c = id("VALOR_MORA_DIARIA_S_FORMATO");
  return ctx.number(c);
}
Decimal daily_fine(Context& ctx) {
  static const int c = id("VALOR_MULTA_DIARIA");
  return ctx.number(c);
}
Decimal fine(Context& ctx) {
  static const int c = id("PORCENTAGEM_MULTA");
  return ctx.number(c);
}
Decimal protest_days(Context& ctx) {
  static const int c = id("DIAS_PROTESTO");
  return ctx.number(c);
}
Decimal collection_type(Context& ctx) {
  static const int c = id("TIPO_COBRANCA");
  return ctx.number(c);
}
Decimal discount(Context& ctx) {
  static const int c = id("VALOR_DESCONTO");
  return ctx.number(c);
}
Decimal abatement(Context& ctx) {
  static const int c = id("VALOR_ABATIMENTO");
  return ctx.number(c);
}

bool registration(Context& ctx) { return instruction(ctx) == Decimal(1); }

// Versions 2 and 3: a registration with an abatement is followed by the abatement record.
bool has_abatement_record(Context& ctx) { return abatement(ctx) > Decimal(0) && registration(ctx); }

// A number through the masks "0.00" / "####0.00" (an exact half away from zero), reduced to its
// digits.
std::string two_decimals_digits(Decimal v) { return DigitsOnly(v.round_half_up(2).to_fixed_string()); }

// A number written "as an integer" (its shortest decimal text), 9(n).
Expr as_integer(std::function<Decimal(Context&)> value) {
  return rule([value = std::move(value)](Context& ctx, int w, std::string& out) {
    append_pad_left_zeros(out, value(ctx).to_string(), w);
  });
}

// ---- header ----

const Record& header() {
  static const Record r{"safra header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  19, lit("COBRANCA")},
      { 20,  26, blanks()},
      { 27,  40, n9(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 41,  46, blanks()},
      { 47,  76, upper_plain("NOME_EMPRESA")},
      { 77,  90, lit("422BANCO SAFRA")},
      { 91,  94, blanks()},
      { 95, 100, n9(col("DATA_REMESSA"))},
      {101, 391, blanks()},
      {392, 394, n9(col("NUMERO_REMESSA"))},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& header_v1() {
  static const Record r = header().with("safra v1 header", {
      {392, 394, n9_cut(col("NUMERO_REMESSA"))},
  });
  return r;
}

// ---- detail, base form ----

// Collection type of the wallet: simple (0) "1", linked (1) or (4) "2", any other "0".
Expr collection_kind() {
  return rule([](Context& ctx, int, std::string& out) {
    const Decimal t = collection_type(ctx);
    if (t == Decimal(0)) {
      out.push_back('1');
    } else if (t == Decimal(1) || t == Decimal(4)) {
      out.push_back('2');
    } else {
      out.push_back('0');
    }
  });
}

bool has_protest(Context& ctx) { return !protest_days(ctx).is_zero(); }

Expr accepted() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int aceite = id("ACEITE_COBRANCA");
    out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
  });
}

// Interest of the base form: daily interest plus daily fine through "0.00", digits, 9(13).
Expr interest_base() {
  return rule([](Context& ctx, int w, std::string& out) {
    append_pad_left_zeros(out, two_decimals_digits(interest(ctx) + daily_fine(ctx)), w);
  });
}

const Record& detail() {
  static const Record r{"safra detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, n9(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, x(col("INSCRICAO_EMPRESA"))},
      { 18,  31, n9(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 32,  37, blanks()},
      { 38,  62, x_cut(up(col("SEU_NUMERO")))},
      { 63,  71, n9_cut(up(col("NOSSO_NUMERO")))},
      { 72, 101, blanks()},
      {102, 102, lit("0")},
      {103, 104, n9(col("MOEDA"))},
      {105, 105, blanks()},
      {106, 107, when(has_protest, n9(col("DIAS_PROTESTO")), lit("00"))},
      {108, 108, collection_kind()},
      {109, 110, n9(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, x_cut(up(col("NUMERO_TITULO")))},
      {121, 126, n9(col("DATA_VENCIMENTO"))},
      {127, 139, n9(col("VALOR"))},
      {140, 142, lit("422")},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, accepted()},
      {151, 156, n9(col("DATA_EMISSAO"))},
      {157, 158, lit("01")},
      {159, 160, when(has_protest, lit("10"), lit("00"))},
      {161, 173, interest_base()},
      {174, 179, n9(col("DATA_DESCONTO"))},
      {180, 192, n9(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, n9(col("VALOR_ABATIMENTO"))},
      {219, 220, n9(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, n9(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, upper_plain("RAZAO_SOCIAL_CLIENTE")},
      {275, 314, upper_plain("ENDERECO_CLIENTE")},
      {315, 324, upper_plain("BAIRRO_CLIENTE")},
      {325, 326, blanks()},
      {327, 334, n9(col("CEP_CLIENTE"))},
      {335, 349, upper_plain("CIDADE_CLIENTE")},
      {350, 351, upper_plain("UF_CLIENTE")},
      {352, 391, blanks()},
      {392, 394, n9(col("NUMERO_REMESSA"))},
      {395, 400, n9(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// ---- version 1 ----

bool no_interest(Context& ctx) { return interest(ctx) <= Decimal(0); }

// Daily interest plus daily fine rounded with RoundDecimals (an exact half to the even
// neighbour), then "0.00", digits, 9(13).
Expr interest_rounded(std::function<Decimal(Context&)> value) {
  return rule([value = std::move(value)](Context& ctx, int w, std::string& out) {
    append_pad_left_zeros(out, two_decimals_digits(RoundDecimals(value(ctx), 2)), w);
  });
}

// The due date stands for a missing discount date ("000000") when the given amount is above 0.
Expr discount_date(std::function<Decimal(Context&)> amount) {
  return rule([amount = std::move(amount)](Context& ctx, int w, std::string& out) {
    static const int data_desconto = id("DATA_DESCONTO");
    static const int vencimento = id("DATA_VENCIMENTO");
    const std::string_view date = ctx.text(data_desconto);
    const bool due_date = date == "000000" && amount(ctx) > Decimal(0);
    append_pad_left_zeros(out, ctx.text(due_date ? vencimento : data_desconto), w);
  });
}

Decimal discount_and_abatement(Context& ctx) { return discount(ctx) + abatement(ctx); }

const Record& detail_v1() {
  static const Record r = detail().with("safra v1 detail", {
      {157, 158, when(no_interest, lit("08"), lit("01"))},
      {161, 173, interest_rounded([](Context& ctx) { return interest(ctx) + daily_fine(ctx); })},
      {174, 179, discount_date(discount_and_abatement)},
      {180, 192, as_integer(discount_and_abatement)},
      {206, 218, lit("0000000000000")},
      // The bank code is a number: zero-filled to its 3 columns ("001"; none gives "000").
      {352, 388, blanks()},
      {389, 391, n9(col("CODIGO_BANCO"))},
      {392, 394, n9_cut(col("NUMERO_REMESSA"))},
  });
  return r;
}

// ---- version 2 ----

// Abatement of versions 2 and 3: 0 when the abatement record carries it.
Decimal abatement_in_detail(Context& ctx) { return has_abatement_record(ctx) ? Decimal(0) : abatement(ctx); }

const Record& detail_v2() {
  static const Record r = detail_v1().with("safra v2 detail", {
      {174, 179, discount_date(discount)},
      {180, 192, as_integer(discount)},
      {206, 218, as_integer(abatement_in_detail)},
      {392, 394, n9(col("NUMERO_REMESSA"))},
      {395, 400, n9(record_number())},
  });
  return r;
}

// ---- version 3 ----

// Rule A: the first and second instructions from collection type, instruction, interest, fine
// and protest days.
std::pair<const char*, const char*> instructions_v3(Context& ctx) {
  const char* first = "00";
  const char* second = "00";
  if (!registration(ctx)) return {first, second};
  const bool with_interest = interest(ctx) > Decimal(0);
  const bool with_fine = fine(ctx) > Decimal(0);
  if (!collection_type(ctx).is_zero()) {
    if (with_interest) first = "01";
    if (with_fine) second = "16";
    return {first, second};
  }
  if (has_protest(ctx)) second = "10";
  if (with_fine && with_interest && has_protest(ctx)) return {"16", "10"};
  if (!with_interest) {
    first = "08";
  } else {
    first = "01";
    if (with_fine) second = "16";
  }
  return {first, second};
}

// Rule B: the abatement as in version 2; when it is 0 on a registration with a fine, the fine
// instead: its date 9(6), the percentage through "####0.00" as digits fmt-cut to 4, and "000".
Expr abatement_or_fine() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int data_multa = id("DATA_MULTA");
    const Decimal a = abatement_in_detail(ctx);
    if (a.is_zero() && fine(ctx) > Decimal(0) && registration(ctx)) {
      std::string v = PadLeftZeros(ctx.text(data_multa), 6);
      v += FormatField(two_decimals_digits(fine(ctx)), 'N', true, 4);
      v += "000";
      append_pad_left_zeros(out, v, w);
    } else {
      append_pad_left_zeros(out, a.to_string(), w);
    }
  });
}

const Record& detail_v3() {
  static const Record r = detail_v2().with("safra v3 detail", {
      {157, 158, rule([](Context& ctx, int, std::string& out) { out.append(instructions_v3(ctx).first); })},
      {159, 160, rule([](Context& ctx, int, std::string& out) { out.append(instructions_v3(ctx).second); })},
      {161, 173, interest_rounded(interest)},
      {206, 218, abatement_or_fine()},
  });
  return r;
}

// ---- abatement record (versions 2 and 3) ----

const Record& abatement_record() {
  static const Record r{"safra abatement record", 400, {
      //from  to  content
      {  1,   1, lit("6")},
      {  2,   2, lit("0")},
      {  3,  17, zeros()},
      { 18,  25, zeros()},
      { 26,  26, lit("0")},
      { 27,  41, zeros()},
      { 42,  49, zeros()},
      { 50,  86, blanks()},
      { 87, 101, as_integer(abatement)},
      {102, 391, blanks()},
      {392, 394, n9(col("NUMERO_REMESSA"))},
      {395, 400, n9(record_number())},
  }};
  return r;
}

// ---- trailer ----

// The titles' total in cents through "000000000000000" (a half away from zero).
Expr total_in_cents() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int total = id("VALOR_TOTAL_TITULOS");
    const std::int64_t cents = (ctx.number(total) * Decimal(100)).round_half_up(0).units();
    if (cents < 0) out.push_back('-');
    append_pad_left_zeros(out, std::to_string(cents < 0 ? -cents : cents), w);
  }).described(FieldKind::computed, "VALOR_TOTAL_TITULOS", false);
}

const Record& trailer() {
  static const Record r{"safra trailer", 400, {
      //from  to  content
      {  1,   1, lit("9")},
      {  2, 368, blanks()},
      {369, 376, n9(col("QTD_TITULOS"))},
      {377, 391, total_in_cents()},
      {392, 394, n9(col("NUMERO_REMESSA"))},
      {395, 400, n9(col("TOTAL_LINHAS"))},
  }};
  return r;
}

const Record& trailer_v1() {
  static const Record r = trailer().with("safra v1 trailer", {
      {392, 394, n9_cut(col("NUMERO_REMESSA"))},
  });
  return r;
}

const Record& trailer_v2() {
  static const Record r = trailer().with("safra v2 trailer", {
      {395, 400, n9(record_number())},
  });
  return r;
}

const bool registered = register_records(
    "safra", {header, header_v1, detail, detail_v1, detail_v2, detail_v3, abatement_record,
              trailer, trailer_v1, trailer_v2});

struct Version {
  const Record& header;
  const Record& detail;
  const Record& trailer;
  bool counts_records;  // versions 2 and 3: own counter and abatement records
};

void generate(RemittanceRequest& request, const Version& v) {
  static const int sequencial = id("SEQUENCIAL_LINHA");
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Safra.");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco Safra.");
      return g.close();
  }
  g.write_unnumbered(v.header);
  if (v.counts_records) {
    // The counter holds the number of the record being written; it starts at the first row's
    // record number.
    g.ctx.record_number = g.ctx.integer(sequencial) - 1;
    for (; !g.rows.eof(); g.rows.next()) {
      g.write(v.detail);
      if (has_abatement_record(g.ctx)) g.write(abatement_record());
    }
    g.rows.first();
    g.write(v.trailer);
  } else {
    for (; !g.rows.eof(); g.rows.next()) g.write_unnumbered(v.detail);
    g.rows.first();
    g.write_unnumbered(v.trailer);
  }
  g.close();
}

}  // namespace

void write(RemittanceRequest& request, Session&) { generate(request, {header(), detail(), trailer(), false}); }
void write_v1(RemittanceRequest& request, Session&) {
  generate(request, {header_v1(), detail_v1(), trailer_v1(), false});
}
void write_v2(RemittanceRequest& request, Session&) { generate(request, {header(), detail_v2(), trailer_v2(), true}); }
void write_v3(RemittanceRequest& request, Session&) { generate(request, {header(), detail_v3(), trailer_v2(), true}); }

}  // namespace cobranca::remessa::safra
