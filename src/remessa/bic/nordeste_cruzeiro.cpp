// Banco do Nordeste and Banco Cruzeiro do Sul CNAB 400 remittances: header, one detail per title
// and trailer, numbered by the host (SEQUENCIAL_LINHA, TOTAL_LINHAS). Notation in notation.h.
#include <string>

#include "remessa/bic/bic.h"
#include "remessa/bic/notation.h"
#include "remessa/format.h"
#include "remessa/layout/accept.h"
#include "remessa/layout/generation.h"
#include "remessa/layout/masked_number.h"

namespace cobranca::remessa::bic {

using namespace layout;

namespace {

// Only the exact text "S" gives 'A'; anything else gives the letter passed in, which is 'B' in the
// Nordeste detail and 'N' in the Cruzeiro do Sul one.
Expr accepted(char otherwise) {
  // The letter is captured by value because the expression ends up in a static record and outlives
  // this call.
  return rule([otherwise](Context& ctx, int, std::string& out) {
    // The column is looked up once, on the first use, and the same id serves every later row.
    static const int aceite = column_id("ACEITE_COBRANCA");
    out.push_back(ctx.text(aceite) == "S" ? 'A' : otherwise);
  });
}

// The content when the account prints the drawer/guarantor, else blanks.
Expr guarantor(Expr content) {
  // The test runs against the context it is handed, so the choice follows the current row. Both
  // branches fill the same columns, whatever width the caller's record gives the field.
  return when(
      [](Context& ctx) {
        static const int imprime = column_id("IMPRIME_SACADOR_AVALISTA");
        return ctx.integer(imprime) == 1;
      },
      std::move(content), blanks());
}

// An amount read as a number (the boleto component's plain numbers with two decimals) and
// written in cents through the field's mask.
Expr cents_of(std::string_view column) {
  // An amount of 12.34 becomes 1234, which the mask of a 13-column field writes as 0000000001234.
  // The column id is resolved while the record is being built, so the lambda keeps an int and does
  // not depend on the lifetime of the name.
  return masked_whole([c = column_id(column)](Context& ctx) { return ctx.number(c) * Decimal(100); });
}

// Shared by both banks, so a change here alters both files. The total comes from a column of the
// current row, not from a count of the records written, and the dataset must therefore stand on a
// row when this is written; generate sees to that.
const Record& host_numbered_trailer() {
  static const Record r{"nordeste and cruzeiro do sul trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, nine(col("TOTAL_LINHAS"))},                               // 9(6)
  }};
  return r;
}

// ---- Banco do Nordeste ----

const Record& nordeste_header() {
  // The identification is limited to 14 characters although its field has 20 columns, which
  // matches the 14 columns the detail gives the same value. The sequence number is a literal here,
  // while the detail and trailer numbers come from the host, so the host's numbering has to leave
  // 000001 to the header.
  static const Record r{"nordeste header", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  46, ex(copy(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 14))},     // X(20), first 14
      { 47,  76, name_field("NOME_EMPRESA")},                              // X(30), cut, upper, plain
      { 77,  94, ex(lit("004B.DO NORDESTE"))},                             // X(18)
      { 95, 100, nine(col("DATA_REMESSA"))},                               // 9(6)
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The fine rate's whole part, its text cut to two characters.
Expr nordeste_fine() {
  return rule([](Context& ctx, int w, std::string& out) {
    static const int multa = column_id("PORCENTAGEM_MULTA");
    // The fraction is dropped, not rounded: a rate of 2.75 gives "2", and the padding below makes
    // it "02".
    const std::string whole = std::to_string(ctx.number(multa).truncated());
    append_pad_left_zeros(out, whole.substr(0, 2), w);
  });
}

const Record& nordeste_detail() {
  // Columns are counted from 1 with both ends included, and each entry starts right after the
  // previous one ends, up to 400. Widening a field means moving its neighbours too. The amounts go
  // out as the host's column text, without the scaling to cents that cents_of does for the other
  // bank.
  static const Record r{"nordeste detail", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("1")},
      {  2,  17, blanks()},
      { 18,  31, ex(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},          // X(14), cut
      { 32,  33, nordeste_fine()},                                         // 9(2)
      { 34,  37, blanks()},
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},                          // X(25), cut, upper
      { 63,  70, nine(cut(col("NOSSO_NUMERO")))},                          // 9(8), cut
      { 71,  80, lit("0000000000")},
      { 81,  86, lit("000000")},
      { 87,  99, lit("0000000000000")},
      {100, 107, blanks()},
      {108, 108, nine(cut(col("CARTEIRA_REMESSA")))},                      // 9(1), cut
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},                  // 9(2)
      {111, 120, ex(cut(col("NUMERO_TITULO")))},                           // X(10), cut
      {121, 126, nine(col("DATA_VENCIMENTO"))},                            // 9(6)
      {127, 139, nine(col("VALOR"))},                                      // 9(13)
      {140, 142, lit("000")},
      {143, 146, lit("0000")},
      {147, 147, blanks()},
      {148, 149, nine(cut(col("ESPECIE_BOLETO")))},                        // 9(2), cut
      {150, 150, accepted('B')},
      {151, 156, nine(col("DATA_EMISSAO"))},                               // 9(6)
      {157, 158, nine(cut(col("INSTRUCAO_1")))},                           // 9(2), cut
      {159, 160, nine(cut(col("INSTRUCAO_2")))},                           // 9(2), cut
      {161, 173, nine(col("VALOR_MORA_DIARIA"))},                          // 9(13)
      {174, 179, nine(col("DATA_DESCONTO"))},                              // 9(6)
      {180, 192, nine(col("VALOR_DESCONTO"))},                             // 9(13)
      {193, 205, lit("0000000000000")},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},                           // 9(13)
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},                     // 9(2)
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},                           // 9(14)
      {235, 274, name_field("RAZAO_SOCIAL_CLIENTE")},                      // X(40), cut, upper, plain
      {275, 314, name_field("ENDERECO_CLIENTE")},                          // X(40), cut, upper, plain
      {315, 326, name_field("BAIRRO_CLIENTE")},                            // X(12), cut, upper, plain
      {327, 334, nine(col("CEP_CLIENTE"))},                                // 9(8)
      {335, 349, name_field("CIDADE_CLIENTE")},                            // X(15), cut, upper, plain
      {350, 351, name_field("UF_CLIENTE")},                                // X(2), cut, upper, plain
      {352, 391, guarantor(name_field("SACADOR_AVALISTA"))},               // X(40), cut, upper, plain
      {392, 393, nine(col("DIAS_PROTESTO"))},                              // 9(2)
      {394, 394, nine(col("MOEDA"))},                                      // 9(1)
      {395, 400, nine(col("SEQUENCIAL_LINHA"))},                           // 9(6)
  }};
  return r;
}

