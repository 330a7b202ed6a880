// Banco do Brasil (bank 001) CNAB 400 remittance for 7-digit agreements: header, detail of type
// 7 per title, fine record of type 5 after each registration, trailer. The generator numbers
// the records itself. The CBR641 7-position member and the FIDCS EXODUS fund are the base
// records plus their differences.
//
// Notation of this bank's manual, kept in the tables:
//   n9(e)      9(n): zeros put in front up to the width, never trimmed, never shortened;
//   x(e)       X(n): blanks appended up to the width, never trimmed, never shortened;
//   n9_cut(e), x_cut(e): the value cut to the width first, then filled;
//   up(e) upper-cases a to z before filling; strip(e) removes accents after filling.
#include "remessa/brasil/brasil.h"

#include <array>
#include <optional>
#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::brasil {

using namespace layout;

namespace {

Expr n9(Expr e) { return pad_left_zeros(std::move(e)); }
Expr n9_cut(Expr e) { return pad_left_zeros(cut(std::move(e))); }
Expr x(Expr e) { return pad_right(std::move(e)); }
Expr x_cut(Expr e) { return pad_right(cut(std::move(e))); }

// Column handles.
int id(std::string_view name) { return col(name).column_id(); }

// The instruction written as 9(2): "01" is a registration.
bool registration(Context& ctx) {
  static const int instrucao = id("CODIGO_INSTRUCAO_COBRANCA");
  return PadLeftZeros(ctx.text(instrucao), 2) == "01";
}

// A column read as a whole number; nothing when its text is no number.
std::optional<Decimal> whole_number(Context& ctx, int column) {
  const std::string_view t = trim(ctx.text(column));
  if (t.empty()) return Decimal(0);
  const auto d = Decimal::parse(t);
  if (!d || !(d->round_half_even(0) == *d)) return std::nullopt;
  return d;
}

bool is_one_of(Decimal d, std::initializer_list<int> values) {
  for (int v : values)
    if (d == Decimal(v)) return true;
  return false;
}

Decimal protest_days_number(Context& ctx) {
  static const int dias = id("DIAS_PROTESTO");
  return ctx.number(dias);
}

// Protest days of positions 392-393: they apply to registrations whose first standing
// instruction is "06". The values accepted are those the bank permits: 0, 3, 4, 5, 6 to 30,
// 35, 40 and 45.
enum class Protest { not_applicable, accepted, refused };

Protest protest_days(Context& ctx) {
  static const int instrucao = id("CODIGO_INSTRUCAO_COBRANCA");
  static const int instrucao_1 = id("INSTRUCAO_1");
  if (!(ctx.number(instrucao) == Decimal(1)) || PadLeftZeros(ctx.text(instrucao_1), 2) != "06")
    return Protest::not_applicable;
  const Decimal d = protest_days_number(ctx);
  if (is_one_of(d, {0, 3, 4, 5, 35, 40, 45})) return Protest::accepted;
  if (d.round_half_even(0) == d && d >= Decimal(6) && d <= Decimal(30)) return Protest::accepted;
  return Protest::refused;
}

std::string protest_days_message(Context& ctx) {
  static const int dias = id("DIAS_PROTESTO");
  static const Expr title = x_cut(up(col("NUMERO_TITULO")));  // as in positions 111-120
  std::string titulo;
  title.eval(ctx, 10, titulo);
  return "Dias de Protesto Inválido para a Instrução 01 - Registro de titulos\rTítulo: " + titulo +
         "\rDias Protesto informado: " + std::string(trim(ctx.text(dias))) +
         "\rDias Protesto Permitido: 0,3,4,5,6 a 30,35,40 e 45";
}

// Positions 392-393. Accepted days are written as 9(2) here and as X(2) fill in EXODUS; where
// no protest applies the bank takes blanks and EXODUS zeros.
Expr protest_field(bool exodus) {
  return rule([exodus](Context& ctx, int w, std::string& out) {
    static const int dias = id("DIAS_PROTESTO");
    switch (protest_days(ctx)) {
      case Protest::not_applicable:
        out.append(exodus ? "00" : "  ");
        return;
      case Protest::accepted:
        if (exodus) {
          append_pad_right(out, ctx.text(dias), w);
        } else {
          append_pad_left_zeros(out, ctx.text(dias), w);
        }
        return;
      case Protest::refused:
        // The generator stops before it writes such a record.
        throw SilentAbort();
    }
  });
}

// Positions 157-158: the first coded instruction of a registration.
Expr first_instruction() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int dias = id("DIAS_PROTESTO");
    static const int instrucao_1 = id("INSTRUCAO_1");
    if (!registration(ctx)) {
      out.append("00");
      return;
    }
    const Decimal d = protest_days_number(ctx);
    if (d.is_zero()) {
      out.append("07");
    } else if (is_one_of(d, {3, 4, 5, 10, 15, 20, 25, 30, 45})) {
      append_pad_left_zeros(out, ctx.text(dias), w);
    } else if (PadLeftZeros(ctx.text(instrucao_1), 2) == "06") {
      out.append("06");
    } else {
      out.append("00");
    }
  });
}

