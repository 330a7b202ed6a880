// Banco Industrial do Brasil (604) and Banco Rendimento (633) CNAB 400 remittances: header, one
// detail per row, then where the member and the row call for them the drawer/guarantor address
// record (type 5) and the invoice record (type 4), and the trailer.
//
// The two banks' tables use the two formatting families: Industrial do Brasil only fills
// (nine, ex: a longer value is written whole), Rendimento trims, fills and cuts (N, A).
// Numbering: the Rendimento base form takes the host's SEQUENCIAL_LINHA and TOTAL_LINHAS; every
// other member numbers its records with the running counter (header 1, then one number per
// record in the order written, the trailer last).
#include "remessa/industrial/industrial.h"

#include <string>

#include "common/text.h"
#include "remessa/format.h"
#include "remessa/industrial/notation.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::industrial {

using namespace layout;

namespace {

// Resolves a column name to its id. The rules below keep the result in a function-local static, so
// the name is looked up on the first evaluation and later rows reuse the id.
int id(std::string_view name) { return col(name).column_id(); }

// Decides two things: whether the detail names the guarantor in 352-381 (through guarantor()) and,
// for the members that use it in Member::sends_address, whether a type 5 record follows. A change
// here moves both.
bool sends_guarantor(Context& ctx) {
  static const int imprime = id("IMPRIME_SACADOR_AVALISTA");
  return ctx.integer(imprime) == 1;
}

// Strictly above zero, so a zero or negative rate counts as no fine. The flag in column 90 and the
// code in 104-105 both test this, which keeps them in step: "2" with "01", or "0" with "00".
bool charges_fine(Context& ctx) {
  static const int multa = id("PORCENTAGEM_MULTA");
  return ctx.number(multa) > Decimal(0);
}

// TIPO_CNPJ_REMESSA other than "E": the account sends the agency's registration and the
// correspondent bank's name; "E": the company's.
bool sends_agency(Context& ctx) {
  static const int tipo = id("TIPO_CNPJ_REMESSA");
  // Exact comparison: an empty text or a lower-case "e" also selects the agency.
  return ctx.text(tipo) != "E";
}

// The guarantor's name when the account sends one, else blanks.
Expr guarantor(Expr content) { return when(sends_guarantor, std::move(content), blanks()); }

// Zero-filled to the six columns of 395-400. The headers write their own number as the literal
// "000001", so the first record after the header has to come out as "000002".
Expr counter() { return nine(record_number()); }

// ---- Industrial do Brasil ----

const Record& industrial_header() {
  // Built on the first call and kept for the life of the program. Member holds references and
  // pointers to such tables, so each table function must return a static, not a local copy.
  static const Record r{"industrial do brasil header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, ex(lit("COBRANCA"))},
      { 27,  40, nine(cut(col("CODIGO_EMPRESA_BANCO")))},
      { 41,  46, blanks()},
      { 47,  76, plain(ex(cut(up(col("NOME_EMPRESA")))))},
      { 77,  79, lit("604")},
      { 80,  94, ex(lit("BCO INDUSTRIAL"))},
      { 95, 100, nine(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// The choice between the two names sits innermost, so whichever column is picked gets the same
// upper-casing, cut to 30 columns, fill and accent removal. Version 3 uses this header as well.
const Record& industrial_header_v2() {
  static const Record r = industrial_header().with("industrial do brasil header v2", {
      { 47,  76, plain(ex(cut(up(when(sends_agency, col("NOME_BANCO"), col("NOME_EMPRESA"))))))},
  });
  return r;
}

const Record& industrial_detail() {
  // Since nine and ex never shorten, cut() is what holds a value to its columns. A field without
  // it relies on the host's value fitting: VALOR has 13 columns, and a 14-digit amount would be
  // written whole and push the rest of the line one column to the right.
  static const Record r{"industrial do brasil detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, nine(cut(col("TIPO_INSCRICAO_SACADOR")))},
      {  4,  17, nine(cut(col("INSCRICAO_EMPRESA")))},
      { 18,  31, nine(cut(col("CODIGO_EMPRESA_BANCO")))},
      { 32,  37, blanks()},
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},
      { 63,  70, nine(cut(up(col("NOSSO_NUMERO"))))},
      { 71, 107, blanks()},
      {108, 108, ex(cut(trimmed(col("CARTEIRA_IMPRESSAO"))))},
      {109, 110, nine(cut(col("CODIGO_INSTRUCAO_COBRANCA")))},
      {111, 120, nine(col("NUMERO_TITULO"))},
      {121, 126, nine(col("DATA_VENCIMENTO"))},
      {127, 139, nine(col("VALOR"))},
      {140, 142, lit("604")},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = id("ACEITE_COBRANCA");
                   const std::string_view a = ctx.text(aceite);
                   // Only the first letter counts, in either case, so "Sim" and "s" both give "A".
                   // The empty test must come first, because a[0] on an empty view is undefined
                   // behaviour. The Rendimento detail compares the whole text with "S" instead.
                   out.push_back(!a.empty() && ascii_upper(a[0]) == 'S' ? 'A' : 'N');
                 })},
      {151, 156, nine(col("DATA_EMISSAO"))},
      {157, 158, nine(col("INSTRUCAO_1"))},
      {159, 160, nine(col("INSTRUCAO_2"))},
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
      {352, 381, guarantor(plain(ex(cut(up(col("SACADOR_AVALISTA"))))))},
      {382, 391, blanks()},
      {392, 393, nine(col("DIAS_PROTESTO"))},
      {394, 394, lit("0")},
      {395, 400, counter()},
  }};
  return r;
}

