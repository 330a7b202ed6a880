// Unibanco (bank 409) CNAB 400 remittance: header, one detail per row, trailer.
//
// Notation as in santander.cpp: 9(n) pad_left_zeros, X(n) pad_right (neither shortens), cut
// before filling, upper before filling, plain (accents stripped) after filling.
#include "remessa/santander/santander.h"

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::santander {

using namespace layout;

namespace {

// X(n), cut, upper, plain.
Expr upper_plain(std::string_view column) { return strip(pad_right(up(cut(col(column))))); }

// Condition for columns 74-103 of the detail: a row whose IMPRIME_BOLETO is exactly 1 prints its
// OBSERVACAO there, and any other number leaves the 30 columns blank.
bool prints_boleto(Context& ctx) {
  // The column id is looked up on the first call and kept for the rest of the run, so the name is
  // not searched again for each row.
  static const int id = col("IMPRIME_BOLETO").column_id();
  return ctx.integer(id) == 1;
}

// Built once, on the first call, and shared by later ones. The agency, account, company name and
// date come from the row that is current when the header is written. Its own number is fixed at
// 000001, as it is always the first record.
const Record& unibanco_header() {
  static const Record r{"unibanco header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  19, lit("COBRANCA")},
      { 20,  26, blanks()},
      { 27,  30, pad_left_zeros(cut(col("PREFIXO_AGENCIA")))},          // 9(4), cut
      { 31,  36, pad_left_zeros(cut(col("CONTA_CORRENTE")))},           // 9(6), cut
      { 37,  37, pad_right(cut(col("DIGITO_CONTA_CORRENTE")))},         // X(1), cut
      { 38,  46, zeros()},
      { 47,  76, upper_plain("NOME_EMPRESA")},                          // X(30), cut, upper, plain
      { 77,  87, lit("409UNIBANCO")},
      { 88,  94, blanks()},
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},                  // 9(6)
      {101, 105, lit("01600")},
      {106, 108, lit("BPI")},
      {109, 394, zeros()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The ranges join without gaps from 1 to 400, so resizing one field means moving its neighbours.
// Fields without cut are only filled, never shortened: VALOR relies on the row giving at most 13
// digits, where 12345 becomes 0000000012345. The record number is the row's SEQUENCIAL_LINHA;
// nothing here counts the lines.
const Record& unibanco_detail() {
  static const Record r{"unibanco detail", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, pad_left_zeros(col("TIPO_INSCRICAO_EMPRESA"))},        // 9(2)
      {  4,  17, pad_right(col("INSCRICAO_EMPRESA"))},                  // X(14)
      { 18,  21, pad_left_zeros(cut(col("PREFIXO_AGENCIA")))},          // 9(4), cut
      { 22,  27, pad_left_zeros(cut(col("CONTA_CORRENTE")))},           // 9(6), cut
      { 28,  28, pad_right(cut(col("DIGITO_CONTA_CORRENTE")))},         // X(1), cut
      { 29,  29, lit("0")},
      { 30,  37, zeros()},
      { 38,  62, pad_right(up(cut(col("SEU_NUMERO"))))},                // X(25), cut, upper
      { 63,  73, pad_left_zeros(up(cut(col("NOSSO_NUMERO"))))},         // 9(11), cut, upper
      { 74, 103, when(prints_boleto, pad_right(cut(col("OBSERVACAO"))), blanks())},  // X(30), cut
      {104, 107, lit("R$14")},
      {108, 108, pad_left_zeros(cut(col("CARTEIRA_IMPRESSAO")))},       // 9(1), cut
      {109, 110, pad_left_zeros(col("CODIGO_INSTRUCAO_COBRANCA"))},     // 9(2)
      {111, 120, pad_right(up(cut(col("NUMERO_TITULO"))))},             // X(10), cut, upper
      {121, 126, pad_left_zeros(col("DATA_VENCIMENTO"))},               // 9(6)
      {127, 139, pad_left_zeros(col("VALOR"))},                         // 9(13)
      {140, 142, lit("409")},
      {143, 143, lit("0")},
      {144, 147, zeros()},
      {148, 149, lit("01")},
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = col("ACEITE_COBRANCA").column_id();
                   const std::string_view a = ctx.text(aceite);
                   // The empty test must come first, since front() on an empty view is undefined.
                   // Only the first character decides, in either case: "S" and "sim" give A, while
                   // "N", an empty text or a leading blank gives N.
                   out.push_back(!a.empty() && ascii_upper(a.front()) == 'S' ? 'A' : 'N');
                 })},
      {151, 156, pad_left_zeros(col("DATA_EMISSAO"))},                  // 9(6)
      {157, 158, lit("05")},
      {159, 160, lit("05")},
      {161, 173, pad_left_zeros(col("VALOR_MORA_DIARIA"))},             // 9(13)
      {174, 179, pad_left_zeros(col("DATA_DESCONTO"))},                 // 9(6)
      {180, 192, pad_left_zeros(col("VALOR_DESCONTO"))},                // 9(13)
      {193, 205, blanks()},
      {206, 218, pad_left_zeros(col("VALOR_ABATIMENTO"))},              // 9(13)
      {219, 220, pad_left_zeros(col("TIPO_INSCRICAO_CLIENTE"))},        // 9(2)
      {221, 234, pad_left_zeros(col("CPF_CNPJ_CLIENTE"))},              // 9(14)
      {235, 264, upper_plain("RAZAO_SOCIAL_CLIENTE")},                  // X(30), cut, upper, plain
      {265, 274, blanks()},
      {275, 304, upper_plain("ENDERECO_CLIENTE")},                      // X(30), cut, upper, plain
      {305, 314, blanks()},
      {315, 326, upper_plain("BAIRRO_CLIENTE")},                        // X(12), cut, upper, plain
      {327, 334, pad_left_zeros(col("CEP_CLIENTE"))},                   // 9(8)
      {335, 349, upper_plain("CIDADE_CLIENTE")},                        // X(15), cut, upper, plain
      {350, 351, upper_plain("UF_CLIENTE")},                            // X(2), cut, upper, plain
      {352, 381, blanks()},
      {382, 391, zeros()},
      {392, 393, pad_left_zeros(col("DIAS_PROTESTO"))},                 // 9(2)
      {394, 394, lit("0")},
      {395, 400, pad_left_zeros(col("SEQUENCIAL_LINHA"))},              // 9(6)
  }};
  return r;
}