// Positions 102-106: discounted, vendor or linked collection on the wallets that carry them.
Expr collection_kind() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int tipo = id("TIPO_COBRANCA");
    static const int carteira = id("CARTEIRA_IMPRESSAO");
    const Decimal t = ctx.number(tipo);
    const std::optional<Decimal> wallet = whole_number(ctx, carteira);
    const bool w11_17 = wallet && is_one_of(*wallet, {11, 17});
    if (t == Decimal(2) && w11_17) {
      out.append("04DSC");
    } else if (t == Decimal(3) && w11_17) {
      out.append("08VDR");
    } else if (t == Decimal(4) && wallet && *wallet == Decimal(17)) {
      out.append("02VIN");
    } else {
      out.append("     ");
    }
  });
}

// Positions 89-91: the title prefix of the wallet.
Expr title_prefix() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int carteira = id("CARTEIRA_IMPRESSAO");
    const std::string_view c = trim(ctx.text(carteira));
    out.append(c == "31" || c == "51" ? "SD " : "AI ");
  });
}

Expr acceptance() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int aceite = id("ACEITE_COBRANCA");
    const std::string_view a = ctx.text(aceite);
    out.push_back(!a.empty() && ascii_upper(a.front()) == 'S' ? 'A' : 'N');
  });
}

// Fine present: the percentage itself above 0 (0.50 % is a fine).
bool has_fine(Context& ctx) {
  static const int multa = id("PORCENTAGEM_MULTA");
  return ctx.number(multa) > Decimal(0);
}

// An amount read as a number, in decimal digits (whole cents give no separator).
std::string amount_text(Decimal d) {
  if (d.round_half_even(0) == d) return std::to_string(d.round_half_even(0).units());
  return d.to_string();
}

bool discounted(Context& ctx) {
  static const int only_abatement = id("POSSUE_APENAS_INST_ABATIMENTO");
  static const int tipo = id("TIPO_COBRANCA");
  return ctx.number(only_abatement).is_zero() && ctx.number(tipo) == Decimal(2);
}

}  // namespace