// ---- Cruzeiro do Sul ----

const Record& cruzeiro_header() {
  // CODIGO_EMPRESA_BANCO is written again in columns 18-29 of each detail, with the same 12-digit
  // format, so the two places should change together.
  static const Record r{"cruzeiro do sul header", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("0")},
      {  2,  26, blanks()},
      { 27,  38, nine(col("CODIGO_EMPRESA_BANCO"))},                       // 9(12)
      { 39,  46, blanks()},
      { 47,  76, name_field("NOME_EMPRESA")},                              // X(30), cut, upper, plain
      { 77,  94, blanks()},
      { 95, 100, nine(col("DATA_REMESSA"))},                               // 9(6)
      {101, 108, blanks()},
      {109, 120, nine(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},        // 9(12), cut
      {121, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& cruzeiro_detail() {
  // Not a variant of the Nordeste detail: several fields differ in position, width or source
  // column, so a change to one table does not carry over to the other. The interest, discount and
  // abatement amounts pass through cents_of, while VALOR is written from its column directly.
  // DATA_VENCIMENTO appears twice, in 121-126 and in 386-391, and both must stay in step.
  static const Record r{"cruzeiro do sul detail", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("1")},
      {  2,   3, blanks()},
      {  4,  17, ex(col("INSCRICAO_EMPRESA"))},                            // X(14)
      { 18,  29, nine(col("CODIGO_EMPRESA_BANCO"))},                       // 9(12)
      { 30,  37, blanks()},
      { 38,  62, A(up(col("SEU_NUMERO")))},                                // A(25), upper
      { 63,  74, nine(col("NOSSO_NUMERO"))},                               // 9(12)
      { 75,  82, blanks()},
      { 83,  85, lit("237")},
      { 86, 106, blanks()},
      {107, 108, nine(cut(col("CARTEIRA_IMPRESSAO")))},                    // 9(2), cut
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},                  // 9(2)
      {111, 120, ex(cut(col("SEQUENCIAL_TITULO_RECEBER")))},               // X(10), cut
      {121, 126, nine(col("DATA_VENCIMENTO"))},                            // 9(6)
      {127, 139, N(col("VALOR"))},                                         // N(13)
      {140, 147, blanks()},
      {148, 149, nine(cut(col("ESPECIE_BOLETO")))},                        // 9(2), cut
      {150, 150, accepted('N')},
      {151, 156, nine(col("DATA_EMISSAO"))},                               // 9(6)
      {157, 158, nine(cut(col("INSTRUCAO_1")))},                           // 9(2), cut
      {159, 160, nine(cut(col("INSTRUCAO_2")))},                           // 9(2), cut
      {161, 173, cents_of("VALOR_MORA_DIARIA")},                           // "0000000000000"
      {174, 179, nine(col("DATA_DESCONTO"))},                              // 9(6)
      {180, 192, cents_of("VALOR_DESCONTO")},                              // "0000000000000"
      {193, 205, blanks()},
      {206, 218, cents_of("VALOR_ABATIMENTO")},                            // "0000000000000"
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},                     // 9(2)
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},                           // 9(14)
      {235, 264, name_field("RAZAO_SOCIAL_CLIENTE")},                      // X(30), cut, upper, plain
      {265, 274, blanks()},
      {275, 314, name_field("ENDERECO_CLIENTE")},                          // X(40), cut, upper, plain
      {315, 326, name_field("BAIRRO_CLIENTE")},                            // X(12), cut, upper, plain
      {327, 334, nine(col("CEP_CLIENTE"))},                                // 9(8)
      {335, 349, name_field("CIDADE_CLIENTE")},                            // X(15), cut, upper, plain
      {350, 351, name_field("UF_CLIENTE")},                                // X(2), cut, upper, plain
      {352, 381, guarantor(name_field("SACADOR_AVALISTA"))},               // X(30), cut, upper, plain
      {382, 385, blanks()},
      {386, 391, nine(col("DATA_VENCIMENTO"))},                            // 9(6)
      {392, 393, nine(col("DIAS_PROTESTO"))},                              // 9(2)
      {394, 394, blanks()},
      {395, 400, nine(col("SEQUENCIAL_LINHA"))},                           // 9(6)
  }};
  return r;
}

