// Votorantim, UBS Pactual and Rural CNAB 400 remittances: header, one detail per title and
// trailer, numbered by the host (SEQUENCIAL_LINHA, TOTAL_LINHAS). Notation in notation.h.
#include "remessa/votorantim/votorantim.h"

#include <string>

#include "remessa/format.h"
#include "remessa/layout/accept.h"
#include "remessa/layout/generation.h"
#include "remessa/layout/masked_number.h"
#include "remessa/votorantim/family.h"
#include "remessa/votorantim/notation.h"

namespace cobranca::remessa::votorantim {

using namespace layout;

namespace {

// "A" when the title is sent as accepted ("S" exactly), else `otherwise`.
Expr accepted(char otherwise) {
  // Compares the whole text, so a lower-case "s" or a longer "Sim" gives the other letter, unlike
  // accepted_first_letter in the Banestes code. UBS passes N as that letter, Rural B.
  return rule([otherwise](Context& ctx, int, std::string& out) {
    static const int aceite = column_id("ACEITE_COBRANCA");
    out.push_back(ctx.text(aceite) == "S" ? 'A' : otherwise);
  });
}

// The total is a column of the rows, so a row has to be current when this record is written;
// generate() sees to that.
const Record& host_numbered_trailer() {
  static const Record r{"votorantim, ubs pactual and rural trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, Z(col("TOTAL_LINHAS"), 6)},
  }};
  return r;
}

// ---- Votorantim ----

const Record& votorantim_header() {
  // The literal for 77 to 99 joins bank code and name in 23 characters, with no padding to correct
  // a change in its length. The date therefore starts at 100, not at 95 as in the UBS header.
  static const Record r{"votorantim header", 400, {
      //from  to  content
      {  1,   2, lit("01")},
      {  3,  26, lit("REMESSA01COBRANCA       ")},
      { 27,  46, blanks()},
      { 47,  76, NF("NOME_EMPRESA", 30)},
      { 77,  99, lit("655BANCO VOTORANTIM S/A")},
      {100, 105, Z(col("DATA_REMESSA"), 6)},
      {106, 389, blanks()},
      {390, 394, lit("CL001")},
      {395, 400, lit("000001")},
  }};
  return r;
}

// Its positions are its own: the due date stands at 88 and again at 369, and the amount at 94,
// where the UBS and Rural details have them at 121 and 127. Position 117 takes the first character
// of ACEITE_COBRANCA, upper-cased, and not a translated A or N. INSCRICAO_EMPRESA is filled with
// blanks on the right, not with zeros.
const Record& votorantim_detail() {
  static const Record r{"votorantim detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, Z(col("TIPO_INSCRICAO_EMPRESA"), 2)},
      {  4,  17, R(col("INSCRICAO_EMPRESA"), 14)},
      { 18,  29, blanks()},
      { 30,  37, R(col("CODIGO_EMPRESA_BANCO"), 8)},
      { 38,  62, R(up(C(col("SEU_NUMERO"), 25)), 25)},
      { 63,  72, Z(up(C(col("NOSSO_NUMERO"), 10)), 10)},
      { 73,  75, Z(col("CARTEIRA_IMPRESSAO"), 3)},
      { 76,  77, Z(col("CODIGO_INSTRUCAO_COBRANCA"), 2)},
      { 78,  87, R(C(col("NUMERO_TITULO"), 10), 10)},
      { 88,  93, Z(col("DATA_VENCIMENTO"), 6)},
      { 94, 106, Z(col("VALOR"), 13)},
      {107, 116, lit("6550000101")},
      {117, 117, R(up(C(col("ACEITE_COBRANCA"), 1)), 1)},
      {118, 123, Z(col("DATA_EMISSAO"), 6)},
      {124, 125, lit("05")},
      {126, 127, rule([](Context& ctx, int, std::string& out) {
                   // Zero or negative days give 05, one day or more 81. The number of days itself
                   // goes out separately in 375 to 376.
                   static const int dias = column_id("DIAS_PROTESTO");
                   out.append(ctx.integer(dias) < 1 ? "05" : "81");
                 })},
      {128, 137, blanks()},
      {138, 150, Z(col("VALOR_MORA_DIARIA"), 13)},
      {151, 156, Z(col("DATA_DESCONTO"), 6)},
      {157, 169, Z(col("VALOR_DESCONTO"), 13)},
      {170, 182, lit("0000000000000")},
      {183, 195, Z(col("VALOR_ABATIMENTO"), 13)},
      {196, 197, Z(col("TIPO_INSCRICAO_CLIENTE"), 2)},
      {198, 211, Z(col("CPF_CNPJ_CLIENTE"), 14)},
      {212, 251, NF("RAZAO_SOCIAL_CLIENTE", 40)},
      {252, 291, NF("ENDERECO_CLIENTE", 40)},
      {292, 303, NF("BAIRRO_CLIENTE", 12)},
      {304, 311, Z(col("CEP_CLIENTE"), 8)},
      {312, 326, NF("CIDADE_CLIENTE", 15)},
      {327, 328, NF("UF_CLIENTE", 2)},
      {329, 368, blanks()},
      {369, 374, Z(col("DATA_VENCIMENTO"), 6)},
      {375, 376, Z(col("DIAS_PROTESTO"), 2)},
      {377, 377, Z(col("MOEDA"), 1)},
      {378, 394, blanks()},
      {395, 400, Z(col("SEQUENCIAL_LINHA"), 6)},
  }};
  return r;
}

