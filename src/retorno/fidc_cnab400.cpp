/*
 * Imports the return files of four members by giving the shared import loop a rule set and a fill
 * function that turns one detail line into one row. A fill function looks for the title first and
 * passes its key to the account search, then stores the occurrence and dates, and ends with
 * CompleteReturnRow, which works from the columns stored so far. The same slices also feed the
 * descriptions registered at the end, so an imported field and its description share one position.
 * The rule sets are static, built on a member's first import and reused afterwards.
 */
#include "retorno/fidc_cnab400.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "retorno/explain.h"
#include "retorno/motive_table.h"

namespace cobranca::retorno::fidc_cnab400 {
namespace {

// Positions every member reads at the same place.
constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
// The last two digits are cents: "0000000012345" reads as 123.45.
constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};

constexpr CodeText kVoiterMotives[] = {
    {"55", "CEP irregular"},
    {"56", "CPF/CNPJ do sacado inválido"},
    {"57", "Sacador/avalista inválido"},
    {"58", "Código ocorrência inválido"},
    {"59", "Nosso número inválido"},
    {"60", "Carteira inválida"},
    {"61", "Data de vencimento inválida"},
    {"62", "Valor do título invalido"},
    {"63", "Data emissão invalida"},
    {"64", "Prazo protesto invalido"},
    {"65", "Entrada título já cadastrado"},
    {"66", "Movimento de título não cadastrado"},
    {"67", "Valor de abatimento invalido"},
    {"71", "Instrução inválida"},
};
// Keeps the table in code order at compile time: a new code "70" has to go between "67" and "71",
// or the build stops.
static_assert(sorted_codes(kVoiterMotives));

// Written as the bank's manual gives them: a question mark where the words have "ã" or "ç".
constexpr CodeText kIndusvalMotives[] = {
    {"51", "Ocorrencia Aceita"},
    {"52", "Especie de Titulo Invalido"},
    {"53", "Nome do Sacado Invalido"},
    {"54", "Endereco do Sacado Invalido"},
    {"55", "CEP Irregular"},
    {"56", "CGC/CPF Sacado Invalido"},
    {"57", "Sacador/Avalista Invalido"},
    {"58", "Codigo de Ocorrencia Invalido"},
    {"59", "Nosso Numero Invalido"},
    {"60", "Carteira Invalida"},
    {"61", "Data de Vencimento Invalida"},
    {"62", "Valor do Titulo Invalido"},
    {"63", "Data de Emiss?o Invalida"},
    {"64", "Prazo Protesto Invalido"},
    {"65", "Entrada de Titulo ja Cadastrado"},
    {"66", "Movimento de Titulo n?o Cadastrado"},
    {"67", "Valor Abatimento Invalido"},
    {"68", "Codigo de Banco Invalido"},
    {"69", "Aceite Invalido"},
    {"70", "CPF/CGC Sacado = Cedente"},
    {"71", "Instruc?o Invalida"},
    {"72", "Identificac?o do Titulo Invalida"},
    {"73", "Data de Abatimento Invalida"},
    {"74", "Banco Destinac?o Automatica Invalida"},
    {"75", "Sacado Bloqueado"},
    {"76", "Cedente Invalido"},
    {"77", "Valor Juros de Mora Invalido"},
    {"78", "Codigo de Instruc?o Invalido"},
    {"79", "Liquidac?o Invalida"},
    {"80", "Titulo Protestado"},
    {"81", "Movimentac?o para Titulo Baixado"},
    {"82", "Estorno para Titulo Aberto"},
    {"83", "Cep sem local cobrador"},
};
static_assert(sorted_codes(kIndusvalMotives));

// Runs the account search and stores both of its results: registered is the account that was
// matched, account the one to settle on, which differs when the matched account has a credit
// account or the database function picks another. Both are 0 when nothing matches.
void resolve(ReturnImport& r, std::string_view company, std::int64_t candidate, std::int64_t title,
             std::int64_t account_number, std::int64_t bank, int& pledged, std::int64_t& registered,
             std::int64_t& account) {
  // ResolveAccount reads this argument as well as writing it: a positive value is tried as an
  // account key before the other searches, so the candidate has to be in place before the call.
  account = candidate;
  r.ResolveAccount(company, account, 0, pledged, registered, title, account_number, bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);
}

// Stores the occurrence along with the movement date, so it has to run before motives() and
// CompleteReturnRow, which read the occurrence back from the row. The date is returned for layouts
// that reuse it in other columns; it is nullopt for "000000" or text that is not a date.
std::optional<DateTime> movement_date(ReturnImport& r, std::string_view line) {
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  r.clear(Col::DATA_MOVIMENTO);
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  r.set_date(Col::DATA_MOVIMENTO, movement);
  return movement;
}

void set_credit_date(ReturnImport& r, std::optional<DateTime> date) {
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_CREDITO, date);
}