// Kept for the side effect of its initializer, which runs during static initialization; nothing
// else here reads the flag. The list names the record functions themselves, and a record added
// above is registered only if its function is added here as well.
const bool registered = register_records(
    "nordeste, cruzeiro do sul",
    {host_numbered_trailer, nordeste_header, nordeste_detail, cruzeiro_header, cruzeiro_detail});

// Common path of both banks, which differ only in the two records passed in. It does not rewind
// before the loop, so the rows must already stand on the first title on entry. With no titles the
// loop body is skipped, and only the header and trailer are written.
void generate(Generation& g, const Record& header, const Record& detail) {
  // Written before the loop moves the cursor, because its company fields and date are read from
  // the first title's row.
  g.write(header);
  // One detail per row: three titles give five records in all, counting the header and trailer.
  for (; !g.rows.eof(); g.rows.next()) g.write(detail);
  // The loop leaves the cursor past the last row, where there is no title to read; going back to
  // the first gives the trailer a row for TOTAL_LINHAS.
  g.rows.first();
  g.write(host_numbered_trailer());
  g.close();
}

}  // namespace

// A refused layout returns before generate, so no header, detail or trailer is written. The
// optional CNAB 444 argument of accept_layout is left at its default, unlike in the Bocom BBM
// routine.
void write_banconordeste(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco do Nordeste.",
                     "Layout não disponível para o Banco do Nordeste."))
    return;
  generate(g, nordeste_header(), nordeste_detail());
}

// Follows the same steps as the Nordeste routine, with its own messages and records. The session
// parameter is unnamed because the data comes from the request alone.
void write_cruzeirodosul(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco Cruzeiro do Sul.",
                     "Layout não disponível para o Banco Cruzeiro do Sul."))
    return;
  // Both records are static and passed by reference, so repeated runs reuse the tables built the
  // first time.
  generate(g, cruzeiro_header(), cruzeiro_detail());
}

}  // namespace cobranca::remessa::bic