const Record& header() {
  static const Record r{"brasil header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  19, lit("COBRANCA")},
      { 20,  26, blanks()},
      { 27,  30, n9_cut(col("PREFIXO_AGENCIA"))},
      { 31,  31, x_cut(up(col("DIGITO_AGENCIA")))},
      { 32,  39, n9_cut(col("CONTA_CORRENTE"))},
      { 40,  40, x_cut(col("DIGITO_CONTA_CORRENTE"))},
      { 41,  46, lit("000000")},
      { 47,  76, strip(x_cut(up(col("NOME_EMPRESA"))))},
      { 77,  94, lit("001BANCO DO BRASIL")},
      { 95, 100, n9(col("DATA_REMESSA"))},
      {101, 107, n9(col("NUMERO_REMESSA"))},
      {108, 129, blanks()},
      {130, 136, n9_cut(col("CODIGO_EMPRESA_BANCO"))},
      {137, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& detail() {
  static const Record r{"brasil detail", 400, {
      //from  to  content
      {  1,   1, lit("7")},
      {  2,   3, n9_cut(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, n9(col("INSCRICAO_EMPRESA"))},
      { 18,  21, n9_cut(col("PREFIXO_AGENCIA"))},
      { 22,  22, x_cut(up(col("DIGITO_AGENCIA")))},
      { 23,  30, n9_cut(col("CONTA_CORRENTE"))},
      { 31,  31, x_cut(col("DIGITO_CONTA_CORRENTE"))},
      { 32,  38, n9_cut(col("CODIGO_EMPRESA_BANCO"))},
      { 39,  63, x_cut(up(col("SEU_NUMERO")))},
      { 64,  80, n9_cut(up(col("NOSSO_NUMERO")))},
      { 81,  82, lit("00")},
      { 83,  84, lit("00")},
      { 85,  88, blanks()},
      { 89,  91, title_prefix()},
      { 92,  94, n9_cut(col("VARIACAO_CARTEIRA"))},
      { 95,  95, lit("0")},
      { 96, 101, lit("000000")},
      {102, 106, collection_kind()},
      {107, 108, n9(trimmed(col("CARTEIRA_IMPRESSAO")))},
      {109, 110, n9(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, x_cut(up(col("NUMERO_TITULO")))},
      {121, 126, n9(col("DATA_VENCIMENTO"))},
      {127, 139, n9(col("VALOR"))},
      {140, 142, lit("001")},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, acceptance()},
      {151, 156, n9(col("DATA_EMISSAO"))},
      {157, 158, first_instruction()},
      {159, 160, lit("00")},
      {161, 173, n9(col("VALOR_MORA_DIARIA"))},
      {174, 179, n9(col("DATA_DESCONTO"))},
      {180, 192, n9(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, n9(col("VALOR_ABATIMENTO"))},
      {219, 220, x(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, n9(col("CPF_CNPJ_CLIENTE"))},
      {235, 271, strip(x_cut(up(col("RAZAO_SOCIAL_CLIENTE"))))},
      {272, 274, blanks()},
      {275, 311, strip(x_cut(up(col("ENDERECO_CLIENTE"))))},
      {312, 314, blanks()},
      {315, 326, blanks()},
      {327, 334, n9(col("CEP_CLIENTE"))},
      {335, 349, strip(x_cut(up(col("CIDADE_CLIENTE"))))},
      {350, 351, strip(x_cut(up(col("UF_CLIENTE"))))},
      {352, 391, strip(x_cut(up(col("OBSERVACAO"))))},
      {392, 393, protest_field(false)},
      {394, 394, blanks()},
      {395, 400, n9(record_number())},
  }};
  return r;
}

const Record& fine_record() {
  static const Record r{"brasil fine record", 400, {
      {  1,   1, lit("5")},
      {  2,   3, lit("99")},
      {  4,   4, when(has_fine, lit("2"), lit("9"))},
      {  5,  10, when(has_fine, n9(col("DATA_MULTA")), zeros())},
      { 11,  22, when(has_fine, n9(col("PORCENTAGEM_MULTA_CHAR")), zeros())},
      { 23,  25, n9(col("DIAS_RECEB_APOS_VENCIMENTO"))},
      { 26, 394, blanks()},
      {395, 400, n9(record_number())},
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"brasil trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, n9(record_number())},
  }};
  return r;
}

namespace {

// CBR641 with 7-position agreements: no title prefix, "0000 " in 143-147, and the address in 40
// columns followed by the district.
const Record& cbr641_7pos_detail() {
  static const Record r = detail().with("brasil cbr641 7pos detail", {
      { 89,  91, blanks()},
      {143, 147, lit("0000 ")},
      {275, 314, strip(x_cut(up(col("ENDERECO_CLIENTE"))))},
      {315, 326, strip(x_cut(up(col("BAIRRO_CLIENTE"))))},
  });
  return r;
}

// FIDCS EXODUS: detail type "1" numbered by the host, amounts read as numbers, the protest
// days in their fill form, no fine record; the trailer numbered by the host.
const Record& exodus_detail() {
  static const Record r = detail().with("fidcs exodus detail", {
      {  1,   1, lit("1")},
      {180, 192, rule([](Context& ctx, int w, std::string& out) {
                   static const int desconto = id("VALOR_DESCONTO");
                   static const int abatimento = id("VALOR_ABATIMENTO");
                   Decimal v = ctx.number(desconto);
                   if (discounted(ctx)) v = v + ctx.number(abatimento);
                   append_pad_left_zeros(out, amount_text(v), w);
                 })},
      {206, 218, rule([](Context& ctx, int w, std::string& out) {
                   static const int abatimento = id("VALOR_ABATIMENTO");
                   append_pad_left_zeros(out, discounted(ctx) ? std::string("0") : amount_text(ctx.number(abatimento)), w);
                 })},
      {392, 393, protest_field(true)},
      {395, 400, n9(col("SEQUENCIAL_LINHA"))},
  });
  return r;
}

const Record& exodus_trailer() {
  static const Record r = trailer().with("fidcs exodus trailer", {
      {395, 400, n9(col("TOTAL_LINHAS"))},
  });
  return r;
}

const bool registered = register_records(
    "brasil", {header, detail, fine_record, trailer, cbr641_7pos_detail, exodus_detail,
               exodus_trailer});

struct Member {
  std::string_view cnab240_message;
  std::string_view other_message;
  const Record& detail;
  const Record& trailer;
  bool fine_records;
};

void generate(RemittanceRequest& request, const Member& m) {
  static const int convenio = id("CODIGO_EMPRESA_BANCO");
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse(m.cnab240_message);
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse(m.other_message);
      return g.close();
  }
  const std::string_view agreement = g.ctx.text(convenio);
  const std::size_t length = utf8_length(agreement);
  if (length == 6) {
    g.refuse("Layout \"CNAB400\" não disponível para convênios de 6 dígitos do Banco do Brasil.");
    return g.close();
  }
  if (length != 7) {
    g.refuse("Layout \"CNAB400\" para convênios de " + std::to_string(length) +
             " dígitos não disponível para o Banco do Brasil.\rConvênio informado: " + std::string(agreement));
    return g.close();
  }
  g.write(header());
  for (; !g.rows.eof(); g.rows.next()) {
    if (protest_days(g.ctx) == Protest::refused) {
      g.refuse(protest_days_message(g.ctx));
      g.close();
      throw SilentAbort();
    }
    g.write(m.detail);
    if (m.fine_records && registration(g.ctx)) g.write(fine_record());
  }
  g.rows.first();
  g.write(m.trailer);
  g.close();
}

}  // namespace

void write(RemittanceRequest& request, Session&) {
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco do Brasil.",
                     "Layout não disponível para o Banco do Brasil.", detail(), trailer(), true});
}

void write_cbr641_7pos(RemittanceRequest& request, Session&) {
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco do Brasil.",
                     "Layout não disponível para o Banco do Brasil.", cbr641_7pos_detail(), trailer(), true});
}

void write_fidcs_exodus(RemittanceRequest& request, Session&) {
  generate(request,
           {"Layout \"CNAB240\" não disponível para o Banco do Brasil utilizando a Factoring FIDCS EXODUS.",
            "Layout não disponível para o Banco do Brasil com a utilização da Factoring FIDCS EXODUS.",
            exodus_detail(), exodus_trailer(), false});
}

}  // namespace cobranca::remessa::brasil
