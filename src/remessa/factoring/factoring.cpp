// Factoring remittances on two record models that are no bank's:
//   compact model      Trend Bank (base), Kobold, ZFAC: short header, five-digit detail number;
//   FATURIZACAO model  Credit Partners (base, with its invoice and fine records), Factoring NA.
// Only the "CNAB 400" index of the screen is accepted.
//
// Notation kept in the tables (as in the companies' manuals):
//   N(e), A(e)            9(n), X(n): trimmed, filled ("0" in front / blanks after), cut;
//   pad_left_zeros(e),    9(n) fill, X(n) fill: filled only, never trimmed or cut, so an
//   pad_right(e)          over-long value widens the record;
//   copy(e, k)            the first k characters;
//   up(e) upper-cases a to z; strip(e) removes accents (after the format unless the manual
//   strips first).
#include "remessa/factoring/factoring.h"

#include <string>

#include "common/text.h"
#include "remessa/bradesco/bradesco.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"
#include "remessa/layout/record.h"
#include "session/database.h"

namespace cobranca::remessa::factoring {

using namespace layout;
using bradesco::bank_number;

namespace {

// Resolves a column name to its number. Callers keep the result in a static or in a lambda's
// capture, so the name is looked up once and each record is read by number.
int id(std::string_view name) { return col(name).column_id(); }

// Characters from..to (1-based, inclusive) of a value; fewer when it is shorter.
Expr chars(Expr e, int from, int to) {
  // The value goes into a local string first, because out is appended to and may already hold
  // other text. Positions are turned into byte offsets, so an accented letter is not split. With
  // from 2 and to 6, "000123" gives "00123". from must be at least 1, since from - 1 is converted
  // to an unsigned size and would wrap.
  return rule([e = std::move(e), from, to](Context& ctx, int w, std::string& out) {
    std::string v;
    e.eval(ctx, w, v);
    const std::size_t b = utf8_offset(v, static_cast<std::size_t>(from - 1));
    const std::size_t end = utf8_offset(v, static_cast<std::size_t>(to));
    out.append(std::string_view(v).substr(b, end - b));
  });
}

// The last n characters of a value (all of it when shorter).
Expr last(Expr e, int n) {
  // Counts characters, not bytes, and erases the surplus from the front: with n 10, "11987654321"
  // has 11 characters, loses the first and leaves "1987654321". A value of n characters or fewer
  // is passed on as it is.
  return rule([e = std::move(e), n](Context& ctx, int w, std::string& out) {
    std::string v;
    e.eval(ctx, w, v);
    const std::size_t len = utf8_length(v);
    if (len > static_cast<std::size_t>(n)) v.erase(0, utf8_offset(v, len - static_cast<std::size_t>(n)));
    out.append(v);
  });
}

// The expression evaluated as if its field were n columns wide.
Expr as_width(Expr e, int n) {
  // The width of the real field is dropped and n handed to the inner expression, so whatever it
  // fills or cuts is measured against n. The columns left over must be filled by an outer call, as
  // the pad_right around it does in the Factoring NA detail.
  return rule([e = std::move(e), n](Context& ctx, int, std::string& out) { e.eval(ctx, n, out); });
}

// An integer column compared with a value.
std::function<bool(Context&)> integer_is(std::string_view column, std::int64_t v) {
  // The column number is captured when the condition is built; the test itself then only compares,
  // once per record written.
  return [c = id(column), v](Context& ctx) { return ctx.integer(c) == v; };
}

// The layout-index check of the five: only "CNAB 400" goes on.
bool accept(Generation& g, std::string_view cnab240, std::string_view other) {
  // A refused request is also closed here, so a caller that gets false must return at once,
  // without writing or closing again. The first message is for the FEBRABAN CNAB 240 index, the
  // second for every other index that is not CNAB 400.
  if (g.layout_index() == kLayoutCnab400) return true;
  g.refuse(g.layout_index() == kLayoutCnab240Febraban ? cnab240 : other);
  g.close();
  return false;
}

// ---- compact model: Trend Bank ----

const Record& trend_header() {
  // Built on the first call and shared by reference afterwards. The Kobold and ZFAC headers are
  // derived from this record and replace just the company code, the company name and the date, so
  // a change to any other field here reaches all three.
  static const Record r{"trend bank header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  20, A(lit("COBRANCA"))},
      { 21,  32, blanks()},
      { 33,  40, N(col("CODIGO_EMPRESA_BANCO"))},
      { 41,  47, blanks()},
      { 48,  77, A(strip(up(col("NOME_EMPRESA"))))},
      { 78,  95, blanks()},
      { 96, 101, N(col("DATA_REMESSA"))},
      {102, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& trend_detail() {
  // The record number has five columns (396-400) because the state code takes 394-395, while
  // header and trailer use six from 395. The names and address from 279 on are filled and cut
  // first and lose their accents last. An amount text of "15000" in 127-139 becomes
  // "0000000015000". ZFAC derives its detail from this record; Kobold has a full table of its own.
  static const Record r{"trend bank detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,  22, zeros()},
      { 23,  30, N(col("CODIGO_EMPRESA_BANCO"))},
      { 31,  62, A(up(col("SEU_NUMERO")))},
      { 63,  70, zeros()},
      { 71,  82, bank_number("NOSSO_NUMERO")},
      { 83, 108, blanks()},
      {109, 110, N(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, A(up(col("NUMERO_TITULO")))},
      {121, 126, N(col("DATA_VENCIMENTO"))},
      {127, 139, N(col("VALOR"))},
      {140, 148, blanks()},
      {149, 150, lit("DF")},
      {151, 156, N(col("DATA_EMISSAO"))},
      {157, 169, N(col("VALOR_DESCONTO"))},
      {170, 175, N(col("DATA_DESCONTO"))},
      {176, 185, A(col("FONE_CLIENTE"))},
      {186, 249, blanks()},
      {250, 262, N(col("VALOR_ABATIMENTO"))},
      {263, 264, blanks()},
      {265, 278, N(col("CPF_CNPJ_CLIENTE"))},
      {279, 318, strip(A(up(col("RAZAO_SOCIAL_CLIENTE"))))},
      {319, 355, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {356, 370, strip(A(up(col("BAIRRO_CLIENTE"))))},
      {371, 378, N(col("CEP_CLIENTE"))},
      {379, 393, strip(A(up(col("CIDADE_CLIENTE"))))},
      {394, 395, strip(A(up(col("UF_CLIENTE"))))},
      {396, 400, N(record_number())},
  }};
  return r;
}

const Record& trend_trailer() {
  // TOTAL_LINHAS is a dataset column, so a row must be current when this record is written. That
  // is why the writers return to the first row after their loop.
  static const Record r{"trend bank trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, N(col("TOTAL_LINHAS"))},
  }};
  return r;
}

// ---- compact model: Kobold ----

const Record& kobold_header() {
  // The fill functions do not cut, so the code and the name are limited with copy to 8 and 30
  // characters before being filled. DATA_REMESSA has no such limit: it must arrive with at most
  // six characters or the columns behind it shift.
  static const Record r = trend_header().with("kobold header", {
      { 33,  40, pad_left_zeros(copy(col("CODIGO_EMPRESA_BANCO"), 8))},
      { 48,  77, pad_right(copy(col("NOME_EMPRESA"), 30))},
      { 96, 101, pad_left_zeros(col("DATA_REMESSA"))},
  });
  return r;
}

// 63-72: the title's number followed by its check digit (prepared per title, see write_kobold),
// of which the first 10 characters are written. A number of 10 characters or more leaves no room
// for the digit.
const Record& kobold_detail() {
  // The sequence in 396-400 is characters 2 to 6 of SEQUENCIAL_LINHA, which suits a six-digit
  // text: "000002" is written as "00002", while a bare "2" would leave nothing to copy and print
  // "00000". The amount is VALOR_ABERTO, not VALOR as in the other compact details, and the
  // discount and abatement amounts are written as 13 zeros whatever the dataset holds. Columns
  // 63-72 read a value that must be set for the title before each write.
  static const Record r{"kobold detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,  22, blanks()},
      { 23,  30, pad_left_zeros(copy(col("CODIGO_EMPRESA_BANCO"), 8))},
      { 31,  62, pad_right(col("SEU_NUMERO"))},
      { 63,  72, pad_left_zeros(copy(value("kobold_nosso_numero"), 10))},
      { 73,  76, lit("0000")},
      { 77, 108, blanks()},
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, pad_right(col("NUMERO_TITULO"))},
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},
      {127, 139, N(col("VALOR_ABERTO"))},
      {140, 148, blanks()},
      {149, 149, pad_left_zeros(copy(col("ESPECIE_BOLETO"), 1))},
      {150, 150, lit("F")},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},
      {157, 169, N(lit("0"))},
      {170, 175, pad_left_zeros(col("DATA_DESCONTO"))},
      {176, 185, pad_left_zeros(col("NOTA_FISCAL"))},
      {186, 249, blanks()},
      {250, 262, N(lit("0"))},
      {263, 264, blanks()},
      {265, 278, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},
      {279, 318, strip(pad_right(copy(up(col("RAZAO_SOCIAL_CLIENTE")), 40)))},
      {319, 355, strip(pad_right(copy(up(col("ENDERECO_CLIENTE")), 37)))},
      {356, 370, strip(pad_right(copy(up(col("BAIRRO_CLIENTE")), 15)))},
      {371, 378, pad_left_zeros(col("CEP_CLIENTE"))},
      {379, 393, strip(pad_right(copy(up(col("CIDADE_CLIENTE")), 15)))},
      {394, 395, strip(pad_right(copy(up(col("UF_CLIENTE")), 2)))},
      {396, 400, pad_left_zeros(chars(col("SEQUENCIAL_LINHA"), 2, 6))},
  }};
  return r;
}

// Kobold and ZFAC: the host's total, filled only.
const Record& filled_trailer() {
  // Differs from the base trailer on over-long totals: N cuts them to six columns, whereas this
  // fill writes them whole and so needs a total of at most six digits.
  static const Record r = trend_trailer().with("kobold trailer", {
      {395, 400, pad_left_zeros(col("TOTAL_LINHAS"))},
  });
  return r;
}

// ---- compact model: ZFAC ----

const Record& zfac_header() {
  // Same three replacements as the Kobold header, except that the company name is also upper-cased
  // and stripped of accents. The copy to 30 characters stands inside the fill, so the name cannot
  // exceed its columns.
  static const Record r = trend_header().with("zfac header", {
      { 33,  40, pad_left_zeros(copy(col("CODIGO_EMPRESA_BANCO"), 8))},
      { 48,  77, strip(pad_right(copy(up(col("NOME_EMPRESA")), 30)))},
      { 96, 101, pad_left_zeros(col("DATA_REMESSA"))},
  });
  return r;
}

const Record& zfac_detail() {
  // Columns not listed here, such as 140-148, 186-249 and 263-264, come from the Trend Bank
  // detail. The single field 63-108 takes the place of three base fields; its ten zeros and 36
  // blanks make up the 46 columns, and no bank number is sent. The phone keeps its last ten
  // characters, so a longer number loses digits at the front. The sequence is cut from
  // SEQUENCIAL_LINHA as in the Kobold detail, not taken from the running counter.
  static const Record r = trend_detail().with("zfac detail", {
      {  2,  22, blanks()},
      { 23,  30, pad_left_zeros(copy(col("CODIGO_EMPRESA_BANCO"), 8))},
      { 31,  62, pad_right(copy(up(col("SEU_NUMERO")), 32))},
      // 63-72 "0000000000", 73-108 blanks
      { 63, 108, concat({lit("0000000000"), pad_right(lit(""), 36)})},
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, pad_right(copy(up(col("NUMERO_TITULO")), 10))},
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},
      {127, 139, pad_left_zeros(col("VALOR"))},
      {149, 149, lit("D")},
      {150, 150, lit("F")},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},
      {157, 169, pad_left_zeros(col("VALOR_DESCONTO"))},
      {170, 175, pad_left_zeros(col("DATA_DESCONTO"))},
      {176, 185, pad_right(last(col("FONE_CLIENTE"), 10))},
      {250, 262, pad_left_zeros(col("VALOR_ABATIMENTO"))},
      {265, 278, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},
      {279, 318, strip(pad_right(copy(up(col("RAZAO_SOCIAL_CLIENTE")), 40)))},
      {319, 355, strip(pad_right(copy(up(col("ENDERECO_CLIENTE")), 37)))},
      {356, 370, strip(pad_right(copy(up(col("BAIRRO_CLIENTE")), 15)))},
      {371, 378, pad_left_zeros(col("CEP_CLIENTE"))},
      {379, 393, strip(pad_right(copy(up(col("CIDADE_CLIENTE")), 15)))},
      {394, 395, strip(pad_right(copy(up(col("UF_CLIENTE")), 2)))},
      {396, 400, pad_left_zeros(chars(col("SEQUENCIAL_LINHA"), 2, 6))},
  });
  return r;
}