// Versions 2 and 3: the sender's registration chosen by TIPO_CNPJ_REMESSA, block I2 in 63-107
// (bank numbers and fine), the wallet written whole and the title's bank.
const Record& industrial_detail_v2() {
  // The base table splits 63-107 as 63-70 and 71-107, and the new fields do not follow those
  // limits, hence redivided() and not with(). The replacements must fill the block exactly: 63-73,
  // 74-86 and the 87-107 of fine_fields() make 11 + 13 + 21 = 45 columns. Fields listed outside
  // the block keep the limits they have in the base table.
  static const Record r = redivided(industrial_detail(), "industrial do brasil detail v2", 63, 107, joined({
      {  2,   3, when(sends_agency, nine(cut(col("TIPO_INSCRICAO_AGENCIA"))),
                      rule([](Context& ctx, int, std::string& out) {
                        static const int tipo = id("TIPO_INSCRICAO_EMPRESA");
                        // Reached only when the company's registration is sent. The comparison is
                        // on text, so only "02" gives "04"; "01", "2" or an empty value gives
                        // "03". Version 3 drops this mapping and writes the column itself.
                        out.append(ctx.text(tipo) != "02" ? "03" : "04");
                      }))},
      {  4,  17, when(sends_agency, nine(cut(col("INSCRICAO_AGENCIA"))), nine(cut(col("INSCRICAO_EMPRESA"))))},
      // block I2
      wallet_bank_number('6'),
      { 74,  86, nine(cut(up(when([](Context& ctx) {
                                      static const int banco = id("CODIGO_BANCO");
                                      // Compared as a whole number here, while
                                      // rendimento_detail_v2 compares the same column as text.
                                      return ctx.integer(banco) == 237;
                                    },
                                    col("NOSSO_NUMERO"), blanks()))))},
      // 87-107: fine_fields(), below
      {108, 108, ex(col("CARTEIRA_IMPRESSAO"))},
      // The title's bank, zero-filled to its three columns (bank 1 is "001").
      {140, 142, nine(col("CODIGO_BANCO"))},
  }, fine_fields()));
  return r;
}

