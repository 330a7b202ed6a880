// Sicredi (bank 748) CNAB 400 remittance: header; per row the detail (type 1), the boleto
// message (type 2), the guarantor (type 6) when the guarantor is printed and the discount
// (type 7) when there is one; then the trailer. The generator numbers its records itself, from
// 1 for the header. Version 1 sends a message for every row, from the template of bank 748
// wrapped into lines; the base version only for boletos the bank prints, from the template of
// bank 738 in fixed slices.
//
// Field notation, as in the bank's manual:
//   9(n)   nine(): zeros in front, never shortened      X(n)   ex(): blanks after, never shortened
//   cut    cut(): the first n characters, before filling
//   upper  up(), before filling                          plain  plain() (accents), after filling
//   first 9  nosso_numero_9(): the first nine characters, zero-filled to nine
//   last 5   last_chars(5): the last five characters (all of them when shorter)
//
// The detail has one table per branch: the company prints the boleto (the main table) or the
// bank does (positions 48-74 and 335-394 differ), and registered collection or not (157-158).
#include <functional>
#include <string>

#include "common/text.h"
#include "remessa/caixa/boleto_message.h"
#include "remessa/format.h"
#include "remessa/cnab240/notation.h"
#include "remessa/cooperativas/cooperativas.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::cooperativas {

using namespace layout;
using cnab240::ex;
using cnab240::nine;
using cnab240::plain;