// ---- FATURIZACAO model: Credit Partners ----

// "01" for a company ("02" in the dataset's coding), "02" for everything else.
Expr inverted_registration(std::string_view column) {
  // The comparison is on the exact text "02": a "2" without its zero also gives "02". The width is
  // ignored because the result has two characters, which fits the two-column fields that use it.
  return rule([c = id(column)](Context& ctx, int, std::string& out) {
    out.append(ctx.text(c) == "02" ? "01" : "02");
  });
}

const Record& cp_header() {
  // Base of the Factoring NA header, which replaces the company name, the bank name, the version
  // text and the remittance number. The company code has six columns in this model, not the eight
  // of the compact one. The constant "000001" agrees with the running counter, which gives the
  // first detail number 2.
  static const Record r{"creditpartners header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, pad_right(lit("FATURIZACAO"))},
      { 27,  30, lit("0001")},
      { 31,  32, lit("00")},
      { 33,  38, pad_left_zeros(copy(col("CODIGO_EMPRESA_BANCO"), 6))},
      { 39,  46, blanks()},
      { 47,  76, strip(pad_right(copy(up(col("NOME_EMPRESA")), 30)))},
      { 77,  79, lit("999")},
      { 80,  94, strip(pad_right(copy(up(col("NOME_BANCO")), 15)))},
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},
      {101, 380, blanks()},
      {381, 385, lit("V.2.6")},
      {386, 394, pad_left_zeros(col("NUMERO_REMESSA"))},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& cp_detail() {
  // One condition decides both the bank number in 63-79 and the flag in 83, so the two cannot
  // disagree. Any value other than 0 counts as yes here, while the Factoring NA detail asks for
  // exactly 1: a 2 gives flag "2" in this record and "1" in that one.
  static const auto prints_boleto = [](Context& ctx) {
    static const int imprime = id("IMPRIME_BOLETO");
    return ctx.integer(imprime) != 0;
  };
  // Shared by the three guarantor fields in 352-385, which are therefore all filled or all blank.
  static const auto guarantor = integer_is("IMPRIME_SACADOR_AVALISTA", 1);
  // In 63-79 the bank number and the last character of NOSSO_NUMERO_CREDIT_PARTNERS are joined,
  // cut to 9, zero-filled to 9 and followed by 8 blanks. "1234567" and a final "5" give
  // "12345675", then "012345675" and the blanks. A bank number of nine characters or more leaves
  // no room for the added character. Without a printed boleto the field is "00" and 15 blanks.
  // Amounts and dates are filled but not cut, so their texts must fit their columns.
  static const Record r{"creditpartners detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, inverted_registration("TIPO_INSCRICAO_EMPRESA")},
      {  4,  17, pad_left_zeros(copy(col("INSCRICAO_EMPRESA"), 14))},
      { 18,  21, lit("0001")},
      { 22,  23, lit("00")},
      { 24,  29, pad_left_zeros(copy(col("CODIGO_EMPRESA_BANCO"), 6))},
      { 30,  37, blanks()},
      { 38,  62, pad_right(copy(up(col("SEU_NUMERO")), 25))},
      { 63,  79, when(prints_boleto,
                      pad_right(pad_left_zeros(copy(up(concat({col("NOSSO_NUMERO"),
                                                               last(col("NOSSO_NUMERO_CREDIT_PARTNERS"), 1)})),
                                                    9),
                                               9)),
                      pad_right(lit("00")))},
      { 80,  82, blanks()},
      { 83,  83, when(prints_boleto, lit("2"), lit("1"))},
      { 84,  86, lit("001")},
      { 87,  94, pad_left_zeros(copy(col("IDENTIFICADOR_TITULO_BANCO"), 8))},
      { 95, 108, blanks()},
      {109, 110, pad_left_zeros(copy(col("CODIGO_INSTRUCAO_COBRANCA"), 2))},
      {111, 120, pad_right(copy(col("NUMERO_TITULO"), 10))},
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},
      {127, 139, pad_left_zeros(col("VALOR"))},
      {140, 147, lit("00000000")},
      {148, 149, pad_left_zeros(copy(col("ESPECIE_BOLETO"), 2))},
      {150, 150, blanks()},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},
      {157, 158, lit("00")},
      {159, 160, lit("00")},
      {161, 173, pad_left_zeros(col("VALOR_MORA_DIARIA"))},
      {174, 179, pad_left_zeros(col("DATA_DESCONTO"))},
      {180, 192, pad_left_zeros(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, pad_left_zeros(col("VALOR_ABATIMENTO"))},
      {219, 220, inverted_registration("TIPO_INSCRICAO_CLIENTE")},
      {221, 234, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, strip(pad_right(copy(up(col("RAZAO_SOCIAL_CLIENTE")), 40)))},
      {275, 314, strip(pad_right(copy(up(col("ENDERECO_CLIENTE")), 40)))},
      {315, 326, strip(pad_right(copy(up(col("BAIRRO_CLIENTE")), 12)))},
      {327, 334, pad_left_zeros(col("CEP_CLIENTE"))},
      {335, 349, strip(pad_right(copy(up(col("CIDADE_CLIENTE")), 15)))},
      {350, 351, strip(pad_right(copy(up(col("UF_CLIENTE")), 2)))},
      {352, 369, when(guarantor, strip(pad_right(copy(up(col("SACADOR_AVALISTA")), 18))), blanks())},
      {370, 371, when(guarantor, pad_left_zeros(col("TIPO_INSCRICAO_SAC_AVALISTA")), blanks())},
      {372, 385, when(guarantor, pad_left_zeros(copy(col("CPF_CNPJ_AVALISTA"), 14)), blanks())},
      {386, 393, lit("00000000")},
      {394, 394, blanks()},
      {395, 400, pad_left_zeros(record_number())},
  }};
  return r;
}

