// Banestes and Banco Paulista CNAB 400 remittances. Both number their own records: the header
// is 000001 and every following record takes the next number, the trailer the last one.
// Banestes adds a drawer/guarantor record after a title sent with its guarantor under
// instruction 24; Paulista adds a message record after a title that has boleto messages.
// Notation in notation.h.
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/search_helpers.h"
#include "remessa/format.h"
#include "remessa/layout/accept.h"
#include "remessa/layout/generation.h"
#include "remessa/votorantim/family.h"
#include "remessa/votorantim/notation.h"
#include "remessa/votorantim/votorantim.h"
#include "remessa/cnab240/notation.h"
#include "session/database.h"

namespace cobranca::remessa::votorantim {

using namespace layout;

namespace {

// The account sends its remittances under the company's own registration ("E"), or under the
// agency's (anything else).
bool company_registration(Context& ctx) {
  static const int tipo = column_id("TIPO_CNPJ_REMESSA");
  return ctx.text(tipo) == "E";
}

// Both alternatives are built up front and the choice waits until a record is written. It can't be
// made here, because the record tables using it are static and serve later remittances too.
Expr by_registration(Expr company, Expr agency) {
  return when(company_registration, std::move(company), std::move(agency));
}

// "A" when the first character of ACEITE_COBRANCA, upper-cased, is "S"; else "N".
Expr accepted_first_letter() {
  // Appends exactly one character and ignores the width. The emptiness test comes first because
  // a[0] may not be read from an empty text; "Sim" gives A, an empty text N.
  return rule([](Context& ctx, int, std::string& out) {
    static const int aceite = column_id("ACEITE_COBRANCA");
    const std::string_view a = ctx.text(aceite);
    out.push_back(!a.empty() && (a[0] == 'S' || a[0] == 's') ? 'A' : 'N');
  });
}

// Tests the numeric percentage, while the detail writes the digits of PORCENTAGEM_MULTA_CHAR. In
// the detail it steers both the flag in 73 and the value in 74 to 82, so the two agree.
bool with_fine(Context& ctx) {
  static const int multa = column_id("PORCENTAGEM_MULTA");
  return ctx.number(multa) > Decimal(0);
}

bool prints_guarantor(Context& ctx) {
  static const int imprime = column_id("IMPRIME_SACADOR_AVALISTA");
  return flag(ctx, imprime);
}

// The number can't be a constant or a plain title count, because extra records are decided title
// by title. With three titles and one extra record, the header is 1, the records between are 2 to
// 5 and the trailer is 000006.
const Record& counted_trailer() {
  static const Record r{"banestes and paulista trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, Z(record_number(), 6)},
  }};
  return r;
}

// ---- Banestes ----

const Record& banestes_header() {
  static const Record r{"banestes header", 400, {
      //from  to  content
      {  1,  11, lit("01REMESSA01")},
      { 12,  26, R(lit("COBRANCA"), 15)},
      { 27,  37, Z(C(col("CODIGO_EMPRESA_BANCO"), 11), 11)},
      { 38,  46, blanks()},
      { 47,  76, by_registration(NF("NOME_EMPRESA", 30), NF("NOME_BANCO", 30))},
      { 77,  79, lit("021")},
      { 80,  94, R(lit("BANESTES"), 15)},
      { 95, 100, Z(col("DATA_REMESSA"), 6)},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// Columns written without C, such as VALOR, have to arrive no longer than their field, or the
// positions after them shift. VALOR_MORA_DIARIA loses its first character: from 0000000001234, mid
// takes characters 2 to 13 and gives 000000001234 for 162 to 173.
const Record& banestes_detail() {
  static const Record r{"banestes detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, by_registration(Z(C(col("TIPO_INSCRICAO_SACADOR"), 2), 2),
                                 Z(C(col("TIPO_INSCRICAO_AGENCIA"), 2), 2))},
      {  4,  17, by_registration(Z(C(col("INSCRICAO_EMPRESA"), 14), 14),
                                 Z(C(col("INSCRICAO_AGENCIA"), 14), 14))},
      { 18,  28, Z(C(col("CODIGO_EMPRESA_BANCO"), 11), 11)},
      { 29,  37, blanks()},
      { 38,  62, R(up(C(col("SEU_NUMERO"), 25)), 25)},
      { 63,  72, Z(up(C(col("NOSSO_NUMERO"), 10)), 10)},
      { 73,  73, when(with_fine, lit("1"), lit("0"))},
      { 74,  82, when(with_fine, Z(C(col("PORCENTAGEM_MULTA_CHAR"), 9), 9), lit("000000000"))},
      { 83,  88, blanks()},
      { 89,  92, lit("0000")},
      // The company as drawer: the kind arrives as "01"/"02", its second character is the
      // bank's one-digit kind.
      { 93,  93, when(prints_guarantor, cnab240::second_char("TIPO_INSCRICAO_EMPRESA"), blanks())},
      { 94, 107, when(prints_guarantor, Z(C(col("INSCRICAO_EMPRESA"), 14), 14), blanks())},
      {108, 108, R(col("CARTEIRA_IMPRESSAO"), 1)},
      {109, 110, Z(C(col("CODIGO_INSTRUCAO_COBRANCA"), 2), 2)},
      {111, 120, Z(col("NUMERO_TITULO"), 10)},
      {121, 126, Z(col("DATA_VENCIMENTO"), 6)},
      {127, 139, Z(col("VALOR"), 13)},
      {140, 142, Z(col("CODIGO_BANCO"), 3)},
      {143, 147, rule([](Context& ctx, int, std::string& out) {
                   // The rule's output gets no padding here, so both alternatives must be five
                   // characters long to fill 143 to 147.
                   static const int imprime = column_id("IMPRIME_BOLETO");
                   out.append(flag(ctx, imprime) ? "00501" : "00000");
                 })},
      {148, 149, lit("01")},
      {150, 150, accepted_first_letter()},
      {151, 156, Z(col("DATA_EMISSAO"), 6)},
      {157, 158, Z(col("INSTRUCAO_1"), 2)},
      {159, 160, Z(col("INSTRUCAO_2"), 2)},
      {161, 161, lit("0")},
      {162, 173, Z(mid(col("VALOR_MORA_DIARIA"), 2, 12), 12)},
      {174, 179, Z(col("DATA_DESCONTO"), 6)},
      {180, 192, Z(col("VALOR_DESCONTO"), 13)},
      {193, 205, lit("0000000000000")},
      {206, 218, Z(col("VALOR_ABATIMENTO"), 13)},
      {219, 220, Z(col("TIPO_INSCRICAO_CLIENTE"), 2)},
      {221, 234, Z(col("CPF_CNPJ_CLIENTE"), 14)},
      {235, 274, NF("RAZAO_SOCIAL_CLIENTE", 40)},
      {275, 314, NF("ENDERECO_CLIENTE", 40)},
      {315, 326, NF("BAIRRO_CLIENTE", 12)},
      {327, 334, Z(col("CEP_CLIENTE"), 8)},
      {335, 349, NF("CIDADE_CLIENTE", 15)},
      {350, 351, NF("UF_CLIENTE", 2)},
      {352, 391, blanks()},
      {392, 393, lit("00")},
      {394, 394, lit("0")},
      {395, 400, Z(record_number(), 6)},
  }};
  return r;
}

// Repeats the title's numbers, due date and amount at the detail's positions, read from the same
// row, and puts the drawer's name and address from 140 on. Positions 2 to 17 hold the company's
// registration whatever TIPO_CNPJ_REMESSA says. VALOR_MULTA_FORMATADO loses its first character:
// 0000000250 gives 000000250.
const Record& banestes_guarantor() {
  static const Record r{"banestes drawer/guarantor record", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,   3, Z(C(col("TIPO_INSCRICAO_EMPRESA"), 2), 2)},
      {  4,  17, Z(C(col("INSCRICAO_EMPRESA"), 14), 14)},
      { 18,  28, Z(C(col("CODIGO_EMPRESA_BANCO"), 11), 11)},
      { 29,  37, blanks()},
      { 38,  62, R(up(C(col("SEU_NUMERO"), 25)), 25)},
      { 63,  72, Z(up(C(col("NOSSO_NUMERO"), 10)), 10)},
      { 73,  73, when(with_fine, lit("1"), lit("0"))},
      { 74,  82, Z(mid(col("VALOR_MULTA_FORMATADO"), 2, 9), 9)},
      { 83,  88, blanks()},
      { 89,  92, lit("0000")},
      { 93, 107, blanks()},
      {108, 108, R(col("CARTEIRA_IMPRESSAO"), 1)},
      {109, 110, Z(C(col("CODIGO_INSTRUCAO_COBRANCA"), 2), 2)},
      {111, 120, Z(col("NUMERO_TITULO"), 10)},
      {121, 126, Z(col("DATA_VENCIMENTO"), 6)},
      {127, 139, Z(col("VALOR"), 13)},
      {140, 179, NF("SACADOR_AVALISTA", 40)},
      {180, 219, NF("LOGRADOURO_SACADOR", 40)},
      {220, 231, NF("BAIRRO_SACADOR", 12)},
      {232, 239, Z(strip(C(col("CEP_SACADOR"), 8)), 8)},
      {240, 254, NF("CIDADE_SACADOR", 15)},
      {255, 256, NF("ESTADO_SACADOR", 2)},
      {257, 258, Z(C(col("TIPO_INSCRICAO_EMPRESA"), 2), 2)},
      {259, 272, Z(C(col("INSCRICAO_EMPRESA"), 14), 14)},
      {273, 394, blanks()},
      {395, 400, Z(record_number(), 6)},
  }};
  return r;
}

