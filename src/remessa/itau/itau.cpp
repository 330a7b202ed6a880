// Itaú (bank 341) CNAB 400 remittance, layout jan/00: header, one detail per row, trailer.
// Layout index 1 writes 400 columns; index 2 writes the 444-column form that carries the
// electronic invoice (NF-e) access key. The Evolut form keeps the header and trailer at 400
// columns and puts the key after the record number.
//
// Field notation, as in the bank's manual:
//   9(n)         pad_left_zeros: zeros in front, never shortened
//   X(n)         pad_right: blanks after, never shortened
//   cut          cut(): the first n characters, before filling
//   upper        up(), before filling; plain: strip() (accents), after filling
//   9(n) number  whole_number(): read as a number, nearest whole number, n digits
//   9(n) N       N(): FormatField, trimmed, zero-filled and cut
#include "remessa/itau/itau.h"

#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::itau {

using namespace layout;

namespace {

// The last n characters of the text; all of it when shorter.
Expr last_chars(Expr e, int n) {
  return rule([e = std::move(e), n](Context& ctx, int w, std::string& out) {
    std::string v;
    e.eval(ctx, w, v);
    const std::size_t len = utf8_length(v);
    out.append(len <= static_cast<std::size_t>(n) ? v : v.substr(utf8_offset(v, len - static_cast<std::size_t>(n))));
  });
}

// The column read as a number, rounded to the nearest whole number (a half away from zero) and
// written with at least the field's width in digits.
Expr whole_number(std::string_view column) {
  const int id = col(column).column_id();
  return rule([id](Context& ctx, int w, std::string& out) {
    const std::int64_t v = ctx.number(id).round_half_up(0).units();
    if (v < 0) out.push_back('-');
    append_pad_left_zeros(out, std::to_string(v < 0 ? -v : v), w);
  });
}

// X(n), cut, upper, plain.
Expr upper_plain(std::string_view column) { return strip(pad_right(up(cut(col(column))))); }

bool prints_sacador(Context& ctx) {
  static const int id = col("IMPRIME_SACADOR_AVALISTA").column_id();
  return ctx.integer(id) == 1;
}

// The fields of a record that end at or before position `to` (a field boundary).
std::vector<FieldDef> fields_through(const Record& r, int to) {
  std::vector<FieldDef> out;
  for (const auto& f : r.fields())
    if (f.to <= to) out.push_back(f);
  if (out.empty() || out.back().to != to) throw LayoutError(r.name() + ": no field ends at " + std::to_string(to));
  return out;
}

std::vector<FieldDef> operator+(std::vector<FieldDef> a, const std::vector<FieldDef>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

const Record& header() {
  static const Record r{"itau header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, pad_right(lit("REMESSA"))},                            // X(7)
      { 10,  11, lit("01")},
      { 12,  26, pad_right(lit("COBRANCA"))},                           // X(15)
      { 27,  38, pad_left_zeros(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},  // 9(12), cut
      { 39,  46, blanks()},
      { 47,  76, pad_right(cut(col("NOME_EMPRESA")))},                  // X(30), cut
      { 77,  79, lit("341")},
      { 80,  94, pad_right(lit("BANCO ITAU SA"))},                      // X(15)
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},                  // 9(6)
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& detail() {
  static const Record r{"itau detail", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, lit("04")},
      {  4,  17, pad_left_zeros(col("INSCRICAO_EMPRESA"))},             // 9(14)
      { 18,  29, pad_left_zeros(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},  // 9(12), cut
      { 30,  37, blanks()},
      { 38,  62, pad_right(col("SEU_NUMERO"))},                         // X(25)
      { 63,  70, pad_left_zeros(cut(col("NOSSO_NUMERO")))},             // 9(8), cut
      { 71,  83, lit("0000000000000")},
      { 84,  86, pad_left_zeros(col("CARTEIRA_IMPRESSAO"))},            // 9(3)
      { 87, 107, blanks()},
      {108, 108, pad_right(col("TIPO_CARTEIRA"))},                      // X(1)
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},     // 9(2)
      {111, 120, pad_right(last_chars(col("NUMERO_TITULO"), 10))},      // X(10), last 10
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},               // 9(6)
      {127, 139, col("VALOR")},                                         // as delivered
      {140, 142, lit("341")},
      {143, 147, lit("00000")},
      {148, 149, pad_left_zeros(cut(col("ESPECIE_BOLETO")))},           // 9(2), cut
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = col("ACEITE_COBRANCA").column_id();
                   out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
                 })},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},                  // 9(6)
      {157, 158, pad_left_zeros(cut(col("INSTRUCAO_1")))},              // 9(2), cut
      {159, 160, pad_left_zeros(cut(col("INSTRUCAO_2")))},              // 9(2), cut
      {161, 173, whole_number("VALOR_MORA_DIARIA")},                    // 9(13) number
      {174, 179, pad_left_zeros(col("DATA_DESCONTO"))},                 // 9(6)
      {180, 192, pad_left_zeros(col("VALOR_DESCONTO"))},                // 9(13)
      {193, 205, lit("0000000000000")},
      {206, 218, N(col("VALOR_ABATIMENTO"))},                           // 9(13) FormatField
      {219, 220, pad_left_zeros(col("TIPO_INSCRICAO_CLIENTE"))},        // 9(2)
      {221, 234, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},              // 9(14)
      {235, 264, upper_plain("RAZAO_SOCIAL_CLIENTE")},                  // X(30), cut, upper, plain
      {265, 274, blanks()},
      {275, 314, upper_plain("ENDERECO_CLIENTE")},                      // X(40), cut, upper, plain
      {315, 326, upper_plain("BAIRRO_CLIENTE")},                        // X(12), cut, upper, plain
      {327, 334, pad_left_zeros(col("CEP_CLIENTE"))},                   // 9(8)
      {335, 349, upper_plain("CIDADE_CLIENTE")},                        // X(15), cut, upper, plain
      {350, 351, upper_plain("UF_CLIENTE")},                            // X(2), cut, upper, plain
      {352, 352, blanks()},
      {353, 381, when(prints_sacador, upper_plain("SACADOR_AVALISTA"), blanks())},  // X(29), cut, upper, plain
      {382, 385, blanks()},
      {386, 391, pad_left_zeros(col("DATA_VENCIMENTO"))},               // 9(6), interest from
      {392, 393, pad_left_zeros(col("DIAS_PROTESTO"))},                 // 9(2)
      {394, 394, blanks()},
      {395, 400, pad_left_zeros(col("SEQUENCIAL_LINHA"))},              // 9(6)
  }};
  return r;
}

