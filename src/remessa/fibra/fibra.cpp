// Banco Fibra (224) CNAB 400 remittances: header, one detail per row and trailer; versions 4
// and 5 also carry the fine and write the invoice record (type 4, the record of Industrial do
// Brasil) after the detail of a row with an invoice.
//
// Every field only fills (nine, ex): a longer value is written whole. Numbering: the base form
// and version 3 take the host's SEQUENCIAL_LINHA and TOTAL_LINHAS; versions 4 and 5 number
// their records with the running counter (header 1, detail, invoice, ..., trailer).
#include "remessa/fibra/fibra.h"

#include <string>

#include "remessa/format.h"
#include "remessa/industrial/industrial.h"
#include "remessa/industrial/notation.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::fibra {

using namespace layout;
using industrial::ex;
using industrial::fine_fields;
using industrial::joined;
using industrial::nine;
using industrial::plain;
using industrial::redivided;
using industrial::wallet_bank_number;

namespace {

// Gives the number of a column, kept in statics by the conditions below so that the name is looked
// up once.
int id(std::string_view name) { return col(name).column_id(); }

// Shared by the details and the trailer of versions 4 and 5, so that all of them draw on the same
// running count.
Expr counter() { return nine(record_number()); }

const Record& header() {
  // Where a text could be too long it is cut before ex, because ex only fills. The bank text in
  // 77-94 has exactly 18 characters and leaves nothing to fill. The fixed "000001" suits both ways
  // of numbering, as the header is record 1 in each.
  static const Record r{"fibra header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, ex(lit("COBRANCA"))},
      { 27,  38, nine(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 39,  46, blanks()},
      { 47,  76, plain(ex(cut(up(col("NOME_EMPRESA")))))},
      { 77,  94, ex(lit("224BANCO FIBRA S/A"))},
      { 95, 100, nine(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& header_v5() {
  // One field of 20 columns replaces the zero-filled code in 27-38 and the blanks in 39-46, so the
  // code now starts at the left with blanks after it.
  static const Record r = header().with("fibra header v5", {
      { 27,  46, ex(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
  });
  return r;
}

const Record& detail() {
  // Base of all the other details: a change here reaches versions 3, 4 and 5 wherever they do not
  // replace the field. Fields without cut, such as amounts, dates and registrations, depend on the
  // dataset to deliver texts that fit.
  static const Record r{"fibra detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, nine(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, ex(col("INSCRICAO_EMPRESA"))},
      { 18,  29, nine(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 30,  37, blanks()},
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},
      { 63,  74, nine(cut(up(col("NOSSO_NUMERO"))))},
      { 75,  83, zeros()},
      { 84, 107, blanks()},
      {108, 108, ex(col("CARTEIRA_IMPRESSAO"))},
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, ex(cut(up(col("NUMERO_TITULO"))))},
      {121, 126, nine(col("DATA_VENCIMENTO"))},
      {127, 139, nine(col("VALOR"))},
      {140, 142, lit("224")},
      {143, 147, lit("00000")},
      {148, 149, ex(col("ESPECIE_BOLETO"))},
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   // Exactly "S" gives 'A'; everything else, a lower-case "s" included, gives 'N'.
                   // One character is written, which is the width of the field.
                   static const int aceite = id("ACEITE_COBRANCA");
                   out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
                 })},
      {151, 156, nine(col("DATA_EMISSAO"))},
      {157, 158, nine(cut(col("INSTRUCAO_1")))},
      {159, 160, nine(cut(col("INSTRUCAO_2")))},
      {161, 173, nine(col("VALOR_MORA_DIARIA"))},
      {174, 179, nine(col("DATA_DESCONTO"))},
      {180, 192, nine(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},
      {235, 264, plain(ex(cut(up(col("RAZAO_SOCIAL_CLIENTE")))))},
      {265, 274, blanks()},
      {275, 314, plain(ex(cut(up(col("ENDERECO_CLIENTE")))))},
      {315, 326, plain(ex(cut(up(col("BAIRRO_CLIENTE")))))},
      {327, 334, nine(col("CEP_CLIENTE"))},
      {335, 349, plain(ex(cut(up(col("CIDADE_CLIENTE")))))},
      {350, 351, plain(ex(cut(up(col("UF_CLIENTE")))))},
      {352, 381, when([](Context& ctx) {
                        // The guarantor's name is printed for the value 1 alone; any other value
                        // leaves the 30 columns blank.
                        static const int imprime = id("IMPRIME_SACADOR_AVALISTA");
                        return ctx.integer(imprime) == 1;
                      },
                      plain(ex(cut(up(col("SACADOR_AVALISTA"))))), blanks())},
      {382, 391, blanks()},
      {392, 393, nine(col("DIAS_PROTESTO"))},
      {394, 394, lit("0")},
      {395, 400, nine(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

const Record& detail_v3() {
  // The new border between 70 and 71 runs through the base field 63-74, so the whole block 63-107
  // is divided again: 8, 13 and 24 columns make up its 45. The bank in 140-142 comes from the
  // title instead of the fixed "224".
  static const Record r = redivided(detail(), "fibra detail v3", 63, 107, {
      { 63,  70, lit("00000000")},
      { 71,  83, nine(cut(up(col("NOSSO_NUMERO"))))},
      { 84, 107, blanks()},
      {140, 142, nine(cut(up(col("CODIGO_BANCO"))))},
  });
  return r;
}

// Block F4 in 63-107, the title's bank and the running number.
const Record& detail_v4() {
  // The pieces of the block must cover 63-107 without a gap: 63-73, 74-86 and the fine fields in
  // 87-107 are 11, 13 and 21 columns, 45 in all. The running counter replaces SEQUENCIAL_LINHA so
  // that invoice records written between details are counted too.
  static const Record r = redivided(detail(), "fibra detail v4", 63, 107, joined({
      wallet_bank_number('6'),
      { 74,  86, nine(cut(up(col("NOSSO_NUMERO"))))},
      // 87-107: fine_fields()
      {140, 142, nine(cut(up(col("CODIGO_BANCO"))))},
      {395, 400, counter()},
  }, fine_fields()));
  return r;
}

// Block F5: the bank number of 63-73 for wallet "D", none in 74-86 for Fibra's own titles;
// the sender (guarantor or company) in 2-17 and the company code as X(20) in 18-37.
const Record& detail_v5() {
  // Starts from version 4 and so keeps its fine fields, title bank and running number. The company
  // code in 18-37 takes over two base fields, 18-29 and the blanks in 30-37.
  static const Record r = detail_v4().with("fibra detail v5", {
      {  2,   3, nine(col("TIPO_INSCRICAO_SACADOR2"))},
      {  4,  17, ex(col("INSCRICAO_EMPRESA_SACADOR"))},
      { 18,  37, ex(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      wallet_bank_number('D'),
      { 74,  86, nine(cut(up(when([](Context& ctx) {
                                      // For bank 224 the 13 columns are zeros; for any other bank
                                      // they hold NOSSO_NUMERO, cut and zero-filled, so "12345"
                                      // becomes "0000000012345".
                                      static const int banco = id("CODIGO_BANCO");
                                      return ctx.number(banco) != Decimal(224);
                                    },
                                    col("NOSSO_NUMERO"), zeros()))))},
  });
  return r;
}

const Record& trailer() {
  // Reads its total from the dataset, so it needs a current row when written.
  static const Record r{"fibra trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, nine(col("TOTAL_LINHAS"))},
  }};
  return r;
}

const Record& counted_trailer() {
  // Prints its own running number, which is the count of all records. Two rows, the first with an
  // invoice, give header 1, detail 2, invoice 3, detail 4 and trailer "000005".
  static const Record r = trailer().with("fibra trailer v4", {
      {395, 400, counter()},
  });
  return r;
}

// Kept for the call in its initialiser; a new record function must be added to this list to be
// registered.
const bool registered = register_records(
    "fibra", {header, header_v5, detail, detail_v3, detail_v4, detail_v5, trailer,
              counted_trailer});

void generate(RemittanceRequest& request, const Record& head, const Record& det, bool invoices,
              const Record& trail) {
  // The arguments have to match: with invoices set, the detail and the trailer must be the counted
  // ones, because the host's numbers are not adjusted here for the extra records.
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      // A refused layout is closed without any record being written.
      g.refuse("Layout \"CNAB240\" não disponível para o Banco Fibra.");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o Banco Fibra.");
      return g.close();
  }
  g.write(head);
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(det);
    // Written before the cursor advances, so the invoice record reads the same row as the detail
    // in front of it.
    if (invoices && industrial::has_invoice(g.ctx)) g.write(industrial::invoice_record());
  }
  // The base trailer reads TOTAL_LINHAS, which needs a row again after the loop has run past the
  // last one.
  g.rows.first();
  g.write(trail);
  g.close();
}

}  // namespace

void write_fibra(RemittanceRequest& request, Session&) { generate(request, header(), detail(), false, trailer()); }

void write_fibra_v3(RemittanceRequest& request, Session&) {
  // Only the detail differs from the base form; the host's numbering stays valid because no
  // invoice records are written.
  generate(request, header(), detail_v3(), false, trailer());
}

void write_fibra_v4(RemittanceRequest& request, Session&) {
  // Keeps the base header, and pairs the invoice flag with the counted detail and trailer.
  generate(request, header(), detail_v4(), true, counted_trailer());
}

void write_fibra_v5(RemittanceRequest& request, Session&) {
  // The header changes together with the detail, so that both carry the company code as a
  // 20-column text.
  generate(request, header_v5(), detail_v5(), true, counted_trailer());
}

}  // namespace cobranca::remessa::fibra