// Invoice record (type 4), after the detail of a title with a sales invoice.
const Record& cp_invoice() {
  // Repeats the title number in 2-11 with the same cut and fill as columns 111-120 of the detail,
  // which ties the two records together. It reads the same dataset row as that detail, so it must
  // be written before the cursor moves on. Its number comes from the running counter and therefore
  // pushes up the numbers of all later records.
  static const Record r{"creditpartners invoice record", 400, {
      //from  to  content
      {  1,   1, lit("4")},
      {  2,  11, pad_right(copy(col("NUMERO_TITULO"), 10))},
      { 12,  20, pad_right(copy(col("NOTA_SAIDA"), 9))},
      { 21,  23, pad_right(copy(col("SERIE"), 3))},
      { 24,  73, blanks()},
      { 74, 117, pad_right(copy(col("CHAVE_ACESSO_NFE"), 44))},
      {118, 161, blanks()},
      {162, 167, N(col("DATA_EMISSAO_NS"))},
      {168, 207, strip(pad_right(copy(up(col("NOME_EMPRESA")), 40)))},
      {208, 221, pad_left_zeros(col("INSCRICAO_EMPRESA"))},
      {222, 229, pad_left_zeros(col("CEP_SACADOR"))},
      {230, 242, pad_left_zeros(col("VALOR_TOTAL_NOTA_FORMATADO"))},
      {243, 394, blanks()},
      {395, 400, pad_left_zeros(record_number())},
  }};
  return r;
}