// Carries no amounts: columns 2 to 394 are all zeros, and the only value taken from the data is
// TOTAL_LINHAS.
const Record& unibanco_trailer() {
  static const Record r{"unibanco trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 391, zeros()},
      {392, 394, lit("000")},
      {395, 400, pad_left_zeros(col("TOTAL_LINHAS"))},                  // 9(6)
  }};
  return r;
}

// The variable exists for its initializer, which registers the three records during static
// initialization. A record added to this layout has to join the list too.
const bool registered = register_records("unibanco", {unibanco_header, unibanco_detail, unibanco_trailer});

}  // namespace

// Two rows give four records: header, two details, trailer. Without rows the loop is skipped, but
// header and trailer are still written.
void write_unibanco(RemittanceRequest& request, Session&) {
  Generation g(request);
  switch (g.layout_index()) {
    // CNAB 240 is refused with a message of its own; the file is closed before any record is
    // written.
    case kLayoutCnab240Febraban:
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Unibanco.");
      return g.close();
    case kLayoutCnab400:
      break;
    // Every other index ends here, kLayoutCnab444 included.
    default:
      g.refuse("Layout não disponível para o Banco Unibanco.");
      return g.close();
  }
  // Must precede the loop, which moves the rows on from the one the header reads.
  g.write(unibanco_header());
  for (; !g.rows.eof(); g.rows.next()) g.write(unibanco_detail());
  // The loop leaves the rows past the last one; the trailer reads TOTAL_LINHAS from a current row,
  // so they go back to the first.
  g.rows.first();
  g.write(unibanco_trailer());
  g.close();
}

}  // namespace cobranca::remessa::santander