// ---- Paulista ----

const Record& paulista_header() {
  static const Record r{"paulista header", 400, {
      //from  to  content
      {  1,  11, lit("01REMESSA01")},
      { 12,  26, R(lit("COBRANCA"), 15)},
      { 27,  40, Z(C(col("CODIGO_EMPRESA_BANCO"), 14), 14)},
      { 41,  46, blanks()},
      { 47,  76, by_registration(NF("NOME_EMPRESA", 30), NF("NOME_BANCO", 30))},
      { 77,  79, lit("611")},
      { 80,  94, R(lit("Banco Paulista "), 15)},
      { 95, 100, Z(col("DATA_REMESSA"), 6)},
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// Characters 3 to 10 and 13 to 25 of SEU_NUMERO, joined.
Expr paulista_seu_numero() {
  // Characters 1, 2, 11 and 12 are left out: ABCDEFGHIJKLMNOPQRSTUVWXY gives CDEFGHIJ and
  // MNOPQRSTUVWXY, 8 and 13 characters for the 21 of positions 38 to 58. A text ending before
  // character 13 contributes its first part alone, and the detail blank-fills the rest.
  return concat({mid(col("SEU_NUMERO"), 3, 8), mid(col("SEU_NUMERO"), 13, 13)});
}

// Carries the guarantor inside the detail, at 352 to 391, where Banestes uses a separate record.
// Discount date and amount are written twice, at 89 to 107 and at 174 to 192. In 161 to 173 a
// 13-character VALOR_MORA_DIARIA yields 12 characters and one zero in front, so 0000000001234
// comes out unchanged.
const Record& paulista_detail() {
  static const Record r{"paulista detail", 400, {
      //from  to  content
      {  1,   1, lit("1")},
      {  2,  17, blanks()},
      { 18,  31, Z(C(col("CODIGO_EMPRESA_BANCO"), 14), 14)},
      { 32,  37, blanks()},
      { 38,  58, R(up(C(paulista_seu_numero(), 21)), 21)},
      { 59,  70, Z(up(C(col("NOSSO_NUMERO_BRADESCO"), 12)), 12)},
      { 71,  80, Z(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 10)},
      { 81,  88, blanks()},
      { 89,  94, Z(col("DATA_DESCONTO"), 6)},
      { 95, 107, Z(col("VALOR_DESCONTO"), 13)},
      {108, 108, R(C(col("CARTEIRA_REMESSA"), 1), 1)},
      {109, 110, Z(C(col("CODIGO_INSTRUCAO_COBRANCA"), 2), 2)},
      {111, 120, Z(col("NUMERO_TITULO"), 10)},
      {121, 126, Z(col("DATA_VENCIMENTO"), 6)},
      {127, 139, Z(col("VALOR"), 13)},
      {140, 146, lit("0000000")},
      {147, 147, blanks()},
      {148, 149, lit("01")},
      {150, 150, accepted_first_letter()},
      {151, 156, Z(col("DATA_EMISSAO"), 6)},
      {157, 158, Z(col("INSTRUCAO_1"), 2)},
      {159, 160, Z(col("INSTRUCAO_2"), 2)},
      {161, 173, Z(mid(col("VALOR_MORA_DIARIA"), 2, 13), 13)},
      {174, 179, Z(col("DATA_DESCONTO"), 6)},
      {180, 192, Z(col("VALOR_DESCONTO"), 13)},
      {193, 205, lit("0000000000000")},
      {206, 218, Z(col("VALOR_ABATIMENTO"), 13)},
      {219, 220, Z(col("TIPO_INSCRICAO_CLIENTE"), 2)},
      {221, 234, Z(col("CPF_CNPJ_CLIENTE"), 14)},
      {235, 274, NF("RAZAO_SOCIAL_CLIENTE", 40)},
      {275, 314, NF("ENDERECO_CLIENTE", 40)},
      {315, 326, blanks()},
      {327, 334, Z(col("CEP_CLIENTE"), 8)},
      {335, 349, NF("CIDADE_CLIENTE", 15)},
      {350, 351, NF("UF_CLIENTE", 2)},
      {352, 391, guarantor(NF("SACADOR_AVALISTA", 40))},
      {392, 393, blanks()},
      {394, 394, lit("0")},
      {395, 400, Z(record_number(), 6)},
  }};
  return r;
}

// One message line: its first 69 characters, blank-filled, accents stripped, then "3".
Expr message_line(int n) {
  return concat({strip(R(C(value("message " + std::to_string(n)), 69), 69)), lit("3")});
}

const Record& paulista_message() {
  static const Record r{"paulista message record", 400, {
      //from  to  content
      {  1,   2, lit("21")},
      {  3,  17, blanks()},
      { 18,  31, Z(C(col("CODIGO_EMPRESA_BANCO"), 14), 14)},
      { 32,  37, blanks()},
      { 38, 107, message_line(1)},
      {108, 177, message_line(2)},
      {178, 247, message_line(3)},
      {248, 317, message_line(4)},
      {318, 387, message_line(5)},
      {388, 394, blanks()},
      {395, 400, Z(record_number(), 6)},
  }};
  return r;
}

// Passes the record functions themselves, without calling them here. The list is kept by hand, so
// a new record function has to be added to it.
const bool registered = register_records(
    "banestes, paulista",
    {counted_trailer, banestes_header, banestes_detail, banestes_guarantor, paulista_header,
     paulista_detail, paulista_message});

constexpr int kMessageSlots = 8;
// Must not exceed kMessageSlots, because write_paulista indexes the slots up to this count without
// a check. The message record has one field for each of these lines.
constexpr int kMessageLinesWritten = 5;

// The title's newest boleto message, cut into its lines: carriage returns and line feeds
// become "*", a doubled "*" one (a single pass, so the blank line of a CR LF pair goes), and
// the text is split at "*". False when the title has no message row.
bool load_messages(Session& session, std::int64_t title, std::vector<std::string>& slots) {
  auto q = session.db().query(
      "SELECT LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4, "
      "LINHA_INSTRUCAO_5, LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8, MENSAGEM_COMPLETA "
      "FROM QUIBA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER "
      "ORDER BY DATA_CRIACAO DESC");
  q->bind("SEQUENCIAL_TITULO_RECEBER", Value(title));
  // Returns before touching slots, which may still hold an earlier title's lines, so the caller
  // must test the result before using them.
  if (!q->next()) return false;
  std::string text = value_text(q->get("MENSAGEM_COMPLETA"));
  for (char& c : text)
    if (c == '\r' || c == '\n') c = '*';
  // Lines A, B, a blank one and C, ended by CR LF, stand here as A**B****C and become A*B**C: a
  // plain line end leaves one separator, a blank line two. An asterisk typed in the message also
  // cuts a line.
  text = ReplaceAll(text, "**", "*");
  std::vector<std::string> pieces;
  SplitToList('*', text, pieces);
  // Empties the slots first, so a shorter message doesn't keep lines of an earlier title. Lines
  // past the eighth are dropped below.
  slots.assign(kMessageSlots, std::string());
  for (std::size_t i = 0; i < pieces.size() && i < slots.size(); ++i) slots[i] = pieces[i];
  return true;
}

}  // namespace

void write_banestes(RemittanceRequest& request, Session&) {
  static const int instrucao = column_id("CODIGO_INSTRUCAO_COBRANCA");
  Generation g(request);
  // The CNAB 240 text names Industrial do Brasil: the text the users of this layout know.
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil.",
                     "Layout não disponível para o Banco Banestes."))
    return;
  g.write(banestes_header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(banestes_detail());
    // Goes out before rows.next(), while the columns still belong to the title just written. Two
    // titles, the first one qualifying, give header 1, detail 2, guarantor 3, detail 4 and trailer
    // 5.
    if (prints_guarantor(g.ctx) && g.ctx.text(instrucao) == "24") g.write(banestes_guarantor());
  }
  // The loop left the rows past the last title; this puts them back on the first. The counted
  // trailer itself reads no column.
  g.rows.first();
  g.write(counted_trailer());
  g.close();
}