// Splits the field into two-character codes and joins their texts. With occurrence 3 and the codes
// "5559", Voiter's table gives "CEP irregular, Nosso número inválido". The occurrence comes from
// the row, not from the line, so movement_date() must already have run.
void motives(ReturnImport& r, std::string_view line, const Slice& field, ReturnImport::MotiveTable table) {
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  r.set_text(Col::MOTIVO_REJEICAO, ReturnImport::MotiveText(occurrence, SliceText(line, field), table));
}

// ---- Voiter (653) ----

namespace voiter {
constexpr std::int64_t kBank = 653;
constexpr Slice kCompanyKey{"company key", 18, 29, Conversion::text};
constexpr Slice kAccountNumber{"account number", 24, 28, Conversion::number};
// Positions 38 to 62 hold two keys side by side, ten digits for the account and fifteen for the
// title: "0000000012" followed by "000000000000345" gives account 12 and title 345.
constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 70, Conversion::text};
constexpr Slice kSeuNumero{"SEU_NUMERO", 117, 126, Conversion::text};
constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
constexpr Slice kDiscount{"VALOR_DESCONTO", 241, 253, Conversion::amount};
constexpr Slice kCreditDate{"DATA_CREDITO", 296, 301, Conversion::date6};
constexpr Slice kMotives{"motive codes", 378, 385, Conversion::text};

// The title is searched with account 0, meaning in the whole bank, because the account is not
// known yet; the account search that follows needs the title key to pick the settling account.
void fill(ReturnImport& r, std::string_view line) {
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title =
      r.FindTitleByNossoNumero(nosso_numero, 0, SliceInteger(line, kTitleCandidate), kBank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);
  int pledged = 0;
  std::int64_t registered = 0, account = 0;
  resolve(r, SliceText(line, kCompanyKey), SliceInteger(line, kAccountCandidate), title,
          SliceInteger(line, kAccountNumber), kBank, pledged, registered, account);
  const std::optional<DateTime> movement = movement_date(r, line);
  r.clear(Col::DATA_OPERACAO);
  // CompleteReturnRow prefers the operation date when it decides whether the title is overdue.
  // Here it equals the movement date, so a line without one falls through to the credit date.
  r.set_date(Col::DATA_OPERACAO, movement);
  const Decimal expense = SliceNumber(line, kExpense);
  r.set_number(Col::VALOR_DESPESA, expense);
  // Kept as the file gives it only until CompleteReturnRow reaches its amounts, where the discount
  // is worked out again from the title's open value.
  r.set_number(Col::VALOR_DESCONTO, SliceNumber(line, kDiscount));
  // The fees come back inside the amount paid.
  Decimal paid = SliceNumber(line, kPaid);
  // With 95.00 paid and 5.00 of fees the row holds 100.00. CompleteReturnRow compares this amount
  // with the title's open value, so on a title of 100.00 the fee would otherwise be taken for a
  // discount. This has to happen before that call.
  if (expense > Decimal()) paid = paid + expense;
  r.set_number(Col::VALOR_PAGO, paid);
  set_credit_date(r, ReturnDate(SliceText(line, kCreditDate)));
  motives(r, line, kMotives, &MotiveVoiter);
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}
}  // namespace voiter

