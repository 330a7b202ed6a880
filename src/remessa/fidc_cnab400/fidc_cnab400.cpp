// Intercap, Indusval, Voiter and Prosper CNAB 400 remittances: header, one detail per title and
// trailer, each record in full (the four differ field by field). Record numbers come from the
// host (SEQUENCIAL_LINHA, TOTAL_LINHAS).
//
// Notation of these layouts, kept in the tables:
//   N(e), A(e)            9(n), X(n): trimmed, filled ("0" in front / blanks after), cut;
//   pad_left_zeros(e),    9(n) fill, X(n) fill: filled only, never trimmed or cut;
//   pad_right(e)
//   copy(e, k)            the first k characters;
//   up(e) upper-cases a to z; strip(e) removes accents (outside the format unless the manual
//   strips first).
#include "remessa/fidc_cnab400/fidc_cnab400.h"

#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"
#include "remessa/layout/record.h"

namespace cobranca::remessa::fidc_cnab400 {

using namespace layout;

namespace {

// Builds the CNAB 400 file of four banks from tables that give the content of each span of
// positions in a record. An entry point hands generate its refusal texts and its header, detail
// and trailer records; generate accepts the CNAB 400 layout alone, then writes the header, one
// detail per row and the trailer. The small expression builders below supply the fields that a
// plain column or literal cannot. Each table is a function-local static, built on first use and
// shared by later calls, so a record must depend only on the context it is evaluated with.
int id(std::string_view name) { return col(name).column_id(); }

// Maps the title kind to a two-digit code: "DM" gives 01, "NP" gives 02, and everything else, an
// empty value or lower-case "dm" included, gives 99. It ignores the field width and appends two
// characters, so it fits only a two-position field such as 148-149 of Intercap.
Expr kind_of_document() {
  return rule([](Context& ctx, int, std::string& out) {
    // The column id is looked up on the first evaluation and kept, so later rows skip the search
    // by name.
    static const int especie = id("ESPECIE_BOLETO");
    const std::string_view e = ctx.text(especie);
    out.append(e == "DM" ? "01" : e == "NP" ? "02" : "99");
  });
}

// "A" when the account sends its titles as accepted ("S" exactly).
Expr accepted() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int aceite = id("ACEITE_COBRANCA");
    // Appends one character whatever the width, so the field must be one position wide. An empty
    // value or a lower-case "s" gives 'N'.
    out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
  });
}

// The drawer/guarantor when the account sends one, else blanks.
Expr guarantor(Expr content) {
  // The test runs against the current row at evaluation time, not when the table is built, because
  // the table is shared by all requests.
  return when(
      [](Context& ctx) {
        static const int imprime = id("IMPRIME_SACADOR_AVALISTA");
        return ctx.integer(imprime) == 1;
      },
      std::move(content), blanks());
}

// The last n characters of a value (all of it when shorter).
Expr last(Expr e, int n) {
  // The inner expression goes into a scratch string first: out may already hold earlier fields of
  // the record, and the cut must touch this value only.
  return rule([e = std::move(e), n](Context& ctx, int w, std::string& out) {
    std::string v;
    e.eval(ctx, w, v);
    const std::size_t len = utf8_length(v);
    // Length and cut are counted in characters and then turned into a byte offset, so an accented
    // letter is not split. With n = 10, "1234567890123" has 13 characters, the first 3 are erased
    // and "4567890123" remains. The comparison also keeps the unsigned subtraction from wrapping
    // on short values.
    if (len > static_cast<std::size_t>(n)) v.erase(0, utf8_offset(v, len - static_cast<std::size_t>(n)));
    out.append(v);
  });
}

// A number written with the mask "0000000000000": rounded to a whole number (a half away from
// zero), at least 13 digits.
Expr masked_whole_number(std::string_view column) {
  // The column varies by caller, so its id is captured when the expression is built; a static
  // inside the lambda would keep the first column for every use.
  return rule([c = id(column)](Context& ctx, int w, std::string& out) {
    const Decimal d = ctx.number(c).round_half_up(0);
    std::int64_t units = d.units();
    // The sign is written before the padding, so the zeros fall between it and the digits, and the
    // value is negated so that to_string adds no second sign.
    if (units < 0) {
      out.push_back('-');
      units = -units;
    }
    // After rounding to scale 0 the units are the whole number itself: 12.5 becomes 13 and is
    // written as 0000000000013 in a 13-position field.
    append_pad_left_zeros(out, std::to_string(units), w);
  });
}