namespace {

// A condition on a column read as an integer: equal to 1. The column is resolved once.
std::function<bool(Context&)> is_one(std::string_view column) {
  const int id = col(column).column_id();
  return [id](Context& ctx) { return ctx.integer(id) == 1; };
}
const auto prints_sacador = is_one("IMPRIME_SACADOR_AVALISTA");
const auto registered_collection = is_one("COBRANCA_REGISTRADA");
const auto protests = is_one("PROTESTAR");
const auto company_prints = is_one("IMPRIME_BOLETO");

Expr upper_plain(std::string_view column) { return plain(ex(up(cut(col(column))))); }
Expr spaces(int n) { return lit(std::string(static_cast<std::size_t>(n), ' ')); }

// Characters from..to (1-based) of a column's text.
Expr chars(std::string_view column, int from, int to) {
  const int id = col(column).column_id();
  return rule([id, from, to](Context& ctx, int, std::string& out) {
    const std::string_view v = ctx.text(id);
    const std::size_t b = utf8_offset(v, static_cast<std::size_t>(from - 1));
    const std::size_t e = utf8_offset(v, static_cast<std::size_t>(to));
    out.append(v.substr(b, e - b));
  });
}

// The last n characters of a column's text (all of it when shorter).
Expr last_chars(std::string_view column, std::size_t n) {
  const int id = col(column).column_id();
  return rule([id, n](Context& ctx, int, std::string& out) {
    const std::string_view v = ctx.text(id);
    const std::size_t len = utf8_length(v);
    out.append(v.substr(len > n ? utf8_offset(v, len - n) : 0));
  });
}

// A column read as a whole number ("as a number").
Expr as_number(std::string_view column) {
  const int id = col(column).column_id();
  return rule([id](Context& ctx, int, std::string& out) { out.append(std::to_string(ctx.integer(id))); });
}

// The bank number: its first nine characters, zero-filled to nine.
Expr nosso_numero_9() { return nine(copy(col("NOSSO_NUMERO"), 9), 9); }

// The fine percentage times 100, to the nearest whole number (a half away from zero), in the
// field's width of zeros: 2 gives "0200".
Expr fine_hundredths() {
  const int id = col("PORCENTAGEM_MULTA").column_id();
  return rule([id](Context& ctx, int w, std::string& out) {
    const std::int64_t n = (ctx.number(id) * Decimal(100)).round_half_up(0).units();
    if (n < 0) out.push_back('-');
    append_pad_left_zeros(out, std::to_string(n < 0 ? -n : n), w);
  });
}

// Version 1: the company registration of the guarantor when there is one, else the company's.
Expr company_registration_v1() {
  const int sacador = col("INSCRICAO_EMPRESA_SACADOR").column_id();
  const int empresa = col("INSCRICAO_EMPRESA").column_id();
  return nine(rule([sacador, empresa](Context& ctx, int, std::string& out) {
    out.append(ctx.text(sacador).empty() ? ctx.text(empresa) : ctx.text(sacador));
  }));
}

Expr counter() { return nine(record_number()); }  // 9(6)

// A line of the row's message (ctx value "linha1" to "linha4"), X(80), plain.
Expr message_line(int n) { return plain(ex(value("linha" + std::to_string(n)))); }

// ---- header and trailer ----

const Record& header() {
  static const Record r{"sicredi header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  31, plain(nine(cut(col("CODIGO_CEDENTE_FORMATADO"))))},    // 9(5), cut, plain
      { 32,  45, nine(col("INSCRICAO_EMPRESA"))},                       // 9(14)
      { 46,  76, blanks()},
      { 77,  94, ex(lit("748SICREDI"))},                                // X(18)
      { 95, 102, nine(col("DATA_REMESSA"))},                            // 9(8)
      {103, 110, blanks()},
      {111, 117, nine(col("NUMERO_REMESSA"))},                          // 9(7)
      {118, 390, blanks()},
      {391, 394, lit("2.00")},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"sicredi trailer", 400, {
      {  1,   1, lit("9")},
      {  2,   2, lit("1")},
      {  3,   5, lit("748")},
      {  6,  10, nine(col("CODIGO_CEDENTE"))},                          // 9(5)
      { 11, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

// ---- detail (type 1) ----

// Main table: the company prints the boleto, registered collection.
const Record& detail() {
  static const Record r{"sicredi detail", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, when(registered_collection, lit("AA"), lit("C "))},
      {  4,   4, lit("A")},
      {  5,  16, blanks()},
      { 17,  19, lit("AAA")},
      { 20,  47, blanks()},
      { 48,  56, nosso_numero_9()},                                     // first 9
      { 57,  62, blanks()},
      { 63,  70, nine(col("DATA_INSTRUCAO"))},                          // 9(8)
      { 71,  71, blanks()},
      { 72,  72, lit("N")},
      { 73,  73, blanks()},
      { 74,  74, lit("B")},
      { 75,  78, lit("0000")},
      { 79,  82, blanks()},
      { 83,  92, lit("0000000000")},
      { 93,  96, fine_hundredths()},                                    // fine % x 100, 4 digits
      { 97, 108, blanks()},
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},               // 9(2)
      {111, 120, nine(chars("NUMERO_TITULO", 2, 11))},                  // characters 2-11, 9(10)
      {121, 126, nine(col("DATA_VENCIMENTO"))},                         // 9(6)
      {127, 139, nine(col("VALOR"))},                                   // 9(13)
      {140, 148, blanks()},
      {149, 149, nine(col("ESPECIE_BOLETO"))},                          // 9(1)
      {150, 150, when(registered_collection,
                      ex(col("ACEITE_COBRANCA")), blanks())},           // X(1)
      {151, 156, nine(col("DATA_EMISSAO"))},                            // 9(6)
      {157, 158, when(protests, lit("06"), lit("00"))},
      {159, 160, nine(col("DIAS_PROTESTO"))},                           // 9(2)
      {161, 173, nine(col("VALOR_MORA_DIARIA"))},                       // 9(13)
      {174, 179, nine(col("DATA_DESCONTO"))},                           // 9(6)
      {180, 192, nine(col("VALOR_DESCONTO"))},                          // 9(13)
      {193, 205, zeros()},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},                        // 9(13)
      {219, 219, nine(as_number("TIPO_INSCRICAO_CLIENTE"))},            // 9(1)
      {220, 220, lit("0")},
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},                        // 9(14)
      {235, 274, upper_plain("RAZAO_SOCIAL_CLIENTE")},                  // X(40), cut, upper, plain
      {275, 314, upper_plain("ENDERECO_CLIENTE")},                      // X(40), cut, upper, plain
      {315, 319, zeros()},
      {320, 325, zeros()},
      {326, 326, blanks()},
      {327, 334, nine(col("CEP_CLIENTE"))},                             // 9(8)
      {335, 339, nine(col("CODIGO_CLIENTE"))},                          // 9(5)
      {340, 353, when(prints_sacador, nine(col("INSCRICAO_EMPRESA")), zeros())},     // 9(14)
      {354, 394, when(prints_sacador, upper_plain("SACADOR_AVALISTA"), blanks())},  // X(41), cut, upper, plain
      {395, 400, counter()},
  }};
  return r;
}