const Record& industrial_detail_v3() {
  // Built on version 2, which is built on the base detail, so an edit to either reaches this table
  // except in the ranges replaced here. The title number changes from zeros in front to blanks
  // behind: "123" becomes "123" and seven blanks, not "0000000123". The trimmed() calls matter
  // because nine does not trim, and blanks around a value would otherwise count towards its width.
  static const Record r = industrial_detail_v2().with("industrial do brasil detail v3", {
      {  2,   3, when(sends_agency, nine(cut(col("TIPO_INSCRICAO_AGENCIA"))), nine(col("TIPO_INSCRICAO_EMPRESA")))},
      {111, 120, ex(col("NUMERO_TITULO"))},
      {157, 158, nine(trimmed(col("INSTRUCAO_1")))},
      {159, 160, nine(trimmed(col("INSTRUCAO_2")))},
      {161, 173, nine(trimmed(col("VALOR_MORA_DIARIA")))},
      {174, 179, nine(trimmed(col("DATA_DESCONTO")))},
      {180, 192, nine(trimmed(col("VALOR_DESCONTO")))},
  });
  return r;
}

// Drawer/guarantor address record (type 5), Industrial do Brasil and Rendimento version 2.
const Record& guarantor_address() {
  // Takes its data from the row of the detail just written, so it has to be written before the
  // cursor moves on. The postal code is limited to 8 characters by copy(), since nine would let a
  // longer one through; a 7-digit "1001000" becomes "01001000".
  static const Record r{"industrial do brasil and rendimento guarantor address", 400, {
      //from  to  content
      {  1,   1, lit("5")},
      {  2, 121, blanks()},
      {122, 123, nine(cut(col("TIPO_INSCRICAO_EMPRESA")))},
      {124, 137, nine(cut(col("INSCRICAO_EMPRESA")))},
      {138, 177, plain(ex(cut(up(col("LOGRADOURO_SACADOR")))))},
      {178, 189, plain(ex(cut(up(col("BAIRRO_SACADOR")))))},
      {190, 197, nine(plain(copy(col("CEP_SACADOR"), 8)))},
      {198, 212, plain(ex(cut(up(col("CIDADE_SACADOR")))))},
      {213, 214, plain(ex(cut(up(col("ESTADO_SACADOR")))))},
      {215, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

// Version 3 fills the empty key and date blocks of the second and third invoices with zeros.
const Record& invoice_record_v3() {
  // The four ranges match fields of the base record, so with() can swap them one for one. The
  // number columns of those two invoices, 82-96 and 162-176, stay blank.
  static const Record r = invoice_record().with("industrial do brasil invoice record v3", {
      {110, 117, zeros()},
      {118, 161, zeros()},
      {190, 197, zeros()},
      {198, 241, zeros()},
  });
  return r;
}

const Record& counted_trailer() {
  // As the last record written, it carries the number of lines in the file. Two rows that each
  // bring an address and an invoice give 1 + 2 * 3 = 7 records before it, so it is "000008".
  static const Record r{"industrial do brasil and rendimento trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

// ---- Rendimento ----

const Record& rendimento_header() {
  // A and N cut as well as fill, so no separate cut() is needed. In the company name the accents
  // go before A trims, while the detail's names are stripped after A. The order shows with quotes,
  // which become blanks: a leading quote is trimmed away here but leaves a leading blank in the
  // detail.
  static const Record r{"rendimento header", 400, {
      //from  to  content
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, A(lit("COBRANCA"))},
      { 27,  46, A(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 47,  76, A(strip(up(col("NOME_EMPRESA"))))},
      { 77,  94, A(lit("633BCO RENDIMENTO"))},
      { 95, 100, N(col("DATA_REMESSA"))},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

const Record& rendimento_detail() {
  // The wallet "4" and the bank "237" are constants in this form, and the line number comes from
  // the host. Version 2 takes the first two from the row and the last from the running counter.
  static const Record r{"rendimento detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, N(col("TIPO_INSCRICAO_EMPRESA"))},
      {  4,  17, N(col("INSCRICAO_EMPRESA"))},
      { 18,  37, A(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 38,  62, A(up(col("SEU_NUMERO")))},
      { 63,  70, blanks()},
      { 71,  83, N(up(col("NOSSO_NUMERO")))},
      { 84, 107, blanks()},
      {108, 108, lit("4")},
      {109, 110, N(col("CODIGO_INSTRUCAO_COBRANCA"))},
      {111, 120, A(up(col("NUMERO_TITULO")))},
      {121, 126, N(col("DATA_VENCIMENTO"))},
      {127, 139, N(col("VALOR"))},
      {140, 142, lit("237")},
      {143, 147, lit("00000")},
      {148, 149, rule([](Context& ctx, int, std::string& out) {
                   static const int especie = id("ESPECIE_BOLETO");
                   const std::string_view e = ctx.text(especie);
                   // Exact, case-sensitive match: "dm" or an empty value falls to "99".
                   out.append(e == "DM" ? "01" : e == "NP" ? "02" : "99");
                 })},
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = id("ACEITE_COBRANCA");
                   // Only the exact text "S" gives "A"; a lower-case "s" gives "N".
                   out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
                 })},
      {151, 156, N(col("DATA_EMISSAO"))},
      {157, 158, N(col("INSTRUCAO_1"))},
      {159, 160, N(col("INSTRUCAO_2"))},
      {161, 173, N(col("VALOR_MORA_DIARIA"))},
      {174, 179, N(col("DATA_DESCONTO"))},
      {180, 192, N(col("VALOR_DESCONTO"))},
      {193, 205, lit("0000000000000")},
      {206, 218, N(col("VALOR_ABATIMENTO"))},
      {219, 220, N(col("TIPO_INSCRICAO_CLIENTE"))},
      {221, 234, N(col("CPF_CNPJ_CLIENTE"))},
      {235, 264, strip(A(up(col("RAZAO_SOCIAL_CLIENTE"))))},
      {265, 274, blanks()},
      {275, 314, strip(A(up(col("ENDERECO_CLIENTE"))))},
      {315, 326, strip(A(up(col("BAIRRO_CLIENTE"))))},
      {327, 334, N(col("CEP_CLIENTE"))},
      {335, 349, A(col("CIDADE_CLIENTE"))},  // neither upper-cased nor plain
      {350, 351, A(col("UF_CLIENTE"))},
      {352, 381, guarantor(strip(A(up(col("SACADOR_AVALISTA")))))},
      {382, 391, blanks()},
      {392, 393, N(col("DIAS_PROTESTO"))},
      {394, 394, rule([](Context& ctx, int, std::string& out) {
                   static const int moeda = id("MOEDA");
                   // The currency is translated, not copied: the number 9 becomes "1" and any
                   // other becomes "2".
                   out.push_back(ctx.number(moeda) == Decimal(9) ? '1' : '2');
                 })},
      {395, 400, N(col("SEQUENCIAL_LINHA"))},
  }};
  return r;
}

const Record& rendimento_detail_v2() {
  // The new fields of 63-107 must add up to its 45 columns: 11 + 13 + 3 + 1 + 13 + 2 + 2. The rate
  // in 91-103 gets "00" appended before N fills it, so "200" turns into "20000" and then
  // "0000000020000", and an empty rate still gives 13 zeros. N keeps the first 13 characters, so a
  // rate text of more than 11 would lose digits at its end.
  static const Record r = redivided(rendimento_detail(), "rendimento detail v2", 63, 107, {
      {  2,   3, N(col("TIPO_INSCRICAO_SACADOR2"))},
      {  4,  17, N(col("INSCRICAO_EMPRESA_SACADOR"))},
      { 63,  73, lit("00000000000")},
      { 74,  86, N(up(when([](Context& ctx) {
                              static const int banco = id("CODIGO_BANCO");
                              // Bank 237 takes its number from NOSSO_NUMERO_BRADESCO, every other
                              // value from NOSSO_NUMERO. Both pass through the same upper-casing
                              // and N, which holds them to 13 columns.
                              return ctx.text(banco) != "237";
                            },
                            col("NOSSO_NUMERO"), col("NOSSO_NUMERO_BRADESCO"))))},
      { 87,  89, blanks()},
      { 90,  90, when(charges_fine, lit("2"), lit("0"))},
      { 91, 103, N(concat({col("PORCENTAGEM_MULTA_CHAR"), lit("00")}))},
      {104, 105, when(charges_fine, lit("01"), lit("00"))},
      {106, 107, blanks()},
      {108, 108, N(col("CARTEIRA_IMPRESSAO"))},
      {140, 142, N(col("CODIGO_BANCO"))},
      {395, 400, N(record_number())},
  });
  return r;
}

const Record& rendimento_trailer() {
  // TOTAL_LINHAS is a column of the rows, so a row must be current when this is written;
  // generate() goes back to the first one for that.
  static const Record r{"rendimento trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, N(col("TOTAL_LINHAS"))},
  }};
  return r;
}

const Record& rendimento_trailer_v2() {
  // Must use the same numbering as rendimento_detail_v2 and the type 5 and type 4 records, which
  // all take the running counter. Mixing in the host's total would break the single series.
  static const Record r = rendimento_trailer().with("rendimento trailer v2", {
      {395, 400, N(record_number())},
  });
  return r;
}

}  // namespace

// ---- shared with Fibra ----

const Record& invoice_record() {
  // Carries one invoice per row: only the first of the three blocks is filled from columns. The
  // access key has 44 columns, 38-81, and no cut(), so it relies on the host sending no more than
  // that.
  static const Record r{"invoice record (type 4)", 400, {
      //from  to  content
      {  1,   1, lit("4")},
      {  2,  16, ex(cut(col("NOTA_SAIDA")))},
      { 17,  29, nine(col("VALOR_TOTAL_NOTA_FORMATADO"))},
      { 30,  37, ex(cut(col("DATA_EMISSAO_NOTA")))},
      { 38,  81, ex(col("CHAVE_ACESSO_NFE"))},
      { 82,  96, blanks()},   // second invoice: number,
      { 97, 109, lit("0000000000000")},  // amount,
      {110, 117, blanks()},   // date,
      {118, 161, blanks()},   // key
      {162, 176, blanks()},   // third invoice: number,
      {177, 189, lit("0000000000000")},  // amount,
      {190, 197, blanks()},   // date,
      {198, 241, blanks()},   // key
      {242, 394, blanks()},
      {395, 400, counter()},
  }};
  return r;
}

bool has_invoice(Context& ctx) {
  static const int nota = id("NOTA_SAIDA");
  // Tests for null, not for empty text: a number that is present but empty still produces a
  // record.
  return !ctx.is_null(nota);
}

bool wallet_is(Context& ctx, char wallet) {
  static const int carteira = id("CARTEIRA_IMPRESSAO");
  const std::string_view c = ctx.text(carteira);
  // The text is not trimmed, so it must be exactly one character: for wallet '4', "4" matches but
  // "04" and "4 " do not. An empty column matches only the wallet ' '. The size is checked before
  // c[0] is read.
  return c.empty() ? wallet == ' ' : (c.size() == 1 && c[0] == wallet);
}

FieldDef wallet_bank_number(char wallet) {
  // The lambda captures the wallet by value because the field is stored in a table that outlives
  // this call. With the wallet matching, "12345" is written as "00000012345"; with any other
  // wallet the eleven columns are zeros.
  return {63, 73, nine(cut(up(when([wallet](Context& ctx) { return wallet_is(ctx, wallet); },
                                   col("NOSSO_NUMERO"), lit("00000000000")))))};
}

std::vector<FieldDef> fine_fields() {
  // Covers 87-107 without a gap, 21 columns, for callers that divide the block anew. The flags
  // test PORCENTAGEM_MULTA while the amount comes from PORCENTAGEM_MULTA_4C, so the host must keep
  // the two columns in agreement. A rate of 2 percent arrives as "0000000020000".
  return {
      { 87,  89, blanks()},
      { 90,  90, when(charges_fine, lit("2"), lit("0"))},
      // The rate arrives as 13 digits with four decimals; a null rate (no fine) is written as
      // zeros so that the record keeps its width.
      { 91, 103, nine(col("PORCENTAGEM_MULTA_4C"))},
      {104, 105, when(charges_fine, lit("01"), lit("00"))},
      {106, 107, blanks()},
  };
}

namespace {

// The initialiser runs for its side effect, the registration; the bool only gives the call a place
// to happen. The list names every table function above, derived versions included, so a new one
// belongs here too.
const bool registered = register_records(
    "industrial do brasil and rendimento",
    {industrial_header, industrial_header_v2, industrial_detail, industrial_detail_v2,
     industrial_detail_v3, guarantor_address, invoice_record, invoice_record_v3,
     counted_trailer, rendimento_header, rendimento_detail, rendimento_detail_v2,
     rendimento_trailer, rendimento_trailer_v2});

// What sets one bank form apart from another in generate(). Required tables are references and the
// optional parts are pointers, where null leaves that record out for every row.
struct Member {
  std::string_view bank;  // as the refusal messages name it
  const Record& header;
  const Record& detail;
  bool (*sends_address)(Context&);  // null: no type-5 record
  const Record* invoice;            // null: no invoice record
  const Record& trailer;
};

// Checks the layout first, then writes the header, each row's records and the trailer. Every path
// ends in close(), and both refusals return before any record is written. With no rows the loop is
// skipped and only header and trailer are written.
void generate(RemittanceRequest& request, const Member& m) {
  Generation g(request);
  switch (g.layout_index()) {
    case kLayoutCnab240Febraban:
      // The name is turned into a std::string because a literal and a string_view cannot be joined
      // with +.
      g.refuse("Layout \"CNAB240\" não disponível para o " + std::string(m.bank) + ".");
      return g.close();
    case kLayoutCnab400:
      break;
    default:
      g.refuse("Layout não disponível para o " + std::string(m.bank) + ".");
      return g.close();
  }
  g.write(m.header);
  for (; !g.rows.eof(); g.rows.next()) {
    // The order of these three writes is the order in the file and also sets the running numbers.
    // All of them read the same row, so next() may only come after the last one.
    g.write(m.detail);
    // The null test must stay on the left: && then skips the call for members without an address
    // record.
    if (m.sends_address && m.sends_address(g.ctx)) g.write(guarantor_address());
    if (m.invoice && has_invoice(g.ctx)) g.write(*m.invoice);
  }
  // The loop leaves the cursor past the last row, and a trailer may read a column, as
  // rendimento_trailer does.
  g.rows.first();
  g.write(m.trailer);
  g.close();
}

constexpr std::string_view kIndustrial = "Banco Industrial do Brasil";
constexpr std::string_view kRendimento = "Banco Rendimento";

// Versions 2 and 3 send no address for wallet "4".
bool sends_address_outside_wallet_4(Context& ctx) { return sends_guarantor(ctx) && !wallet_is(ctx, '4'); }

}  // namespace

// The address record depends on the guarantor flag alone, whatever the wallet, and no invoice
// record is written.
void write_industrial_brasil(RemittanceRequest& request, Session&) {
  generate(request, {kIndustrial, industrial_header(), industrial_detail(), sends_guarantor, nullptr,
                     counted_trailer()});
}

// For wallet "4" the address record is left out, yet the detail still names the guarantor in
// 352-381, because guarantor() looks only at the flag.
void write_industrial_brasil_v2(RemittanceRequest& request, Session&) {
  generate(request, {kIndustrial, industrial_header_v2(), industrial_detail_v2(), sends_address_outside_wallet_4,
                     &invoice_record(), counted_trailer()});
}

// Differs from version 2 in the detail and the invoice record; header, address rule and trailer
// are shared, so a change to those affects both.
void write_industrial_brasil_v3(RemittanceRequest& request, Session&) {
  generate(request, {kIndustrial, industrial_header_v2(), industrial_detail_v3(), sends_address_outside_wallet_4,
                     &invoice_record_v3(), counted_trailer()});
}

// Writes exactly one record per row, numbered by the host. Adding an optional record here would
// mix the running counter into that numbering.
void write_rendimento(RemittanceRequest& request, Session&) {
  generate(request, {kRendimento, rendimento_header(), rendimento_detail(), nullptr, nullptr, rendimento_trailer()});
}

// Keeps the base header but numbers all later records with the running counter. Unlike the later
// Industrial do Brasil versions, it sends the address for wallet "4" too.
void write_rendimento_v2(RemittanceRequest& request, Session&) {
  generate(request, {kRendimento, rendimento_header(), rendimento_detail_v2(), sends_guarantor, &invoice_record(),
                     rendimento_trailer_v2()});
}

}  // namespace cobranca::remessa::industrial