// Fine record (type 3), after the detail (and invoice record) of a title with a fine.
const Record& cp_fine() {
  // The percentage is printed from the text column PORCENTAGEM_MULTA_CHAR, cut to four columns,
  // whereas the decision to write the record looks at the numeric PORCENTAGEM_MULTA. Both columns
  // have to describe the same fine.
  static const Record r{"creditpartners fine record", 400, {
      //from  to  content
      {  1,   1, lit("3")},
      {  2,  11, pad_right(copy(col("NUMERO_TITULO"), 10))},
      { 12,  15, N(col("PORCENTAGEM_MULTA_CHAR"))},
      { 16, 394, blanks()},
      {395, 400, pad_left_zeros(record_number())},
  }};
  return r;
}

const Record& cp_trailer() {
  // The total is the trailer's own running number, so optional records are counted without help
  // from the dataset. Factoring NA replaces this field with the host's total.
  static const Record r{"creditpartners trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, pad_left_zeros(record_number())},
  }};
  return r;
}

// ---- FATURIZACAO model: Factoring NA ----

const Record& na_header() {
  // Everything not replaced here is inherited, including the "FATURIZACAO" text, the "999" in
  // 77-79 and the company code. The remittance number is nine fixed zeros, so NUMERO_REMESSA is
  // not read, and the company name keeps its case and accents.
  static const Record r = cp_header().with("factoring na header", {
      {  3,   9, pad_right(lit("REMESSA"))},
      { 47,  76, pad_right(copy(col("NOME_EMPRESA"), 30))},
      { 80,  94, pad_right(lit("NAFM"))},
      {381, 385, lit("V.1.5")},
      {386, 394, lit("000000000")},
  });
  return r;
}

