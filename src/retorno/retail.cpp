/*
 * Imports the return files of several retail banks through one shared routine driven by data. A
 * Member holds a bank's positions and rules; Layout turns it into the ReturnLayoutRules that
 * RunReturnImport works with, and fill_detail reads a line as the Member tells it. Where the
 * account number stands in the file header, a first pass stores it in the ReturnImport before the
 * detail lines need it. Members are function-local statics because Layout's handlers keep
 * references to them. The same Members feed the descriptions, so import and description use the
 * same positions.
 */
#include "retorno/retail.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/text.h"
#include "retorno/explain.h"
#include "retorno/frame.h"

namespace cobranca::retorno::retail {
namespace {

struct CodeText {
  std::string_view code;
  std::string_view text;
};

// The codes of a group of occurrences.
struct MotiveGroup {
  // Neither the list nor the span owns its elements. A group must be built from arrays that last
  // as long as the table it stands in.
  std::initializer_list<int> occurrences;
  std::span<const CodeText> texts;
};

#include "retorno/retail_motives.inc"

// Goes through the rows from the front, so the table needs no order. With a code listed twice the
// first text wins; an unknown code gives an empty view.
std::string_view find(std::span<const CodeText> table, std::string_view code) {
  for (const auto& e : table)
    if (e.code == code) return e.text;
  return {};
}

// The first group that lists the occurrence settles the answer. If the code is not in it the
// result is empty, even when a later group has the same occurrence and that code.
std::string_view find(std::span<const MotiveGroup> groups, std::int64_t occurrence, std::string_view code) {
  for (const auto& g : groups)
    if (std::find(g.occurrences.begin(), g.occurrences.end(), occurrence) != g.occurrences.end())
      return find(g.texts, code);
  return {};
}

// ---- The members: positions and rules ----

struct Member {
  // The first three fields have no useful default and are given in braces by position, so their
  // order matters to the member functions below. Nearly all the rest start as "feature off" or
  // with a common position, and a bank sets what differs.
  std::int64_t bank;
  std::string_view name;            // X of "Nome do arquivo fora do padrão para o Banco X."
  std::string_view cnab240_message;
  char detail_type = '1';
  // Read as single characters, one per further record type: "78" beside the detail type '1'
  // accepts types 1, 7 and 8.
  std::string_view more_detail_types;
  // A start position of 0 means the header gives no such date; description() tests for this before
  // listing the field.
  Slice header_credit_date{"file date", 0, 0, Conversion::date6};  // of the "02" header

  Slice seu_numero;
  // A key from the line that is handed to the title search, or taken as the title itself when
  // title_direct is set.
  Slice default_title;
  bool title_direct = false;        // the default title is the key, no search
  Slice nosso_numero;

  // Inputs of ResolveAccount.
  std::optional<Slice> company;     // nullopt: company_literal
  std::string_view company_literal;
  std::optional<Slice> account_candidate;  // nullopt: 0
  // Selects the account number for ResolveAccount: cut from the detail line, remembered from the
  // file header, or 0. With header, header_account_number must be set too, since it is what
  // switches on the pass that reads the number.
  enum class AccountNumber { slice, header, zero } account_number_from = AccountNumber::slice;
  Slice account_number{"account number", 0, 0, Conversion::number};
  std::optional<Slice> header_account_number;  // of the "0" header, read in a first pass

  // untouched leaves CODIGO_EMPRESA_BANCO as it is, empty writes an empty text, and number stores
  // the digits of company_code_slice.
  enum class CompanyCode { untouched, empty, number } company_code = CompanyCode::untouched;
  Slice company_code_slice{"CODIGO_EMPRESA_BANCO", 0, 0, Conversion::number};
  std::optional<Slice> company_identification;  // IDENTIFICACAO_EMPRESA