// The four tables of one version: the main table and its branches.
struct Details {
  Record main, unregistered, bank_prints, bank_prints_unregistered;

  const Record& choose(Context& ctx) const {
    const bool company = company_prints(ctx);
    const bool registered = registered_collection(ctx);
    if (company) return registered ? main : unregistered;
    return registered ? bank_prints : bank_prints_unregistered;
  }
};

// Branches of a main table. The bank prints the boleto: positions 48-74 hold "B S A" after
// ten blanks, and 335-394 the payer's city and state and the customer code. Unregistered
// collection: 157-158 blank.
Details branches(const std::string& name, const Record& main, Expr codigo_cliente) {
  const std::vector<FieldDef> bank_prints = {
      { 48,  74, concat({spaces(10), lit("B S A "), spaces(11)})},
      {335, 394, concat({plain(ex(up(copy(col("CIDADE_CLIENTE"), 25)), 25)),      // X(25), cut, upper, plain
                         plain(ex(up(copy(col("UF_CLIENTE"), 2)), 2)),            // X(2), cut, upper, plain
                         nine(codigo_cliente, 5),                                 // 9(5)
                         spaces(28)})},
  };
  const std::vector<FieldDef> unregistered = {{157, 158, blanks()}};
  Record bank = main.with(name + ", bank prints", bank_prints);
  return Details{main, main.with(name + ", unregistered", unregistered), bank,
                 bank.with(name + ", bank prints, unregistered", unregistered)};
}

const Details& details_base() {
  static const Details d = branches("sicredi detail", detail(), col("CODIGO_CLIENTE"));
  return d;
}

const Details& details_v1() {
  static const Details d = [] {
    const Record main = detail().with("sicredi v1 detail", {
        {111, 120, nine(chars("NUMERO_TITULO", 1, 10))},                // characters 1-10, 9(10)
        {335, 339, nine(last_chars("CODIGO_CLIENTE", 5))},              // last 5, 9(5)
        {340, 353, when(prints_sacador, company_registration_v1(), zeros())},
    });
    return branches("sicredi v1 detail", main, last_chars("CODIGO_CLIENTE", 5));
  }();
  return d;
}

// ---- message (type 2), guarantor (type 6), discount (type 7) ----