const Record& na_detail() {
  // Controls 352-385 as in the base record, but the fallback differs: without a guarantor the
  // registration type and number are zeros here, blanks there. Only the name is blank in both.
  static const auto guarantor = integer_is("IMPRIME_SACADOR_AVALISTA", 1);
  // The bank number is built for 12 columns and then filled with five blanks to reach the 17 of
  // 63-79; without as_width it would be built for all 17. Some replacements move borders: 148-150
  // joins two base fields, while 386-391 and 392-393 divide one. The sequence is the host's
  // SEQUENCIAL_LINHA instead of the running counter, which fits a file with one record per row.
  static const Record r = cp_detail().with("factoring na detail", {
      {  2,   3, N(col("TIPO_INSCRICAO_CLIENTE_NA"))},
      {  4,  17, N(col("CPF_CNPJ_CLIENTE"))},
      { 38,  62, pad_right(col("SEU_NUMERO"))},
      { 63,  79, pad_right(as_width(bank_number("NOSSO_NUMERO"), 12))},
      { 83,  83, when(integer_is("IMPRIME_BOLETO", 1), lit("2"), lit("1"))},
      { 87,  94, lit("00000000")},
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, pad_right(col("NUMERO_TITULO"))},
      {127, 139, N(col("VALOR"))},
      {148, 150, blanks()},
      {161, 173, N(col("VALOR_MORA_DIARIA"))},
      {180, 192, bradesco::discount_as_number()},
      {193, 205, blanks()},
      {206, 218, bradesco::abatement_as_number()},
      {219, 220, N(col("TIPO_INSCRICAO_CLIENTE_NA"))},
      {221, 234, N(col("CPF_CNPJ_CLIENTE"))},
      {235, 274, strip(A(up(col("RAZAO_SOCIAL_CLIENTE"))))},
      {275, 314, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {352, 369, when(guarantor, strip(A(up(col("SACADOR_AVALISTA")))), blanks())},
      {370, 371, when(guarantor, N(col("TIPO_INSCRICAO_SAC_AVALISTA")), zeros())},
      {372, 385, when(guarantor, N(col("CPF_CNPJ_AVALISTA")), zeros())},
      {386, 391, lit("000000")},
      {392, 393, lit("00")},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  });
  return r;
}

