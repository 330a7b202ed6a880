// Banco Real (bank 356) CNAB 400 remittance, on the host's Q_ArquivoReal, whose SQL formats
// most columns; those are written as delivered. Each row gives a title record and a message
// record, written as one text: the row's QUEBRA column carries the line break and the "8" that
// opens the message record. No layout choice and no messages.
//
// Notation as in santander.cpp: 9(n) pad_left_zeros, X(n) pad_right (neither shortens); a bare
// column is written as delivered.
#include "remessa/santander/santander.h"

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::santander {

using namespace layout;

namespace {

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

const Record& real_header() {
  static const Record r{"real header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,  26, lit("1REMESSA01COBRANCA       ")},
      { 27,  27, lit("0")},
      { 28,  31, col("AGENCIA")},                                       // as delivered
      { 32,  32, lit("0")},
      { 33,  39, pad_right(col("CONTA"))},                              // X(7)
      { 40,  46, blanks()},
      { 47,  76, strip(pad_right(up(cut(col("NOME_EMPRESA")))))},       // X(30), cut, upper, plain
      { 77,  79, lit("356")},
      { 80,  94, lit("BANCO REAL     ")},
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},                  // 9(6)
      {101, 108, lit("01600BPI")},
      {109, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& real_title() {
  static const Record r{"real title record", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, lit("02")},
      {  4,  11, pad_left_zeros(chars("CNPJ_EMPRESA", 1, 8), 8)},       // 9(8)
      { 12,  15, pad_left_zeros(chars("CNPJ_EMPRESA", 9, 12), 4)},      // 9(4)
      { 16,  17, pad_left_zeros(chars("CNPJ_EMPRESA", 13, 14), 2)},     // 9(2)
      { 18,  18, lit("0")},
      { 19,  22, col("AGENCIA")},                                       // as delivered
      { 23,  23, lit("0")},
      { 24,  30, pad_right(col("CONTA"))},                              // X(7)
      { 31,  37, blanks()},
      { 38,  62, pad_right(col("SEQUENCIAL_TITULO_RECEBER"))},          // X(25)
      { 63,  64, lit("00")},
      { 65,  71, col("NUMERO_TITULO_BANCO")},                           // as delivered
      { 72,  72, lit("1")},
      { 73,  74, lit("00")},
      { 75,  75, lit("0")},
      { 76,  88, lit("0000000000000")},
      { 89,  95, blanks()},
      { 96, 104, lit("000000000")},
      {105, 107, blanks()},
      {108, 108, col("CARTEIRA")},                                      // as delivered
      {109, 110, col("CODIGO_INSTRUCAO_COBRANCA")},                     // as delivered
      {111, 120, pad_right(col("NUMERO_TITULO"))},                      // X(10)
      {121, 126, col("DATA_VENCIMENTO")},                               // as delivered
      {127, 139, col("VALOR")},                                         // as delivered
      {140, 142, lit("356")},
      {143, 147, lit("00000")},
      {148, 149, lit("07")},
      {150, 150, lit("A")},
      {151, 156, col("DATA_EMISSAO")},                                  // as delivered
      {157, 158, lit("00")},
      {159, 160, blanks()},
      {161, 161, lit("0")},
      {162, 173, col("MORA_DIARIA")},                                   // as delivered
      {174, 179, col("DATA_DESCONTO")},                                 // as delivered
      {180, 192, col("DESCONTO")},                                      // as delivered
      {193, 205, lit("0000000000000")},
      {206, 218, col("ABATIMENTO")},                                    // as delivered
      {219, 220, col("TIPO_INSCRICAO")},                                // as delivered
      {221, 234, pad_left_zeros(col("CNPJ"))},                          // 9(14)
      {235, 274, pad_right(col("RAZAO_SOCIAL"))},                       // X(40)
      {275, 314, pad_right(col("ENDERECO"))},                           // X(40)
      {315, 326, pad_right(col("BAIRRO"))},                             // X(12)
      {327, 334, pad_right(col("CEP"))},                                // X(8)
      {335, 349, pad_right(col("CIDADE"))},                             // X(15)
      {350, 351, pad_right(col("UF"))},                                 // X(2)
      {352, 391, blanks()},
      {392, 392, lit("0")},
      {393, 394, lit("07")},
      {395, 400, col("SEQUENCIAL_LINHA")},                              // as delivered
  }};
  return r;
}

// Written right after the title record, in the same text: position 1 is the row's QUEBRA, the
// line break and the record's "8".
const Record& real_message() {
  static const Record r{"real message record", 400, {
      //from  to  content                                                  manual
      {  1,   1, col("QUEBRA")},                                        // line break, "8"
      {  2,   2, lit("1")},
      {  3,   3, lit("0")},
      {  4,   7, col("AGENCIA")},                                       // as delivered
      {  8,   8, lit("0")},
      {  9,  15, pad_right(col("CONTA"))},                              // X(7)
      { 16,  25, pad_right(col("NUMERO_TITULO"))},                      // X(10)
      { 26,  94, pad_right(col("MENSAGEM1"))},                          // X(69)
      { 95,  95, lit("3")},
      { 96, 164, pad_right(col("MENSAGEM2"))},                          // X(69)
      {165, 165, lit("3")},
      {166, 235, blanks()},                                             // three blocks of 69 blanks
      {236, 305, blanks()},                                             // and one blank
      {306, 375, blanks()},
      {376, 391, blanks()},
      {392, 394, lit("000")},
      {395, 400, col("SEQUENCIAL_LINHA2")},                             // as delivered
  }};
  return r;
}

const Record& real_trailer() {
  static const Record r{"real trailer", 400, {
      {  1,   1, lit("9")},
      {  2,   7, col("QUANTIDADE_TITULOS")},                            // as delivered
      {  8,  20, col("VALOR_TOTAL")},                                   // as delivered
      { 21, 394, blanks()},
      {395, 400, col("TOTAL_LINHAS")},                                  // as delivered
  }};
  return r;
}

const bool registered =
    register_records("real", {real_header, real_title, real_message, real_trailer});

}  // namespace

void write_real(RemittanceRequest& request, Session&) {
  Generation g(request, "Q_ArquivoReal");
  g.write(real_header());
  std::string text, message;
  for (; !g.rows.eof(); g.rows.next()) {
    real_title().build(g.ctx, text);
    real_message().build(g.ctx, message);
    text += message;
    g.file.write_record(text);
  }
  g.rows.first();
  g.write(real_trailer());
  g.close();
}

}  // namespace cobranca::remessa::santander
