// Itaú (bank 341) CNAB 400 remittance, older layout: fixed at 400 columns, read from the host's
// Itaú dataset Q_ArquivoItau, whose SQL already formats most columns; those are written as
// delivered. No layout choice and no messages.
//
// Notation as in itau.cpp: 9(n) pad_left_zeros, X(n) pad_right (neither shortens); a bare
// column is written as delivered.
#include "remessa/itau/itau.h"

#include "remessa/layout/generation.h"

namespace cobranca::remessa::itau {

using namespace layout;

namespace {

const Record& older_header() {
  static const Record r{"itau older header", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  30, lit("0504")},
      { 31,  32, lit("00")},
      { 33,  37, pad_right(col("CONTA"))},                              // X(5)
      { 38,  38, pad_left_zeros(col("DIGITO_CONTA_CORRENTE"))},         // 9(1)
      { 39,  46, blanks()},
      { 47,  76, pad_right(col("NOME_EMPRESA"))},                       // X(30)
      { 77,  79, lit("341")},
      { 80,  94, lit("BANCO ITAU SA  ")},
      { 95, 100, pad_left_zeros(col("DATA_REMESSA"))},                  // 9(6)
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& older_detail() {
  static const Record r{"itau older detail", 400, {
      //from  to  content                                                  manual
      {  1,   1, lit("1")},
      {  2,   3, lit("02")},
      {  4,  17, pad_left_zeros(col("INSCRICAO"))},                     // 9(14)
      { 18,  21, col("PREFIXO_AGENCIA")},                               // as delivered (4)
      { 22,  23, lit("00")},
      { 24,  28, pad_right(col("CONTA"))},                              // X(5)
      { 29,  29, pad_left_zeros(col("DIGITO_CONTA_CORRENTE"))},         // 9(1)
      { 30,  33, blanks()},
      { 34,  37, lit("0000")},
      { 38,  62, pad_right(col("SEQUENCIAL_TITULO_RECEBER"))},          // X(25)
      { 63,  70, pad_right(col("NUMERO_TITULO_BANCO"))},                // X(8)
      { 71,  83, lit("0000000000000")},
      { 84,  86, col("CARTEIRA")},                                      // as delivered (3)
      { 87, 107, blanks()},
      {108, 108, col("TIPO_CARTEIRA")},                                 // as delivered (1)
      {109, 110, col("CODIGO_INSTRUCAO_COBRANCA")},                     // as delivered (2)
      // The title number fills its ten columns, so that a short number keeps the record at 400.
      {111, 120, pad_right(col("NUMERO_TITULO"))},                      // X(10)
      {121, 126, col("DATA_VENCIMENTO")},                               // as delivered (6)
      {127, 139, col("VALOR")},                                         // as delivered (13)
      {140, 142, lit("341")},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, lit("N")},
      {151, 156, col("DATA_EMISSAO")},                                  // as delivered (6)
      {157, 158, lit("81")},
      {159, 160, lit("05")},
      {161, 173, blanks()},
      {174, 179, col("DATA_DESCONTO")},                                 // as delivered (6)
      {180, 192, col("DESCONTO")},                                      // as delivered (13)
      {193, 205, lit("0000000000000")},
      {206, 218, lit("0000000000000")},
      {219, 220, col("TIPO_INSCRICAO")},                                // as delivered (2)
      {221, 234, pad_left_zeros(col("CNPJ"))},                          // 9(14)
      {235, 274, pad_right(col("RAZAO_SOCIAL"))},                       // X(40)
      {275, 314, pad_right(col("ENDERECO"))},                           // X(40)
      {315, 326, pad_right(col("BAIRRO"))},                             // X(12)
      {327, 334, pad_right(col("CEP"))},                                // X(8)
      {335, 349, pad_right(col("CIDADE"))},                             // X(15)
      {350, 351, pad_right(col("UF"))},                                 // X(2)
      {352, 391, blanks()},
      {392, 393, lit("05")},
      {394, 394, blanks()},
      {395, 400, col("SEQUENCIAL_LINHA")},                              // as delivered (6)
  }};
  return r;
}

const Record& older_trailer() {
  static const Record r{"itau older trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, pad_left_zeros(col("TOTAL_LINHAS"))},                  // 9(6)
  }};
  return r;
}

const bool registered = register_records("itau older", {older_header, older_detail, older_trailer});

}  // namespace

void write_arquivo_itau(RemittanceRequest& request, Session&) {
  Generation g(request, "Q_ArquivoItau");
  g.write(older_header());
  for (; !g.rows.eof(); g.rows.next()) g.write(older_detail());
  g.rows.first();
  g.write(older_trailer());
  g.close();
}

}  // namespace cobranca::remessa::itau