// ---- Prosper (638) ----

namespace prosper {
constexpr std::int64_t kBank = 638;
// The same twelve positions are read twice: as a number for the column, which loses leading zeros,
// and as text for the account search, which also compares the code as written.
constexpr Slice kCompanyCode{"CODIGO_EMPRESA_BANCO", 18, 29, Conversion::number};
constexpr Slice kCompanyKey{"company key", 18, 29, Conversion::text};
constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 74, Conversion::text};
constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
constexpr Slice kMotives{"motive codes", 378, 385, Conversion::text};

void fill(ReturnImport& r, std::string_view line) {
  r.set_number(Col::CODIGO_EMPRESA_BANCO, SliceNumber(line, kCompanyCode));
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title =
      r.FindTitleByNossoNumero(nosso_numero, 0, SliceInteger(line, kTitleCandidate), kBank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);
  int pledged = 0;
  std::int64_t registered = 0, account = 0;
  // This layout has no account number slice, so 0 is passed in its place; it becomes the key "0"
  // in the search steps that go by number.
  resolve(r, SliceText(line, kCompanyKey), SliceInteger(line, kAccountCandidate), title, 0, kBank,
          pledged, registered, account);
  const std::optional<DateTime> movement = movement_date(r, line);
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // No credit date is read from this layout: the movement date serves for both columns.
  set_credit_date(r, movement);
  motives(r, line, kMotives, &MotiveProsper);
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}
}  // namespace prosper

// ---- Indusval: file name and accounts as 653, titles as 246 ----

namespace indusval {
constexpr std::int64_t kAccountBank = 653;
constexpr std::int64_t kTitleBank = 246;
constexpr Slice kCompanyIdentification{"IDENTIFICACAO_EMPRESA", 18, 37, Conversion::text};
constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
constexpr Slice kTitleCandidate{"title key candidate", 39, 62, Conversion::number};
constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 82, Conversion::text};
// The same twenty positions as the title's bank number, read here as a number to search for the
// account.
constexpr Slice kAccountNumber{"account number", 63, 82, Conversion::number};
constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
constexpr Slice kCreditDate{"DATA_CREDITO", 315, 320, Conversion::date6};
constexpr Slice kMotives{"motive code", 334, 335, Conversion::text};

void fill(ReturnImport& r, std::string_view line) {
  r.set_text(Col::CODIGO_EMPRESA_BANCO, "");
  const std::string company = SliceText(line, kCompanyIdentification);
  r.set_text(Col::IDENTIFICACAO_EMPRESA, company);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  // The 24-digit title key reads as 0 when it does not fit a number (no title has such a key);
  // the 20-digit account number keeps every digit, so that it matches only an account of that
  // number.
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title =
      r.FindTitleByNossoNumero(nosso_numero, 0, SliceInteger(line, kTitleCandidate), kTitleBank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);
  int pledged = 0;
  std::int64_t registered = 0, account = 0;
  // Called directly instead of through resolve(), because the account number may have more digits
  // than a 64-bit integer holds and needs the exact-number overload. The line gives no account
  // key, so account goes in as 0 and the search starts with the account number.
  r.ResolveAccount(company, account, 0, pledged, registered, title,
                   ReturnExactNumber(SliceText(line, kAccountNumber)), kAccountBank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);
  // The returned date is not needed, since the credit date has its own field, but the call must
  // stay: it stores the occurrence that motives() reads.
  movement_date(r, line);
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  set_credit_date(r, ReturnDate(SliceText(line, kCreditDate)));
  motives(r, line, kMotives, &MotiveIndusval);
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}
}  // namespace indusval

// ---- FIDCS Exodus, on the Banco do Brasil return (1) ----