  bool charge_types = false;        // TIPO_COBRANCA1, TIPO_COBRANCA2 from 81 and 82
  bool operation_date = false;      // DATA_OPERACAO takes DATA_MOVIMENTO
  Slice expense{"VALOR_DESPESA", 176, 188, Conversion::amount};
  // Added to expense when present, so VALOR_DESPESA holds the sum of both parts.
  std::optional<Slice> expense_second;
  std::optional<Slice> discount;    // VALOR_DESCONTO
  bool paid_adds_expense = false;   // VALOR_PAGO plus VALOR_DESPESA when above 0
  Slice credit{"DATA_CREDITO", 296, 301, Conversion::date6};
  // Tells which date replaces the credit date of a pledged account; ignored keeps the one in the
  // line.
  enum class Pledged { ignored, movement, movement_else_file_date } pledged = Pledged::ignored;

  // Selects how MOTIVO_REJEICAO is made: left alone, emptied, built by MotiveText with table, or
  // built by CaixaMotiveText with its three-character groups.
  enum class Motives { none, empty_text, pairs, caixa } motives = Motives::none;
  Slice motive_field{"motive codes", 0, 0, Conversion::text};
  ReturnImport::MotiveTable table = nullptr;
  // When set, lines of other occurrences leave MOTIVO_REJEICAO unwritten, which is not the same as
  // writing an empty text.
  std::optional<std::int64_t> motives_only_for;  // occurrence
  std::size_t motive_limit = 0;                  // characters; 0: no limit