const Record& na_trailer() {
  // Pairs with the host numbering of the detail: both numbers come from the dataset, so they must
  // follow the same count.
  static const Record r = cp_trailer().with("factoring na trailer", {
      {395, 400, pad_left_zeros(col("TOTAL_LINHAS"))},
  });
  return r;
}

// Present for the side effect of its initialiser, which hands the record functions over under the
// name "factoring". A record function added to this namespace has to be listed here as well to be
// registered.
const bool registered = register_records(
    "factoring",
    {trend_header, trend_detail, trend_trailer, kobold_header, kobold_detail, filled_trailer,
     zfac_header, zfac_detail, cp_header, cp_detail, cp_invoice, cp_fine, cp_trailer,
     na_header, na_detail, na_trailer});

// Trend Bank and ZFAC: header, one detail per title numbered from 2, the host's total.
void write_compact(RemittanceRequest& request, const Record& header, const Record& detail, const Record& trailer,
                   std::string_view cnab240, std::string_view other) {
  // The record tables and the two messages are parameters, so Trend Bank and ZFAC differ in data
  // and not in control flow.
  Generation g(request);
  if (!accept(g, cnab240, other)) return;
  g.write(header);
  for (; !g.rows.eof(); g.rows.next()) g.write(detail);
  // The loop leaves the cursor past the last row, and both trailers passed in read TOTAL_LINHAS
  // from the dataset. Going back to the first row makes that column readable again.
  g.rows.first();
  g.write(trailer);
  g.close();
}