namespace exodus {
constexpr std::int64_t kBank = 1;
// Cut from the file's header line by the import loop, not from the detail line, and kept for the
// detail lines that follow it.
constexpr Slice kHeaderCreditDate{"header credit date", 95, 100, Conversion::date6};
constexpr Slice kAccountNumber{"account number", 18, 28, Conversion::number};
constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
constexpr Slice kCompanyKey{"company key", 38, 62, Conversion::text};
constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 77, Conversion::text};
constexpr Slice kCreditDate{"DATA_CREDITO", 176, 181, Conversion::date6};
constexpr Slice kExpense{"VALOR_DESPESA", 189, 201, Conversion::amount};

void fill(ReturnImport& r, std::string_view line) {
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title =
      r.FindTitleByNossoNumero(nosso_numero, 0, SliceInteger(line, kTitleCandidate), kBank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);
  int pledged = 0;
  std::int64_t registered = 0, account = 0;
  resolve(r, SliceText(line, kCompanyKey), SliceInteger(line, kAccountCandidate), title,
          SliceInteger(line, kAccountNumber), kBank, pledged, registered, account);
  const std::optional<DateTime> movement = movement_date(r, line);
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // The line's own credit date is the starting value. For an account whose pledged flag, set by
  // resolve() above, is 1, the block below replaces it.
  std::optional<DateTime> credit = ReturnDate(SliceText(line, kCreditDate));
  // A pledged account is credited on the movement date, else on the file's date.
  if (pledged == 1) {
    // The movement date wins when there is one. Otherwise a header date of "000000" leaves the
    // line's credit date as it is, while other header text takes its place, even if it cannot be
    // read as a date.
    if (movement) credit = movement;
    else if (r.header_credit_date != "000000") credit = ReturnDate(r.header_credit_date);
  }
  set_credit_date(r, credit);
  r.set_text(Col::MOTIVO_REJEICAO, "");
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}
}  // namespace exodus

constexpr std::string_view kCheckBank = "Verifique os prefixos e extensões de retorno, cadastrados no Banco.";

// Layout index 1 imports; index 0 warns; any other imports nothing.
ReturnLayoutRules rules(std::int64_t bank, std::string_view file_name_message,
                        std::string_view cnab240_message,
                        std::function<void(ReturnImport&, std::string_view)> fill) {
  // The settings the members have in common. No settles function is set, so the import loop asks
  // the bank's instruction table whether an occurrence settles, unless the caller adds a rule of
  // its own.
  ReturnLayoutRules r;
  r.bank_code = bank;
  r.file_name_message = file_name_message;
  r.cnab240_message = cnab240_message;
  r.detail_type = '1';
  r.fill_detail = std::move(fill);
  r.accepts_cnab444 = false;
  return r;
}

}  // namespace

std::string_view MotiveVoiter(std::int64_t occurrence, std::string_view code) {
  return occurrence == 3 ? find_code(kVoiterMotives, code) : std::string_view();
}

// The code itself is ignored, so a rejected line shows one dash per code: "0102" becomes "-, -".
std::string_view MotiveProsper(std::int64_t occurrence, std::string_view) {
  return occurrence == 3 ? "-" : std::string_view();
}

std::string_view MotiveIndusval(std::int64_t, std::string_view code) {
  return find_code(kIndusvalMotives, code);
}

void import_voiter(ReturnRequest& request, Session& session) {
  // Static and declared before the layout, so the joined text exists when the rules are built and
  // lives as long as they do.
  static const std::string file_name =
      "Nome do arquivo fora do padrão para o Banco Itaú.\r" + std::string(kCheckBank);
  static const ReturnLayoutRules layout = rules(
      voiter::kBank, file_name, "Layout \"CNAB240\" não disponível para o Voiter.", &voiter::fill);
  RunReturnImport(request, session, layout);
}

void import_prosper(ReturnRequest& request, Session& session) {
  static const std::string file_name =
      "Nome do arquivo fora do padrão para o Banco Prosper.\r" + std::string(kCheckBank);
  static const ReturnLayoutRules layout = rules(
      prosper::kBank, file_name, "Layout \"CNAB240\" não disponível para o Prosper.", &prosper::fill);
  RunReturnImport(request, session, layout);
}