  std::vector<std::int64_t> settling;  // empty: the database decides
  bool rejected_instruction_log = false;
};

// These positions hold for all members and cannot be set per bank. A layout that moved one of them
// would need a new field in Member.
constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
constexpr Slice kChargeType1{"TIPO_COBRANCA1", 81, 81, Conversion::number};
constexpr Slice kChargeType2{"TIPO_COBRANCA2", 82, 82, Conversion::number};

// Compared with the start of the stored motive text, so its wording, accents included, must match
// what the motive table gives.
constexpr std::string_view kRejectedInstruction = "TÍTULO NÃO REGISTRADO NO SISTEMA";
constexpr std::string_view kRejectedInstructionLog =
    "Instrução Rejeitada! Verifique se ela foi registrada no Banco e em caso afirmativo, corrija "
    "antes de Processar! ";

// Counts characters, not bytes, so that the cut cannot fall inside an accented letter. Limiting
// "AÇÃO" to 2 keeps "AÇ", which is 3 bytes in UTF-8. A limit of 0 returns the text whole.
std::string limit_chars(std::string text, std::size_t chars) {
  if (chars == 0 || utf8_length(text) <= chars) return text;
  text.resize(utf8_offset(text, chars));
  return text;
}

// Fills the current row from one detail line by the rules in m. The title comes before
// ResolveAccount, which takes it; pledged, from that call, is needed for the credit date; the
// occurrence must be in the row before the motives are looked up.
void fill_detail(const Member& m, ReturnImport& r, std::string_view line) {
  if (m.company_code == Member::CompanyCode::empty) r.set_text(Col::CODIGO_EMPRESA_BANCO, "");
  // Read through ReturnExactNumber because the field can hold twenty digits, more than a 64-bit
  // integer can represent.
  if (m.company_code == Member::CompanyCode::number)
    r.set_number(Col::CODIGO_EMPRESA_BANCO, ReturnExactNumber(SliceText(line, m.company_code_slice)));
  if (m.company_identification)
    r.set_text(Col::IDENTIFICACAO_EMPRESA, SliceText(line, *m.company_identification));

  r.set_text(Col::SEU_NUMERO, SliceText(line, m.seu_numero));
  const std::int64_t default_title = SliceInteger(line, m.default_title);
  const std::string nosso_numero = SliceText(line, m.nosso_numero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  // With title_direct the key in the line is the title and no search is made. Otherwise the bank's
  // number is searched, with the key passed along.
  const std::int64_t title =
      m.title_direct ? default_title : r.FindTitleByNossoNumero(nosso_numero, 0, default_title, m.bank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  // Starts as the key from the line, or 0 for a bank without one. It is read again after
  // ResolveAccount, so the account columns are written below that call.
  std::int64_t account = m.account_candidate ? SliceInteger(line, *m.account_candidate) : 0;
  std::int64_t account_number = 0;
  switch (m.account_number_from) {
    case Member::AccountNumber::slice:
      account_number = SliceInteger(line, m.account_number);
      break;
    case Member::AccountNumber::header:
      account_number = r.header_account_number;
      break;
    case Member::AccountNumber::zero:
      break;
  }
  int pledged = 0;
  std::int64_t registered = 0;
  r.ResolveAccount(m.company ? SliceText(line, *m.company) : std::string(m.company_literal), account, 0,
                   pledged, registered, title, account_number, m.bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  if (m.charge_types) {
    r.set_number(Col::TIPO_COBRANCA1, SliceNumber(line, kChargeType1));
    r.set_number(Col::TIPO_COBRANCA2, SliceNumber(line, kChargeType2));
  }
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  r.clear(Col::DATA_MOVIMENTO);
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  r.set_date(Col::DATA_MOVIMENTO, movement);
  if (m.operation_date) {
    r.clear(Col::DATA_OPERACAO);
    r.set_date(Col::DATA_OPERACAO, movement);
  }
  // The parts are added before storing, and the sum is also what paid_adds_expense uses: 1.50 and
  // 0.30 give an expense of 1.80.
  Decimal expense = SliceNumber(line, m.expense);
  if (m.expense_second) expense = expense + SliceNumber(line, *m.expense_second);
  r.set_number(Col::VALOR_DESPESA, expense);
  if (m.discount) r.set_number(Col::VALOR_DESCONTO, SliceNumber(line, *m.discount));
  Decimal paid = SliceNumber(line, kPaid);
  // With a paid value of 100.00 and an expense of 2.50 the row gets 102.50. An expense of zero or
  // below leaves the paid value as read.
  if (m.paid_adds_expense && expense > Decimal()) paid = paid + expense;
  r.set_number(Col::VALOR_PAGO, paid);

  r.clear(Col::DATA_CREDITO);
  std::optional<DateTime> credit = ReturnDate(SliceText(line, m.credit));
  // The plain movement rule replaces the credit date even when the movement date is missing, which
  // leaves the column empty. The other rule tries the movement date, then the header's date unless
  // it is "000000", then keeps the line's. A header date that is neither zeros nor valid still
  // replaces the line's date, with none.
  if (pledged == 1) {
    if (m.pledged == Member::Pledged::movement) credit = movement;
    // A file date of zeros leaves the line's own date.
    if (m.pledged == Member::Pledged::movement_else_file_date) {
      if (movement) credit = movement;
      else if (r.header_credit_date != "000000") credit = ReturnDate(r.header_credit_date);
    }
  }
  r.set_date(Col::DATA_CREDITO, credit);

  // Taken from the row, not from the line, so the choice of motives follows the value as stored.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  switch (m.motives) {
    case Member::Motives::none:
      break;
    case Member::Motives::empty_text:
      r.set_text(Col::MOTIVO_REJEICAO, "");
      break;
    case Member::Motives::pairs:
      if (!m.motives_only_for || *m.motives_only_for == occurrence)
        r.set_text(Col::MOTIVO_REJEICAO,
                   limit_chars(ReturnImport::MotiveText(occurrence, SliceText(line, m.motive_field), m.table),
                               m.motive_limit));
      break;
    case Member::Motives::caixa:
      r.set_text(Col::MOTIVO_REJEICAO, CaixaMotiveText(occurrence, SliceText(line, m.motive_field)));
      break;
  }
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // Called after the columns are set, with the registered account before the resolved one. Both
  // are integers, so a swap would still compile.
  r.CompleteReturnRow(title, registered, account);
}

// An Itaú instruction the bank does not know: the error log gets a row for the line.
void log_rejected_instruction(ReturnImport& r) {
  Dataset& rows = r.rows();
  // Occurrence 16 alone can lead to a log row. Both columns read here are filled by fill_detail,
  // so the row must still be the current one when this handler runs.
  if (rows.integer(r.col(Col::CODIGO_OCORRENCIA)) != 16) return;
  const std::string motive(rows.text(r.col(Col::MOTIVO_REJEICAO)));
  // Takes as many characters of the motive as the constant has and compares them, so further
  // motives joined after it do not matter. A shorter motive is compared whole and cannot match.
  if (motive.substr(0, utf8_offset(motive, utf8_length(kRejectedInstruction))) != kRejectedInstruction)
    return;
  r.AppendReturnErrorLog(kRejectedInstructionLog);
}

// The import rules of a member, which lives as long as the program.
class Layout {
 public:
  // The handlers below capture m by reference, so a temporary Member would leave them dangling.
  // The static objects returned by the member functions meet this need.
  explicit Layout(const Member& m)
      : file_name_message_("Nome do arquivo fora do padrão para o Banco " + std::string(m.name) +
                           ".\rVerifique os prefixos e extensões de retorno, cadastrados no Banco.") {
    ReturnLayoutRules& r = rules_;
    r.bank_code = m.bank;
    r.file_name_message = file_name_message_;
    r.cnab240_message = m.cnab240_message;
    r.header_credit_date_from = m.header_credit_date.from;
    r.header_credit_date_to = m.header_credit_date.to;
    r.detail_type = m.detail_type;
    r.more_detail_types = m.more_detail_types;
    r.accepts_cnab444 = false;
    r.fill_detail = [&m](ReturnImport& i, std::string_view line) { fill_detail(m, i, line); };
    // Set when the member lists its settling occurrences. With an empty list the handler stays
    // unset and the choice is left to the database.
    if (!m.settling.empty())
      r.settles = [&m](std::int64_t occurrence) {
        return std::find(m.settling.begin(), m.settling.end(), occurrence) != m.settling.end();
      };
    // The header account number is needed by detail lines, so it is collected before they are
    // processed. The file is read once more for this, and a file without a "0" line leaves the
    // number as it was.
    if (m.header_account_number)
      r.before_lines = [&m](ReturnImport& i) {
        // A first pass over the file: the account number of its header, the last header winning.
        ForEachReturnLine(i.request().input_file_name(), [&](std::size_t, std::string_view line) {
          // An empty line is harmless: substr(0, 1) gives an empty view, which differs from "0".
          if (trim(line.substr(0, 1)) == "0")
            i.header_account_number = SliceInteger(line, *m.header_account_number);
        });
        return true;
      };
    if (m.rejected_instruction_log) r.after_post = &log_rejected_instruction;
  }
  // rules_ is filled from this object's own message string, so the two stay together in one object
  // that cannot be copied.
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  const ReturnLayoutRules& rules() const { return rules_; }

 private:
  // Declared before rules_ because members are built in this order, and the constructor body takes
  // the rules' message from it.
  std::string file_name_message_;
  ReturnLayoutRules rules_;
};

// ---- Member tables ----

using AN = Member::AccountNumber;
using CC = Member::CompanyCode;
using PL = Member::Pledged;
using MO = Member::Motives;

// Details are records of type 7. SEU_NUMERO and the company identification are the same 25
// characters, 39 to 63; the first ten are the account key and the other fifteen the title key. A
// pledged account may need the file date, so header positions 95 to 100 are given as well.
const Member& brasil() {
  static const Member m = [] {
    Member b{1, "do Brasil", "Layout \"CNAB240\" não disponível para o Banco do Brasil."};
    b.detail_type = '7';
    b.header_credit_date = {"file date", 95, 100, Conversion::date6};
    b.seu_numero = {"SEU_NUMERO", 39, 63, Conversion::text};
    b.default_title = {"title key candidate", 49, 63, Conversion::number};
    b.nosso_numero = {"NOSSO_NUMERO", 64, 80, Conversion::text};
    b.company = Slice{"company identification", 39, 63, Conversion::text};
    b.account_candidate = Slice{"account key candidate", 39, 48, Conversion::number};
    b.account_number = {"account number", 23, 30, Conversion::number};
    b.charge_types = true;
    b.operation_date = true;
    b.expense = {"VALOR_DESPESA", 189, 201, Conversion::amount};
    b.credit = {"DATA_CREDITO", 176, 181, Conversion::date6};
    b.pledged = PL::movement_else_file_date;
    b.motives = MO::pairs;
    b.motive_field = {"motive codes", 87, 88, Conversion::text};
    b.table = &MotiveBrasil;
    return b;
  }();
  return m;
}

// Common part of the two variants, which differ in the three arguments. No account key is set, so
// ResolveAccount starts from 0 and works with the header's account number. Positions 117 to 126
// serve twice, as SEU_NUMERO text and as the title key.
Member caixa_base(Slice header_account, Slice company, bool operation_date) {
  Member c{104, "Caixa", "Layout \"CNAB240\" não disponível para o banco Caixa."};
  c.header_account_number = header_account;
  c.seu_numero = {"SEU_NUMERO", 117, 126, Conversion::text};
  c.default_title = {"title key candidate", 117, 126, Conversion::number};
  c.nosso_numero = {"NOSSO_NUMERO", 57, 73, Conversion::text};
  c.company = company;
  c.account_number_from = AN::header;
  c.operation_date = operation_date;
  c.discount = Slice{"VALOR_DESCONTO", 241, 253, Conversion::amount};
  c.credit = {"DATA_CREDITO", 294, 299, Conversion::date6};
  c.motives = MO::caixa;
  // Three characters, one group for CaixaMotiveText, which drops the first and looks up the other
  // two.
  c.motive_field = {"motive codes", 80, 82, Conversion::text};
  return c;
}

// Takes a five-digit account number from the header, 6 to 10, and leaves DATA_OPERACAO alone.
const Member& caixa() {
  static const Member m = caixa_base({"header account number", 6, 10, Conversion::number},
                                     {"company identification", 22, 27, Conversion::text}, false);
  return m;
}

// Differs from caixa() in three points: a seven-digit header account number at 31 to 37, a company
// identification that starts one position earlier, and DATA_OPERACAO filled from the movement
// date.
const Member& caixav2() {
  static const Member m = caixa_base({"header account number", 31, 37, Conversion::number},
                                     {"company identification", 21, 27, Conversion::text}, true);
  return m;
}

// Returned by value, so that banespa() can change its own copy without touching santander().
// SEU_NUMERO at 38 to 62 spans both keys, ten characters for the account and fifteen for the
// title. The expense adds 189 to 201 to the default 176 to 188.
Member santander_base(std::string_view name, std::string_view message) {
  Member s{33, name, message};
  s.company_code = CC::empty;
  s.company_identification = Slice{"IDENTIFICACAO_EMPRESA", 18, 37, Conversion::text};
  s.seu_numero = {"SEU_NUMERO", 38, 62, Conversion::text};
  s.default_title = {"title key candidate", 48, 62, Conversion::number};
  s.nosso_numero = {"NOSSO_NUMERO", 63, 70, Conversion::text};
  s.company = Slice{"company identification", 18, 37, Conversion::text};
  s.account_candidate = Slice{"account key candidate", 38, 47, Conversion::number};
  s.account_number = {"account number", 22, 29, Conversion::number};
  s.operation_date = true;
  s.expense_second = Slice{"VALOR_DESPESA, second part", 189, 201, Conversion::amount};
  s.motives = MO::empty_text;
  return s;
}

const Member& santander() {
  static const Member m =
      santander_base("Santander", "Layout \"CNAB240\" não disponível para o Santander.");
  return m;
}

// Starts from the common base and overrides three rules: no account number is read, DATA_OPERACAO
// is not written, and the settling occurrences are listed here, so 6, 7, 8 and 15 settle the title
// without asking the database.
const Member& banespa() {
  static const Member m = [] {
    Member b = santander_base("Santander Banespa",
                              "Layout \"CNAB240\" não disponível para o Santander Banespa.");
    b.account_number_from = AN::zero;
    b.operation_date = false;
    b.settling = {6, 7, 8, 15};
    return b;
  }();
  return m;
}

const Member& unibanco() {
  static const Member m = [] {
    Member u{409, "Unibanco", "Layout \"CNAB240\" não disponível para o Unibanco."};
    u.company_code = CC::empty;
    u.seu_numero = {"SEU_NUMERO", 38, 62, Conversion::text};
    u.default_title = {"title key candidate", 48, 62, Conversion::number};
    u.nosso_numero = {"NOSSO_NUMERO", 63, 72, Conversion::text};
    u.company = Slice{"company identification", 18, 28, Conversion::text};
    u.account_candidate = Slice{"account key candidate", 38, 47, Conversion::number};
    u.account_number_from = AN::zero;
    u.expense_second = Slice{"VALOR_DESPESA, second part", 189, 201, Conversion::amount};
    // The same positions as the movement date, so both columns get one date, pledged account or
    // not.
    u.credit = {"DATA_CREDITO", 111, 116, Conversion::date6};
    u.motives = MO::pairs;
    // Six characters, room for three two-character codes.
    u.motive_field = {"motive codes", 380, 385, Conversion::text};
    u.table = &MotiveUnibanco;
    return u;
  }();
  return m;
}

// Has no company field, so ResolveAccount gets the literal "0". The credit date shares positions
// 111 to 116 with the movement date.
const Member& hsbc() {
  static const Member m = [] {
    Member h{399, "HSBC", "Layout \"CNAB240\" não disponível para o HSBC."};
    h.seu_numero = {"SEU_NUMERO", 38, 62, Conversion::text};
    h.default_title = {"title key candidate", 48, 62, Conversion::number};
    h.nosso_numero = {"NOSSO_NUMERO", 63, 73, Conversion::text};
    h.company_literal = "0";
    h.account_candidate = Slice{"account key candidate", 38, 47, Conversion::number};
    h.account_number = {"account number", 25, 35, Conversion::number};
    h.credit = {"DATA_CREDITO", 111, 116, Conversion::date6};
    h.motives = MO::pairs;
    h.motive_field = {"motive codes", 302, 303, Conversion::text};
    h.table = &MotiveHsbc;
    // MotiveHsbc also checks for 6, but this test comes first and keeps the column unwritten for
    // other occurrences; without it an empty motive could be written there.
    h.motives_only_for = 6;
    h.motive_limit = 500;
    return h;
  }();
  return m;
}

// Lines of types 1, 7 and 8 are all details. The title key at 48 to 62 is used as it stands, so
// the bank's number is stored but does not take part in finding the title.
const Member& citibank() {
  static const Member m = [] {
    Member c{745, "CitiBank", "Layout \"CNAB240\" não disponível para o CitiBank."};
    c.more_detail_types = "78";
    // The company's identification at the bank, twenty digits kept exactly.
    c.company_code = CC::number;
    c.company_code_slice = {"CODIGO_EMPRESA_BANCO", 18, 37, Conversion::number};
    c.seu_numero = {"SEU_NUMERO", 38, 62, Conversion::text};
    c.default_title = {"title key", 48, 62, Conversion::number};
    c.title_direct = true;
    c.nosso_numero = {"NOSSO_NUMERO", 65, 76, Conversion::text};
    c.account_candidate = Slice{"account key candidate", 38, 47, Conversion::number};
    c.account_number_from = AN::zero;
    c.expense_second = Slice{"VALOR_DESPESA, second part", 189, 201, Conversion::amount};
    c.pledged = PL::movement;
    c.motives = MO::pairs;
    c.motive_field = {"motive codes", 302, 321, Conversion::text};
    c.table = &MotiveCitibank;
    return c;
  }();
  return m;
}

// Here the account number, 24 to 28, lies inside the company identification, 18 to 29, and both go
// to ResolveAccount. The expense is added to the paid value, and the motive field has room for
// four two-character codes.
const Member& itau_jan00() {
  static const Member m = [] {
    Member i{341, "Itaú", "Layout \"CNAB240\" não disponível para o Itaú."};
    i.seu_numero = {"SEU_NUMERO", 117, 126, Conversion::text};
    i.default_title = {"title key candidate", 48, 62, Conversion::number};
    i.nosso_numero = {"NOSSO_NUMERO", 63, 70, Conversion::text};
    i.company = Slice{"company identification", 18, 29, Conversion::text};
    i.account_candidate = Slice{"account key candidate", 38, 47, Conversion::number};
    i.account_number = {"account number", 24, 28, Conversion::number};
    i.operation_date = true;
    i.discount = Slice{"VALOR_DESCONTO", 241, 253, Conversion::amount};
    i.paid_adds_expense = true;
    i.motives = MO::pairs;
    i.motive_field = {"motive codes", 378, 385, Conversion::text};
    i.table = &MotiveItau;
    i.rejected_instruction_log = true;
    return i;
  }();
  return m;
}

// The records of a member's file, by the positions its importer reads.
ReturnDescription description(std::string_view suffix, const Member& m, std::string_view other_types = {}) {
  // Lists the header fields that the member uses; a bank that reads nothing from the header gets
  // an empty list.
  std::vector<Slice> header;
  if (m.header_credit_date.from > 0) header.push_back(m.header_credit_date);
  if (m.header_account_number) header.push_back(*m.header_account_number);
  std::vector<Slice> detail{m.seu_numero, m.default_title, m.nosso_numero, kOccurrence, kMovementDate,
                            m.expense, kPaid, m.credit, kLine};
  // An optional field is listed when the member has it. The company identification is left out if
  // it covers the same positions as SEU_NUMERO, as in brasil(), where both are 39 to 63; otherwise
  // the columns would appear twice.
  for (const auto* s : {&m.company, &m.account_candidate, &m.company_identification, &m.expense_second, &m.discount})
    if (*s && (s != &m.company || m.company->from != m.seu_numero.from || m.company->to != m.seu_numero.to))
      detail.push_back(**s);
  if (m.account_number_from == AN::slice && m.account_number.from > 0) detail.push_back(m.account_number);
  if (m.company_code == CC::number) detail.push_back(m.company_code_slice);
  if (m.charge_types) detail.insert(detail.end(), {kChargeType1, kChargeType2});
  if (m.motives == MO::pairs || m.motives == MO::caixa) detail.push_back(m.motive_field);
  // The detail types are joined into one string: '1' and "78" become "178".
  ReturnDescription d = cnab400_return(suffix, std::move(header), std::string(1, m.detail_type) + std::string(m.more_detail_types),
                                       std::move(detail), {}, other_types);
  // Pairs are described by their lookup table. The three-character form needs its own splitting,
  // so there the function that makes the whole text is passed.
  if (m.motives == MO::pairs) d.motives = m.table;
  if (m.motives == MO::caixa) d.motive_text = &CaixaMotiveText;
  return d;
}

}  // namespace

std::string_view MotiveBrasil(std::int64_t occurrence, std::string_view code) {
  return find(kBrasilMotives, occurrence, code);
}
std::string_view MotiveCaixa(std::int64_t, std::string_view code) { return find(kCaixaMotives, code); }
std::string_view MotiveUnibanco(std::int64_t, std::string_view code) { return find(kUnibancoMotives, code); }
// Other occurrences get an empty view before the table is looked at, so its texts cannot be used
// for a code with another meaning.
std::string_view MotiveHsbc(std::int64_t occurrence, std::string_view code) {
  return occurrence == 6 ? find(kHsbcMotives, code) : std::string_view();
}
std::string_view MotiveCitibank(std::int64_t occurrence, std::string_view code) {
  // An occurrence without a case of its own falls to the rejection table, so a new occurrence with
  // other texts needs a case here.
  switch (occurrence) {
    case 6:
      return find(kCitibankSettlement, code);
    case 10:
      return find(kCitibankWriteOff, code);
    case 15:
      return find(kCitibankNotary, code);
    case 17:
      // Shares the first four rows of the settlement table. Reordering that table, or inserting a
      // row near its top, changes the answers for occurrence 17.
      return find(std::span(kCitibankSettlement).first(4), code);
    default:
      return find(kCitibankRejection, code);
  }
}
std::string_view MotiveItau(std::int64_t occurrence, std::string_view code) {
  return find(kItauMotives, occurrence, code);
}

// Cuts the field into groups of three characters, drops the first of each and looks up the rest:
// "012" is looked up as "12". In "0125" the last group is "5", which has no code left and is
// skipped. A code without text adds nothing but the separator, if there is text before it.
std::string CaixaMotiveText(std::int64_t occurrence, std::string_view motives) {
  std::string out;
  std::string_view rest = trim(motives);
  while (!rest.empty()) {
    const std::size_t width = utf8_offset(rest, 3);
    const std::string_view group = rest.substr(0, width);
    // The min keeps the step within the view when the last group is short; remove_prefix beyond
    // the end is undefined.
    rest.remove_prefix(std::min(width, rest.size()));
    const std::size_t second = utf8_offset(group, 1);
    // Bounded likewise, since substr throws when its start lies past the end.
    const std::string_view code = trim(group.substr(std::min(second, group.size())));
    if (code.empty()) continue;
    if (!out.empty()) out += ", ";
    out += MotiveCaixa(occurrence, code);
  }
  return out;
}

// The Layout is built on the first call and kept for later ones, so its handlers and message stay
// valid during any import. The functions below follow the same pattern with their own Member.
void import_brasil(ReturnRequest& request, Session& session) {
  static const Layout layout(brasil());
  RunReturnImport(request, session, layout.rules());
}
void import_caixa(ReturnRequest& request, Session& session) {
  static const Layout layout(caixa());
  RunReturnImport(request, session, layout.rules());
}
void import_caixav2(ReturnRequest& request, Session& session) {
  static const Layout layout(caixav2());
  RunReturnImport(request, session, layout.rules());
}
void import_santander(ReturnRequest& request, Session& session) {
  static const Layout layout(santander());
  RunReturnImport(request, session, layout.rules());
}
void import_banespa(ReturnRequest& request, Session& session) {
  static const Layout layout(banespa());
  RunReturnImport(request, session, layout.rules());
}
void import_unibanco(ReturnRequest& request, Session& session) {
  static const Layout layout(unibanco());
  RunReturnImport(request, session, layout.rules());
}
void import_hsbc(ReturnRequest& request, Session& session) {
  static const Layout layout(hsbc());
  RunReturnImport(request, session, layout.rules());
}
void import_citibank(ReturnRequest& request, Session& session) {
  static const Layout layout(citibank());
  RunReturnImport(request, session, layout.rules());
}
void import_itau_jan00(ReturnRequest& request, Session& session) {
  static const Layout layout(itau_jan00());
  RunReturnImport(request, session, layout.rules());
}

}  // namespace cobranca::retorno::retail

namespace cobranca::retorno {

// Uses the Member objects of the importers, so a changed position shows in the description too.
// The two caixa variants are registered under separate names because their header positions
// differ.
void describe_retail_returns() {
  using namespace retail;
  describe_return("brasil", description("brasil", brasil()));
  describe_return("caixa", description("caixa", caixa()));
  describe_return("caixav2", description("caixav2", caixav2()));
  // Santander files may carry records "2" that the importer passes over.
  describe_return("santander", description("santander", santander(), "2"));
  describe_return("banespa", description("banespa", banespa(), "2"));
  describe_return("unibanco", description("unibanco", unibanco()));
  describe_return("hsbc", description("hsbc", hsbc()));
  describe_return("citibank", description("citibank", citibank()));
  describe_return("itau_jan00", description("itau_jan00", itau_jan00()));
}

}  // namespace cobranca::retorno