// Runs one query for each title with a positive id. The lines reach paulista_message as named
// values in the context, not as parameters.
void write_paulista(RemittanceRequest& request, Session& session) {
  static const int titulo = column_id("SEQUENCIAL_TITULO_RECEBER");
  Generation g(request);
  if (!accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil.",
                     "Layout não disponível para o Banco Paulista."))
    return;
  g.write(paulista_header());
  std::vector<std::string> slots;
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(paulista_detail());
    const std::int64_t title = g.ctx.integer(titulo);
    // Without a positive id there is nothing to look up. The detail is already written, so the
    // title stays in the file.
    if (title <= 0) continue;
    bool found = false;
    try {
      found = load_messages(session, title, slots);
    } catch (const NotConnected&) {
      // Handlers are tried in order, so this one has to stand before the general one. The
      // exception leaves the function before the trailer is written.
      throw;  // no database at all: not a title without messages
    } catch (const std::exception&) {
      found = false;  // a message that cannot be read leaves the title without its message record
    }
    if (!found) continue;
    // Sets the five values anew, blank slots included; otherwise a short message would go out with
    // the tail of an earlier one.
    for (int i = 0; i < kMessageLinesWritten; ++i)
      g.ctx.set_value("message " + std::to_string(i + 1), slots[static_cast<std::size_t>(i)]);
    g.write(paulista_message());
  }
  g.rows.first();
  g.write(counted_trailer());
  g.close();
}

}  // namespace cobranca::remessa::votorantim