void import_indusval(ReturnRequest& request, Session& session) {
  static const std::string file_name =
      "Nome do arquivo fora do padrão para o Indusval.\r" + std::string(kCheckBank);
  // The rules carry the account bank, so the file name check and the settling lookup both go by
  // 653; 246 is used just for the title search inside fill().
  static const ReturnLayoutRules layout =
      rules(indusval::kAccountBank, file_name, "Layout \"CNAB240\" não disponível para o Abc Brasil.",
            &indusval::fill);
  RunReturnImport(request, session, layout);
}

void import_fidcs_exodus(ReturnRequest& request, Session& session) {
  static const std::string file_name =
      "Nome do arquivo fora do padrão para o Banco do Brasil.\r" + std::string(kCheckBank);
  // Built by a lambda so that the extra settings are in place before the static is first used, and
  // are set once.
  static const ReturnLayoutRules layout = [] {
    ReturnLayoutRules r = rules(exodus::kBank, file_name,
                                "Layout \"CNAB240\" não disponível para a Factoring FIDCS EXODUS.",
                                &exodus::fill);
    r.header_credit_date_from = exodus::kHeaderCreditDate.from;
    r.header_credit_date_to = exodus::kHeaderCreditDate.to;
    // A fixed list stands in for the instruction table: occurrence 6 marks the row for the bank
    // movement, 7 does not, whatever the table says.
    const std::vector<std::int64_t> codes{1, 2, 3, 4, 5, 6, 32, 33, 67, 68, 69, 77, 79, 80, 82, 83, 84};
    // The list is captured by copy because the local vector is gone once the enclosing lambda
    // returns, long before the import calls this function.
    r.settles = [codes](std::int64_t occurrence) {
      return std::find(codes.begin(), codes.end(), occurrence) != codes.end();
    };
    return r;
  }();
  RunReturnImport(request, session, layout);
}

}  // namespace cobranca::retorno::fidc_cnab400

namespace cobranca::retorno {

void describe_fidc_cnab400_returns() {
  using namespace fidc_cnab400;
  const auto describe = [](std::string_view suffix, std::vector<Slice> header, std::vector<Slice> detail,
                           ReturnImport::MotiveTable table) {
    // The shared slices are appended here, so the calls below list just a member's own. A new
    // shared slice must be added here too, or it will be imported without being described.
    detail.insert(detail.end(), {kOccurrence, kMovementDate, kPaid, kLine});
    ReturnDescription d = cnab400_return(suffix, std::move(header), "1", std::move(detail));
    d.motives = table;
    describe_return(std::string(suffix), std::move(d));
  };
  {
    using namespace voiter;
    // The blocks keep their using directives apart: the member namespaces repeat names such as
    // kNossoNumero and kMotives, which would be ambiguous if two were open at once.
    describe("voiter", {},
             {kCompanyKey, kAccountNumber, kAccountCandidate, kTitleCandidate, kNossoNumero, kSeuNumero, kExpense,
              kDiscount, kCreditDate, kMotives},
             &MotiveVoiter);
  }
  {
    using namespace prosper;
    describe("prosper", {},
             {kCompanyCode, kCompanyKey, kSeuNumero, kAccountCandidate, kTitleCandidate, kNossoNumero, kExpense,
              kMotives},
             &MotiveProsper);
  }
  {
    using namespace indusval;
    describe("indusval", {},
             {kCompanyIdentification, kSeuNumero, kTitleCandidate, kNossoNumero, kAccountNumber, kExpense,
              kCreditDate, kMotives},
             &MotiveIndusval);
  }
  {
    using namespace exodus;
    describe("fidcs_exodus", {kHeaderCreditDate},
             {kAccountNumber, kSeuNumero, kCompanyKey, kAccountCandidate, kTitleCandidate, kNossoNumero, kCreditDate,
              kExpense},
             nullptr);
  }
}

}  // namespace cobranca::retorno