// ---- Intercap (its trailer also serves Indusval) ----

const Record& intercap_header() {
  // Positions are 1-based and inclusive, so {47, 76} is 30 characters wide, and the spans must
  // follow on without gaps up to 400. The company code is zero-filled here, while the detail
  // writes the same column blank-filled at 18-37.
  static const Record r{"intercap header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, A(lit("COBRANCA"))},
      { 27,  46, N(col("CODIGO_EMPRESA_BANCO"))},
      { 47,  76, A(strip(up(col("NOME_EMPRESA"))))},
      { 77,  79, N(lit("630"))},
      { 80,  94, A(lit("INTERCAP"))},
      { 95, 100, N(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// Host texts pass through N or A, which cut as well as fill, so an overlong name or amount cannot
// widen its field. The customer's name gets 30 positions and the guarantor 30, each followed by 10
// blanks, where Indusval and Voiter use all 40.
const Record& intercap_detail() {
  static const Record r{"intercap detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, N(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, N(col("INSCRICAO_EMPRESA"))},
      { 18,  37, A(col("CODIGO_EMPRESA_BANCO"))},
      { 38,  62, blanks()},
      { 63,  70, lit("00000000")},
      { 71, 107, blanks()},
      {108, 108, lit("1")},
      {109, 110, N(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, A(up(col("SEU_NUMERO")))},
      {121, 126, N(col("DATA_VENCIMENTO"))},
      {127, 139, N(col("VALOR"))},
      {140, 142, lit("630")},
      {143, 146, lit("0000")},
      {147, 147, lit("0")},
      {148, 149, kind_of_document()},
      {150, 150, accepted()},
      {151, 156, N(col("DATA_EMISSAO"))},
      {157, 158, N(col("INSTRUCAO_1"))},
      {159, 160, N(col("INSTRUCAO_2"))},
      {161, 173, N(col("VALOR_MORA_DIARIA"))},
      {174, 179, N(col("DATA_DESCONTO"))},
      {180, 192, N(col("VALOR_DESCONTO"))},
      {193, 205, zeros()},
      {206, 218, N(col("VALOR_ABATIMENTO"))},
      {219, 220, N(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, N(col("CPF_CNPJ_CLIENTE"))},
      {235, 264, strip(A(up(col("RAZAO_SOCIAL_CLIENTE"))))},
      {265, 274, blanks()},
      {275, 314, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {315, 326, strip(A(up(col("BAIRRO_CLIENTE"))))},
      {327, 334, strip(N(up(col("CEP_CLIENTE"))))},
      {335, 349, strip(A(up(col("CIDADE_CLIENTE"))))},
      {350, 351, strip(A(up(col("UF_CLIENTE"))))},
      {352, 381, guarantor(strip(A(up(col("SACADOR_AVALISTA")))))},
      {382, 391, blanks()},
      {392, 393, strip(N(up(col("DIAS_PROTESTO"))))},
      {394, 394, lit("0")},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// Also the base from which filled_trailer is derived, so a change to positions 1-394 reaches all
// four layouts, while a change to 395-400 reaches only Intercap and Indusval.
const Record& intercap_trailer() {
  static const Record r{"intercap and indusval trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, N(col("TOTAL_LINHAS"))},
  }};
  return r;
}

// ---- Indusval ----

const Record& indusval_header() {
  // The only header of the four that carries the remittance number, at 390-394. The company
  // identification at 27-46 has the same format as in the detail at 18-37; keep the two alike.
  static const Record r{"indusval header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, A(lit("COBRANCA"))},
      { 27,  46, A(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 47,  76, A(strip(up(col("NOME_EMPRESA"))))},
      { 77,  94, A(lit("653BANCO INDUSVAL"))},
      { 95, 100, N(col("DATA_REMESSA"))},
      {101, 389, blanks()},
      {390, 394, N(col("NUMERO_REMESSA"))},
      {395, 400, lit("000001")},
  }};
  return r;
}

// pad_left_zeros and pad_right do not cut, so free text goes through copy first, while dates,
// amounts and registration numbers rely on the host sending no more characters than the field
// holds. The instruction is fixed at 01, the discount fields are zeros whatever the row holds, and
// the daily interest comes from the percentage column instead of the amount column used by the
// other three.
const Record& indusval_detail() {
  static const Record r{"indusval detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, pad_left_zeros(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, pad_left_zeros(col("INSCRICAO_EMPRESA"))},
      { 18,  37, A(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 38,  62, pad_right(copy(up(col("SEU_NUMERO")), 25))},
      { 63,  70, blanks()},
      { 71,  82, pad_left_zeros(copy(up(col("NOSSO_NUMERO")), 12))},
      { 83,  92, blanks()},
      { 93,  93, lit("2")},
      { 94, 107, blanks()},
      {108, 108, lit("5")},
      {109, 110, lit("01")},
      {111, 120, pad_right(copy(up(col("NUMERO_TITULO")), 10))},
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},
      {127, 139, pad_left_zeros(col("VALOR"))},
      {140, 142, lit("037")},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, accepted()},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},
      {157, 158, rule([](Context& ctx, int, std::string& out) {
                   static const int abatimento = id("VALOR_ABATIMENTO");
                   // Compared as a number and strictly above zero: an abatement of 10.00 gives
                   // "07", zero gives "00". The amount itself goes out at 206-218.
                   out.append(ctx.number(abatimento) > Decimal(0) ? "07" : "00");
                 })},
      {159, 160, lit("00")},
      {161, 173, pad_left_zeros(col("PORCENTAGEM_MORA_DIARIA"))},
      {174, 179, zeros()},
      {180, 205, zeros()},
      {206, 218, pad_left_zeros(col("VALOR_ABATIMENTO"))},
      {219, 220, pad_left_zeros(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, strip(pad_right(copy(up(col("RAZAO_SOCIAL_CLIENTE")), 40)))},
      {275, 314, strip(pad_right(copy(up(col("ENDERECO_CLIENTE")), 40)))},
      {315, 326, strip(pad_right(copy(up(col("BAIRRO_CLIENTE")), 12)))},
      {327, 334, pad_left_zeros(col("CEP_CLIENTE"))},
      {335, 349, strip(pad_right(copy(up(col("CIDADE_CLIENTE")), 15)))},
      {350, 351, strip(pad_right(copy(up(col("UF_CLIENTE")), 2)))},
      {352, 391, guarantor(strip(A(up(col("SACADOR_AVALISTA")))))},
      {392, 393, pad_left_zeros(col("DIAS_PROTESTO"))},
      {394, 394, lit("1")},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// ---- Voiter ----

const Record& voiter_header() {
  // The company name is neither upper-cased nor stripped of accents, unlike in the other three
  // headers. The identification is cut to 18 characters and zero-filled, exactly as in the detail
  // at 18-35.
  static const Record r{"voiter header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, pad_right(lit("REMESSA"))},
      { 10,  11, lit("01")},
      { 12,  26, pad_right(lit("COBRANCA"))},
      { 27,  44, pad_left_zeros(copy(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 18))},
      { 45,  46, blanks()},
      { 47,  76, pad_right(copy(col("NOME_EMPRESA"), 30))},
      { 77,  79, lit("653")},
      { 80,  94, pad_right(lit("VOITER"))},
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The title number keeps its last 10 characters, where Indusval and Prosper keep the first 10. The
// title kind is sent as the host's own first two characters, not through kind_of_document, so "DM"
// stays "DM". The address runs over 275-326 as a single field of 52, leaving no separate district.
const Record& voiter_detail() {
  static const Record r{"voiter detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, lit("02")},
      {  4,  17, pad_left_zeros(col("INSCRICAO_EMPRESA"))},
      { 18,  35, pad_left_zeros(copy(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 18))},
      { 36,  37, blanks()},
      { 38,  62, pad_right(col("SEU_NUMERO"))},
      { 63,  70, pad_left_zeros(copy(col("NOSSO_NUMERO"), 8))},
      { 71,  83, blanks()},
      { 84,  86, pad_right(col("CARTEIRA_IMPRESSAO"))},
      { 87, 107, blanks()},
      {108, 108, pad_right(col("TIPO_CARTEIRA"))},
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, pad_right(last(col("NUMERO_TITULO"), 10))},
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},
      // The host's 13-digit text, written whole; a shorter or empty value is zero-filled so
      // that the record keeps its width.
      {127, 139, pad_left_zeros(col("VALOR"))},
      {140, 147, blanks()},
      {148, 149, pad_left_zeros(copy(col("ESPECIE_BOLETO"), 2))},
      {150, 150, accepted()},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},
      {157, 158, pad_right(copy(col("INSTRUCAO_1"), 2))},
      {159, 160, pad_right(copy(col("INSTRUCAO_2"), 2))},
      {161, 173, masked_whole_number("VALOR_MORA_DIARIA")},
      {174, 179, pad_left_zeros(col("DATA_DESCONTO"))},
      {180, 192, pad_left_zeros(col("VALOR_DESCONTO"))},
      {193, 205, blanks()},
      {206, 218, N(col("VALOR_ABATIMENTO"))},
      {219, 220, pad_left_zeros(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, strip(pad_right(copy(up(col("RAZAO_SOCIAL_CLIENTE")), 40)))},
      {275, 326, strip(pad_right(copy(up(col("ENDERECO_CLIENTE")), 52)))},
      {327, 334, pad_left_zeros(col("CEP_CLIENTE"))},
      {335, 349, strip(pad_right(copy(up(col("CIDADE_CLIENTE")), 15)))},
      {350, 351, strip(pad_right(copy(up(col("UF_CLIENTE")), 2)))},
      {352, 391, guarantor(strip(pad_right(copy(up(col("SACADOR_AVALISTA")), 40))))},
      {392, 393, pad_right(col("DIAS_PROTESTO"))},
      {394, 394, blanks()},
      {395, 400, pad_left_zeros(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// Replaces only the line total of the shared trailer. The total is filled without trimming or
// cutting: "12" becomes 000012. Calling intercap_trailer() in the initializer makes sure the base
// exists before it is copied from.
const Record& filled_trailer() {
  static const Record r = intercap_trailer().with("voiter and prosper trailer", {
      {395, 400, pad_left_zeros(col("TOTAL_LINHAS"))},
  });
  return r;
}

// ---- Prosper ----

const Record& prosper_header() {
  // Carries no REMESSA literal and no bank code or name; those positions are blank. The company
  // code takes 12 positions here and at 18-29 of the detail, and is not cut in either.
  static const Record r{"prosper header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,  26, blanks()},
      { 27,  38, pad_left_zeros(col("CODIGO_EMPRESA_BANCO"))},
      { 39,  46, blanks()},
      { 47,  76, strip(pad_right(copy(up(col("NOME_EMPRESA")), 30)))},
      { 77,  94, blanks()},
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},
      {101, 108, blanks()},
      {109, 110, pad_left_zeros(col("USO_BANCO_COBRANCA"))},
      {111, 122, pad_left_zeros(lit("0"))},
      {123, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The due date is written twice, at 121-126 and 386-391, so a change to one belongs in both.
// Acceptance is the first letter of the host's value in upper case, so an empty value gives a
// blank where accepted() would give 'N'. The guarantor is not sent, even when the account asks for
// it.
const Record& prosper_detail() {
  static const Record r{"prosper detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, blanks()},
      {  4,  17, pad_left_zeros(col("INSCRICAO_EMPRESA"))},
      { 18,  29, pad_left_zeros(col("CODIGO_EMPRESA_BANCO"))},
      { 30,  37, blanks()},
      { 38,  62, pad_right(copy(up(col("SEU_NUMERO")), 25))},
      { 63,  74, pad_right(copy(up(col("NOSSO_NUMERO")), 12))},
      { 75,  82, blanks()},
      { 83,  85, pad_left_zeros(lit("0"))},
      { 86, 106, blanks()},
      {107, 108, pad_left_zeros(col("CARTEIRA_IMPRESSAO"))},
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, pad_right(copy(up(col("NUMERO_TITULO")), 10))},
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},
      {127, 139, pad_left_zeros(col("VALOR"))},
      {140, 147, blanks()},
      {148, 149, lit("01")},
      {150, 150, pad_right(copy(up(col("ACEITE_COBRANCA")), 1))},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},
      {157, 160, lit("0000")},
      {161, 173, pad_left_zeros(col("VALOR_MORA_DIARIA"))},
      {174, 179, pad_left_zeros(col("DATA_DESCONTO"))},
      {180, 192, pad_left_zeros(col("VALOR_DESCONTO"))},
      {193, 205, blanks()},
      {206, 218, pad_left_zeros(col("VALOR_ABATIMENTO"))},
      {219, 220, pad_left_zeros(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},
      {235, 264, strip(pad_right(copy(up(col("RAZAO_SOCIAL_CLIENTE")), 30)))},
      {265, 274, blanks()},
      {275, 314, strip(pad_right(copy(up(col("ENDERECO_CLIENTE")), 40)))},
      {315, 326, strip(pad_right(copy(up(col("BAIRRO_CLIENTE")), 12)))},
      {327, 334, pad_left_zeros(col("CEP_CLIENTE"))},
      {335, 349, strip(pad_right(copy(up(col("CIDADE_CLIENTE")), 15)))},
      {350, 351, strip(pad_right(copy(up(col("UF_CLIENTE")), 2)))},
      {352, 385, blanks()},
      {386, 391, pad_left_zeros(col("DATA_VENCIMENTO"))},
      {392, 393, pad_left_zeros(col("DIAS_PROTESTO"))},
      {394, 394, blanks()},
      {395, 400, pad_left_zeros(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

// Runs during static initialization and hands over the functions, not the records. A new record
// function has to be added to this list by hand.
const bool registered = register_records(
    "fidc cnab400",
    {intercap_header, intercap_detail, intercap_trailer, indusval_header, indusval_detail,
     voiter_header, voiter_detail, filled_trailer, prosper_header,
     prosper_detail});

// Holds views and references only. The entry points fill it with string literals and static
// records, which outlive the call to generate; a temporary string or record must not be put here.
struct Member {
  std::string_view cnab240_message;
  std::string_view cnab444_message;  // empty: the other message
  std::string_view other_message;
  const Record& header;
  const Record& detail;
  const Record& trailer;
};

// A refused layout sets its message and closes the generation without writing a record, so both
// paths end in close. Layout index 0 and unknown values take the default branch.
void generate(RemittanceRequest& request, const Member& m) {
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      g.refuse(m.cnab240_message);
      return g.close();
    case kLayoutCnab400:
      break;
    case kLayoutCnab444:
      g.refuse(m.cnab444_message.empty() ? m.other_message : m.cnab444_message);
      return g.close();
    default:
      g.refuse(m.other_message);
      return g.close();
  }
  g.write(m.header);
  // Nothing rewinds the rows before this loop, so it counts on the cursor still standing on the
  // first row once the header is written. With no rows, no detail is written.
  for (; !g.rows.eof(); g.rows.next()) g.write(m.detail);
  // The loop leaves the cursor past the last row, and the trailer reads TOTAL_LINHAS from the
  // current row, so the cursor has to return to a real row first.
  g.rows.first();
  g.write(m.trailer);
  g.close();
}

}  // namespace

// With no CNAB 444 text of its own, a 444 request gets the general refusal.
void write_intercap(RemittanceRequest& request, Session&) {
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco INTERCAP.", {},
                     "Layout não disponível para o Banco INTERCAP.", intercap_header(), intercap_detail(),
                     intercap_trailer()});
}

void write_indusval(RemittanceRequest& request, Session&) {
  // The CNAB 240 refusal names Bradesco: the text the users of this layout know.
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco Bradesco.", {},
                     "Layout não disponível para o Banco Indusval.", indusval_header(), indusval_detail(),
                     intercap_trailer()});
}

// The one member with its own CNAB 444 refusal; it shares filled_trailer with Prosper.
void write_voiter(RemittanceRequest& request, Session&) {
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco Voiter.",
                     "Layout \"CNAB444\" não disponível para o Banco Voiter.",
                     "Layout não disponível para o Banco Voiter.", voiter_header(), voiter_detail(),
                     filled_trailer()});
}

// The empty second text makes a CNAB 444 request fall back to the general refusal, as for Intercap
// and Indusval.
void write_prosper(RemittanceRequest& request, Session&) {
  generate(request, {"Layout \"CNAB240\" não disponível para o Banco Prosper.", {},
                     "Layout não disponível para o Banco Prosper.", prosper_header(), prosper_detail(),
                     filled_trailer()});
}

}  // namespace cobranca::remessa::fidc_cnab400