const Record& message() {
  static const Record r{"sicredi message record", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("2")},
      {  2,  12, blanks()},
      { 13,  21, nosso_numero_9()},                                     // first 9
      { 22, 101, message_line(1)},                                      // X(80), plain
      {102, 181, message_line(2)},
      {182, 261, message_line(3)},
      {262, 341, message_line(4)},
      {342, 351, nine(cut(col("NUMERO_TITULO")))},                      // 9(10), cut
      {352, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

const Record& guarantor() {
  static const Record r{"sicredi guarantor record", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("6")},
      {  2,  16, ex(nosso_numero_9())},                                 // cut to 9, 9(9), X(15)
      { 17,  26, nine(chars("NUMERO_TITULO", 2, 11))},                  // characters 2-11, 9(10)
      { 27,  31, nine(col("CODIGO_CLIENTE"))},                          // 9(5)
      { 32,  45, nine(col("INSCRICAO_EMPRESA"))},                       // 9(14)
      { 46,  86, upper_plain("SACADOR_AVALISTA")},                      // X(41), cut, upper, plain
      { 87, 131, upper_plain("LOGRADOURO_SACADOR")},                    // X(45), cut, upper, plain
      {132, 151, upper_plain("CIDADE_SACADOR")},                        // X(20), cut, upper, plain
      {152, 159, upper_plain("CEP_SACADOR")},                           // X(8), cut, upper, plain
      {160, 161, upper_plain("ESTADO_SACADOR")},                        // X(2), cut, upper, plain
      {162, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

const Record& discount() {
  static const Record r{"sicredi discount record", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("7")},
      {  2,  16, ex(nosso_numero_9())},                                 // as the guarantor record
      { 17,  26, nine(chars("NUMERO_TITULO", 2, 11))},                  // characters 2-11, 9(10)
      { 27,  40, nine(col("INSCRICAO_EMPRESA"))},                       // 9(14)
      { 41,  46, nine(col("DATA_DESCONTO"))},                           // 9(6)
      { 47,  59, nine(col("VALOR_DESCONTO"))},                          // 9(13)
      { 60,  65, lit("000000")},
      { 66,  78, lit("0000000000000")},
      { 79,  84, lit("000000")},
      { 85,  97, lit("0000000000000")},
      { 98, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

const Record& guarantor_v1() {
  static const Record r = guarantor().with("sicredi v1 guarantor record", {
      { 27,  31, nine(last_chars("CODIGO_CLIENTE", 5))},                // last 5, 9(5)
      { 32,  45, company_registration_v1()},                            // 9(14)
  });
  return r;
}

const Record& discount_v1() {
  static const Record r = discount().with("sicredi v1 discount record", {
      { 27,  40, company_registration_v1()},                            // 9(14)
  });
  return r;
}

const bool registered = register_records("sicredi", [] {
  std::vector<const Record*> all = {&header(), &trailer(), &message(), &guarantor(), &discount(),
                                    &guarantor_v1(), &discount_v1()};
  for (const Details* d : {&details_base(), &details_v1()})
    for (const Record* r : {&d->main, &d->unregistered, &d->bank_prints, &d->bank_prints_unregistered})
      all.push_back(r);
  return all;
});

struct Version {
  const Details& details;
  const Record& guarantor;
  const Record& discount;
  bool v1;
};

void generate(RemittanceRequest& request, Session& session, const Version& v) {
  static const int imprime_boleto = col("IMPRIME_BOLETO").column_id();
  static const int chave = col("CHAVE").column_id();
  static const int abatimento = col("VALOR_ABATIMENTO").column_id();
  static const int desconto = col("VALOR_DESCONTO").column_id();
  (void)registered;
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Sicredi.");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco Sicredi.");
      return g.close();
  }
  g.write(header());
  for (; !g.rows.eof(); g.rows.next()) {
    Context& ctx = g.ctx;
    g.write(v.details.choose(ctx));
    if (v.v1 || ctx.integer(imprime_boleto) == 0) {
      const Value key = ctx.is_null(chave) ? Value() : Value(ctx.integer(chave));
      const std::string text = BuildBoletoMessage(session, v.v1 ? 748 : 738, key, ctx.text(abatimento));
      std::vector<std::string> lines;
      if (v.v1) {
        lines = wrap_message(text);
      } else {
        // Fixed slices of 80 characters.
        const std::string one = message_on_one_line(text);
        for (std::size_t i = 0; i < 4; ++i) {
          const std::size_t b = utf8_offset(one, i * 80);
          lines.push_back(one.substr(b, utf8_offset(one, i * 80 + 80) - b));
        }
      }
      for (std::size_t i = 0; i < 4; ++i)
        ctx.set_value("linha" + std::to_string(i + 1), i < lines.size() ? lines[i] : std::string());
      g.write(message());
    }
    if (prints_sacador(ctx)) g.write(v.guarantor);
    if (ctx.number(desconto) > Decimal(0)) g.write(v.discount);
  }
  g.rows.first();
  g.write(trailer());
  g.close();
}

}  // namespace

void write_sicredi(RemittanceRequest& request, Session& session) {
  generate(request, session, Version{details_base(), guarantor(), discount(), false});
}

void write_sicredi_v1(RemittanceRequest& request, Session& session) {
  generate(request, session, Version{details_v1(), guarantor_v1(), discount_v1(), true});
}

}  // namespace cobranca::remessa::cooperativas