// The check digit of a Kobold title number, computed by the ERP database.
std::string kobold_digit(Database& db, const std::string& number) {
  // The number is passed as a bind variable, so its characters do not become part of the SQL text.
  // If the query returns no row the result is empty, and the title number is then printed without
  // a digit.
  auto q = db.query(
      "SELECT QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD(:P_NUMERO) DIGITO\n"
      "FROM DUAL");
  q->bind("P_NUMERO", Value(number));
  if (!q->next()) return {};
  return value_text(q->get("DIGITO"));
}

}  // namespace

// The session parameter is there for the signature shared by the five writers; it has no name
// because this one needs nothing from it.
void write_trend_bank(RemittanceRequest& request, Session&) {
  write_compact(request, trend_header(), trend_detail(), trend_trailer(),
                "Layout \"CNAB240\" não disponível para o Banco TrendBank.",
                "Layout não disponível para o Banco TrendBank.");
}

void write_kobold(RemittanceRequest& request, Session& session) {
  // The four column numbers are looked up on the first call and reused for later remittances.
  static const int agencia = id("PREFIXO_AGENCIA");
  static const int conta = id("CONTA_CORRENTE");
  static const int carteira = id("CODIGO_CARTEIRA");
  static const int nosso_numero = id("NOSSO_NUMERO");
  Generation g(request);
  if (!accept(g, "Layout \"CNAB240\" não disponível para a Factoring Kobold.",
              "Layout não disponível para a Factoring Kobold."))
    return;
  g.write(kobold_header());
  for (; !g.rows.eof(); g.rows.next()) {
    const std::string_view number = g.ctx.text(nosso_numero);
    // At most ten characters are kept, and the digit goes behind them. "12345" with digit "7"
    // becomes "123457", which the detail writes as "0000123457". With ten characters already
    // there, the digit would be the eleventh and the copy in the record drops it.
    std::string text(number.substr(0, utf8_offset(number, 10)));
    // A number of "." or "0" skips the query and is written without a digit; "0" is printed as ten
    // zeros.
    if (number != "." && number != "0") {
      // The key for the digit is branch, account filled to five, wallet and the whole title
      // number, not its ten-character cut. Branch "0001", account "123", wallet "21" and number
      // "12345" give "0001001232112345". The order and the fill are part of the key, so changing
      // either changes what the database function receives.
      const std::string joined = std::string(g.ctx.text(agencia)) + PadLeftZeros(g.ctx.text(conta), 5) +
                                 std::string(g.ctx.text(carteira)) + std::string(number);
      text += kobold_digit(session.db(), joined);
    }
    // Set for every row, with or without a digit, and before the write that reads it. Otherwise a
    // title would carry the number of the one before it.
    g.ctx.set_value("kobold_nosso_numero", std::move(text));
    g.write(kobold_detail());
  }
  // Needed for the trailer, whose total is a dataset column that cannot be read past the last row.
  g.rows.first();
  g.write(filled_trailer());
  g.close();
}