// ---- UBS Pactual ----

const Record& ubs_header() {
  // The two padded names are shorter than their fields: "CAUCAO RECEBIV" has 14 characters and
  // gets one blank, "BANCO ITAU SA" has 13 and gets two.
  static const Record r{"ubs pactual header", 400, {
      //from  to  content
      {  1,   2, lit("01")},
      {  3,   9, R(lit("REMESSA"), 7)},
      { 10,  11, lit("18")},
      { 12,  26, R(lit("CAUCAO RECEBIV"), 15)},
      { 27,  38, Z(C(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 12), 12)},
      { 39,  46, blanks()},
      // Written as the account has it: no upper-casing, no accent stripping.
      { 47,  76, R(C(col("NOME_EMPRESA"), 30), 30)},
      { 77,  79, lit("341")},
      { 80,  94, R(lit("BANCO ITAU SA"), 15)},
      { 95, 100, Z(col("DATA_REMESSA"), 6)},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// Positions 63 to 83 are literal zeros, so NOSSO_NUMERO is not sent in this layout. The guarantor
// has 29 characters here, 353 to 381, and the due date is repeated at 386. Columns without C, such
// as SEU_NUMERO, must already fit their field.
const Record& ubs_detail() {
  static const Record r{"ubs pactual detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, lit("04")},
      {  4,  17, Z(col("INSCRICAO_EMPRESA"), 14)},
      { 18,  29, Z(C(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 12), 12)},
      { 30,  37, blanks()},
      { 38,  62, R(col("SEU_NUMERO"), 25)},
      { 63,  70, lit("00000000")},
      { 71,  83, lit("0000000000000")},
      { 84,  86, Z(col("CARTEIRA_IMPRESSAO"), 3)},
      { 87, 107, blanks()},
      {108, 108, R(col("TIPO_CARTEIRA"), 1)},
      {109, 110, Z(col("CODIGO_INSTRUCAO_COBRANCA"), 2)},
      {111, 120, R(col("NUMERO_TITULO"), 10)},
      {121, 126, Z(col("DATA_VENCIMENTO"), 6)},
      // As it comes: the host's 13-digit amount; a shorter text is zero-filled.
      {127, 139, Z(col("VALOR"), 13)},
      {140, 147, lit("34100000")},
      {148, 149, Z(C(col("ESPECIE_BOLETO"), 2), 2)},
      {150, 150, accepted('N')},
      {151, 156, Z(col("DATA_EMISSAO"), 6)},
      {157, 158, Z(C(col("INSTRUCAO_1"), 2), 2)},
      {159, 160, Z(C(col("INSTRUCAO_2"), 2), 2)},
      {161, 173, masked_whole([](Context& ctx) {
                   // Hands masked_whole a number, while the other amounts of this detail are taken
                   // as text and zero-filled.
                   static const int mora = column_id("VALOR_MORA_DIARIA");
                   return ctx.number(mora);
                 })},
      {174, 179, Z(col("DATA_DESCONTO"), 6)},
      {180, 192, Z(col("VALOR_DESCONTO"), 13)},
      {193, 218, lit("00000000000000000000000000")},
      {219, 220, Z(col("TIPO_INSCRICAO_CLIENTE"), 2)},
      {221, 234, Z(col("CPF_CNPJ_CLIENTE"), 14)},
      {235, 264, NF("RAZAO_SOCIAL_CLIENTE", 30)},
      {265, 274, blanks()},
      {275, 314, NF("ENDERECO_CLIENTE", 40)},
      {315, 326, NF("BAIRRO_CLIENTE", 12)},
      {327, 334, Z(col("CEP_CLIENTE"), 8)},
      {335, 349, NF("CIDADE_CLIENTE", 15)},
      {350, 351, NF("UF_CLIENTE", 2)},
      {352, 352, blanks()},
      {353, 381, guarantor(NF("SACADOR_AVALISTA", 29))},
      {382, 385, blanks()},
      {386, 391, Z(col("DATA_VENCIMENTO"), 6)},
      {392, 393, Z(col("DIAS_PROTESTO"), 2)},
      {394, 394, blanks()},
      {395, 400, Z(col("SEQUENCIAL_LINHA"), 6)},
  }};
  return r;
}

// ---- Rural: the company's name and the bank's code come from the screen's queries ----

const Record& rural_header() {
  // The company's name and the bank's code are named values, not columns of the rows, so
  // write_rural has to set them before this record is written. No remittance date is sent: 95 to
  // 109 are blank.
  static const Record r{"rural header", 400, {
      //from  to  content
      {  1,   2, lit("09")},
      {  3,  26, lit("REMESSA01COBRANCA       ")},
      { 27,  40, Z(C(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 14), 14)},
      { 41,  46, blanks()},
      { 47,  76, NF(value("Q_Parametros.RAZAO_SOCIAL"), 30)},
      { 77,  79, Z(value("Q_Banco.CODIGO_BANCO"), 3)},
      { 80,  94, lit("RURAL          ")},
      { 95, 109, blanks()},
      {110, 115, lit("CD0V01")},
      {116, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// Nosso número in 8: its first 8 characters while it has fewer than 9, else its last 8.
Expr rural_bank_number() {
  return rule([](Context& ctx, int, std::string& out) {
    static const int nosso = column_id("NOSSO_NUMERO");
    const std::string_view raw = ctx.text(nosso);
    const std::string_view trimmed = trim(raw);
    // The length that decides the case is counted in characters, without surrounding blanks. "123"
    // has 3, is taken whole and ends as 00000123; "12345678901" has 11, so the cut starts after
    // the third character and gives 45678901. A number of exactly 8 stays whole, one of 9 loses
    // its first character. len - 8 is unsigned and is computed only from 9 up, so it can't wrap
    // round.
    const std::size_t len = utf8_length(trimmed);
    std::string v = len < 9 ? std::string(raw.substr(0, utf8_offset(raw, 8)))
                            : std::string(trimmed.substr(utf8_offset(trimmed, len - 8)));
    // The rule does its own zero-filling to 8, because its place in the record table has no Z
    // around it.
    append_pad_left_zeros(out, Upper(v), 8);
  });
}

// The bank's code in 140 to 142 is the named value set once for the whole file, so it is the same
// in each detail. TIPO_INSCRICAO_CLIENTE is filled with blanks on the right, where the other two
// details use zeros in front. INSTRUCAO_1 and INSTRUCAO_2 are not sent; 157 to 160 are literal
// zeros.
const Record& rural_detail() {
  static const Record r{"rural detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,  17, blanks()},
      { 18,  31, Z(C(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 14), 14)},
      { 32,  33, Z(col("DIAS_PROTESTO"), 2)},
      { 34,  35, Z(col("MOEDA"), 2)},
      { 36,  36, lit("2")},
      { 37,  37, blanks()},
      { 38,  62, R(up(C(col("SEU_NUMERO"), 25)), 25)},
      { 63,  70, rural_bank_number()},
      { 71,  80, Z(col("CODIGO_EMPRESA_BANCO"), 10)},
      { 81,  82, blanks()},
      { 83,  84, lit("02")},
      { 85,  98, lit("00000000000000")},
      { 99, 107, blanks()},
      {108, 108, R(C(col("CARTEIRA_IMPRESSAO"), 1), 1)},
      {109, 110, Z(col("CODIGO_INSTRUCAO_COBRANCA"), 2)},
      {111, 120, R(up(C(col("NUMERO_TITULO"), 10)), 10)},
      {121, 126, Z(col("DATA_VENCIMENTO"), 6)},
      {127, 139, Z(col("VALOR"), 13)},
      {140, 142, Z(value("Q_Banco.CODIGO_BANCO"), 3)},
      {143, 146, Z(col("PREFIXO_AGENCIA"), 4)},
      {147, 147, blanks()},
      {148, 149, rule([](Context& ctx, int, std::string& out) {
                   // Both alternatives need two characters, since nothing pads the rule's output
                   // to 148 to 149.
                   static const int imprime = column_id("IMPRIME_BOLETO");
                   out.append(flag(ctx, imprime) ? "01" : "21");
                 })},
      {150, 150, accepted('B')},
      {151, 156, Z(col("DATA_EMISSAO"), 6)},
      {157, 160, lit("0000")},
      {161, 173, Z(col("VALOR_MORA_DIARIA"), 13)},
      {174, 179, Z(col("DATA_DESCONTO"), 6)},
      {180, 192, Z(col("VALOR_DESCONTO"), 13)},
      {193, 205, lit("0000000000000")},
      {206, 218, Z(col("VALOR_ABATIMENTO"), 13)},
      {219, 220, R(col("TIPO_INSCRICAO_CLIENTE"), 2)},
      {221, 234, Z(col("CPF_CNPJ_CLIENTE"), 14)},
      {235, 274, NF("RAZAO_SOCIAL_CLIENTE", 40)},
      {275, 314, NF("ENDERECO_CLIENTE", 40)},
      {315, 326, blanks()},
      {327, 334, Z(col("CEP_CLIENTE"), 8)},
      {335, 349, NF("CIDADE_CLIENTE", 15)},
      {350, 351, NF("UF_CLIENTE", 2)},
      {352, 352, lit("1")},
      {353, 394, blanks()},
      {395, 400, Z(col("SEQUENCIAL_LINHA"), 6)},
  }};
  return r;
}

// The unnamed namespace keeps this constant apart from the one of the same name in the Banestes
// and Paulista code.
const bool registered = register_records(
    "votorantim, ubs pactual, rural",
    {host_numbered_trailer, votorantim_header, votorantim_detail, ubs_header, ubs_detail,
     rural_header, rural_detail});

// The common course of the three banks: the writers differ in their header, their detail and what
// they put in the context beforehand. With no rows the loop is skipped, and header and trailer are
// still written.
void generate(Generation& g, const Record& header, const Record& detail) {
  g.write(header);
  for (; !g.rows.eof(); g.rows.next()) g.write(detail);
  // Needed before the trailer: the loop ends past the last row, and TOTAL_LINHAS has to be read
  // from a real one.
  g.rows.first();
  g.write(host_numbered_trailer());
  g.close();
}

// Text of a column of the first row of a screen query; empty when the query has no row.
std::string first_row_text(RemittanceRequest& request, std::string_view dataset, std::string_view column) {
  // Moves the screen query to its first row and leaves it there. The text is returned as a string
  // of its own, so it doesn't depend on the dataset's later position. An empty result still gives
  // full fields in the Rural records: a blank name of 30 and the bank code 000.
  Dataset& d = request.dataset(dataset);
  d.first();
  if (d.eof()) return {};
  return std::string(d.text(column));
}

}  // namespace

void write_votorantim(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco Votorantim.",
                    "Layout não disponível para o Banco Votorantim."))
    return;
  generate(g, votorantim_header(), votorantim_detail());
}

// A layout refused by accept_layout ends the call before the header, as in the other two writers.
void write_ubspactual(RemittanceRequest& request, Session&) {
  Generation g(request);
  // The account collects through Itaú: the messages name that bank.
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco Itaú.",
                    "Layout não disponível para o Banco Itaú."))
    return;
  generate(g, ubs_header(), ubs_detail());
}

void write_rural(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco Rural.",
                    "Layout não disponível para o Banco Rural."))
    return;
  // Both values have to be in the context before generate() writes the header. The names must
  // match, letter for letter, those that rural_header and rural_detail pass to value().
  g.ctx.set_value("Q_Parametros.RAZAO_SOCIAL", first_row_text(request, "Q_Parametros", "RAZAO_SOCIAL"));
  g.ctx.set_value("Q_Banco.CODIGO_BANCO", first_row_text(request, "Q_Banco", "CODIGO_BANCO"));
  generate(g, rural_header(), rural_detail());
}

}  // namespace cobranca::remessa::votorantim