const Record& trailer() {
  static const Record r{"itau trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, pad_left_zeros(col("TOTAL_LINHAS"))},                  // 9(6)
  }};
  return r;
}

// ---- 444 columns (layout index 2) ----

namespace {

// The 444-column header names the parent company when the account has one.
const Record& header_parent_name() {
  static const Record r = header().with("itau header, parent company", {
      { 47,  76, rule([](Context& ctx, int w, std::string& out) {
                   static const int mae = col("NOME_EMPRESA_MAE").column_id();
                   static const Expr parent = pad_right(cut(col("NOME_EMPRESA_MAE")));  // X(30), cut
                   static const Expr own = pad_right(cut(col("NOME_EMPRESA")));         // X(30), cut
                   (ctx.is_null(mae) ? own : parent).eval(ctx, w, out);
                 })},
  });
  return r;
}

}  // namespace

const Record& header_444() {
  static const Record r{"itau header 444", 444, fields_through(header_parent_name(), 100) + std::vector<FieldDef>{
      {101, 108, blanks()},
      {109, 110, lit("MX")},
      {111, 117, N(col("NUMERO_REMESSA"))},                             // 9(7) FormatField
      {118, 438, blanks()},
      {439, 444, lit("000001")},
  }};
  return r;
}

const Record& detail_444() {
  static const Record r{"itau detail 444", 444, fields_through(detail(), 394) + std::vector<FieldDef>{
      {395, 438, pad_right(col("CHAVE_ACESSO_NFE"))},                   // X(44)
      {439, 444, pad_left_zeros(col("SEQUENCIAL_LINHA"))},              // 9(6)
  }};
  return r;
}

const Record& trailer_444() {
  static const Record r{"itau trailer 444", 444, {
      {  1,   1, lit("9")},
      {  2, 438, blanks()},
      {439, 444, pad_left_zeros(col("TOTAL_LINHAS"))},                  // 9(6)
  }};
  return r;
}

// ---- Evolut: the 444-column form keeps header and trailer at 400 columns ----

namespace {

const Record& evolut_header_444() {
  static const Record r{"itau evolut header 444", 400, fields_through(header_444(), 117) + std::vector<FieldDef>{
      {118, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& evolut_detail_444() {
  static const Record r = detail().extended("itau evolut detail 444", 444, {
      {401, 444, pad_right(col("CHAVE_ACESSO_NFE"))},                   // X(44)
  });
  return r;
}

struct Forms {
  const Record& header;
  const Record& detail;
  const Record& trailer;
};

const bool registered = register_records(
    "itau", {header, detail, trailer, header_444, detail_444, trailer_444, evolut_header_444,
             evolut_detail_444});

void generate(RemittanceRequest& request, const Forms& cnab400, const Forms& cnab444) {
  Generation g(request);
  const Forms* forms = nullptr;
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Itaú.");
      return g.close();
    case kLayoutCnab400:
      forms = &cnab400;
      break;
    case kLayoutCnab444:
      forms = &cnab444;
      break;
    default:
      g.refuse("Layout não disponível para o Banco Itaú.");
      return g.close();
  }
  g.write(forms->header);
  for (; !g.rows.eof(); g.rows.next()) g.write(forms->detail);
  g.rows.first();
  g.write(forms->trailer);
  g.close();
}

}  // namespace

void write_jan00(RemittanceRequest& request, Session&) {
  generate(request, {header(), detail(), trailer()}, {header_444(), detail_444(), trailer_444()});
}

void write_jan00_evolut(RemittanceRequest& request, Session&) {
  generate(request, {header(), detail(), trailer()}, {evolut_header_444(), evolut_detail_444(), trailer()});
}

}  // namespace cobranca::remessa::itau