void write_zfac(RemittanceRequest& request, Session&) {
  // Takes the trailer it shares with Kobold, so the total is filled but not cut, in line with the
  // other ZFAC fields.
  write_compact(request, zfac_header(), zfac_detail(), filled_trailer(),
                "Layout \"CNAB240\" não disponível para a Factoring ZFAC.",
                "Layout não disponível para a Factoring ZFAC.");
}

// Every record numbered in the order written: header 1, then detail, invoice and fine records,
// then the trailer, whose number is the count of all records.
void write_creditpartners(RemittanceRequest& request, Session&) {
  static const int nota = id("NOTA_SAIDA");
  static const int multa = id("PORCENTAGEM_MULTA");
  Generation g(request);
  if (!accept(g, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil.",
              "Layout não disponível para o Banco Industrial do Brasil."))
    return;
  g.write(cp_header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(cp_detail());
    // The invoice record goes before the fine record, and both before the cursor moves, since they
    // read the detail's row. Two titles, the first with invoice and fine, are numbered header 1,
    // detail 2, invoice 3, fine 4, detail 5 and trailer 6.
    if (!g.ctx.is_null(nota)) g.write(cp_invoice());
    // A fine of zero writes no record, so the percentage must be above zero; the test does not
    // depend on the invoice.
    if (g.ctx.number(multa) > Decimal(0)) g.write(cp_fine());
  }
  g.rows.first();
  g.write(cp_trailer());
  g.close();
}

void write_factoring_na(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept(g, "Layout \"CNAB240\" não disponível para a Factoring NA.",
              "Layout não disponível para a Factoring NA."))
    return;
  g.write(na_header());
  // One record per row, with no invoice or fine records even when the dataset has those columns
  // filled. Adding some would put the file out of step with SEQUENCIAL_LINHA and TOTAL_LINHAS,
  // which this format prints as the host supplies them.
  for (; !g.rows.eof(); g.rows.next()) g.write(na_detail());
  g.rows.first();
  g.write(na_trailer());
  g.close();
}

}  // namespace cobranca::remessa::factoring
