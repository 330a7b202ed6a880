/*
 * Imports bank return files for a family of institutions that share the Bradesco detail layout,
 * each expressed as data instead of its own parser. A Member holds what differs: bank codes,
 * messages, field positions, switches in the Bradesco model and the settling test. Each import
 * function turns its Member into ReturnLayoutRules once, through rules_of, and hands them to
 * RunReturnImport with the request and session. The description function at the end reads the same
 * Member objects, so the positions it publishes are those the import uses. The rules keep a
 * reference to their Member, which is why the Members are function-local statics.
 */
#include "retorno/fidc_bradesco.h"

#include <algorithm>
#include <initializer_list>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "retorno/bradesco.h"
#include "retorno/explain.h"

namespace cobranca::retorno::fidc_bradesco {
namespace {

using bradesco::Model;

// Factoring NA: texts for occurrence 39 (instruction refused) and 3 (entry refused) only.
struct NaMotive {
  // Compared as text, so the leading zero matters: "01" matches and "1" does not.
  std::string_view code;
  // An empty text means the code has no meaning under this occurrence. Code 26 is empty here but
  // has a text for occurrence 3, and code 27 is the reverse.
  std::string_view occurrence39;
  std::string_view occurrence3;
};

constexpr NaMotive kFactoringNaMotives[] = {
    {"01", "CEP Inválido", "CEP Inválido"},
    {"02", "Estado Inválido", "Estado Inválido"},
    {"03", "Título já Baixado", "Título já Baixado"},
    {"04", "Título já Liquidado", "Título já Liquidado"},
    {"05", "CPF ou CNPJ Inválido", "CPF ou CNPJ Inválido"},
    {"06", "Nosso Número Inválido", ""},
    {"07", "Nosso Número Duplicado", "Nosso Número Duplicado"},
    {"08", "Valor de Abatimento Inválido", "Valor de Abatimento Inválido"},
    {"09", "Título em Cartório", "Título em Cartório"},
    {"10", "Registro Duplicado", "Registro Duplicado"},
    {"11", "Título já Cadastrado", "Título já Cadastrado"},
    {"12", "Código da Instrução/Ocorrência Inválido", "Código de Ocorrência Inválido"},
    {"13", "Valor Inválido", "Valor Inválido"},
    {"14", "Data de Vencimento Inválida", "Data de Vencimento Inválida"},
    {"15", "Data de Emissão Inválida", "Data de Emissão Inválida"},
    {"16", "Dados do Sacado Inválidos", "Dados do Sacado Inválidos"},
    {"17", "Dados do Desconto Inválidos", "Dados do Desconto Inválidos"},
    {"18", "Prazo de Protesto Inválido", "Prazo de Protesto Inválido"},
    {"19", "Protesto Emitido", "Protesto Emitido"},
    {"20", "Protesto não Permitido", "Protesto não Permitido"},
    {"21", "Dados do Sacador Avalista Inválidos", "Dados do Sacador Avalista Inválidos"},
    {"22", "Número Inválido", "Número Inválido"},
    {"23", "Título não Cadastrado", "Título não Cadastrado"},
    {"24", "Banco Inválido", "Banco Inválido"},
    {"25", "Abatimento + Desconto Maior que o Valor do Título",
     "Abatimento + Desconto Maior que o Valor do Título"},
    {"26", "", "Título não Aceito para a Operação"},
    {"27", "Instrução não Permitida para a Conta", ""},
    {"28", "", "Sacado Proibido de Operar"},
    {"30", "Título já Vencido", ""},
    {"31", "Prazo de Prorrogação Inválido", ""},
    {"32", "", "DANFE Inválido"},
    {"33", "", "Homologação de Pré-Impresso não Realizada"},
    {"34", "Instrução não Autorizada pela Agência Bancária", ""},
};
// Checked at compile time, so a row added out of order stops the build. Equal neighbours still
// pass, and the lookup would then return the first of them.
static_assert(std::is_sorted(std::begin(kFactoringNaMotives), std::end(kFactoringNaMotives),
                             [](const NaMotive& a, const NaMotive& b) { return a.code < b.code; }));

// Finaxis: the Bradesco table with two texts replaced.
struct MotiveOverride {
  // Occurrence and motive must both match for the replacement to apply: motive 42 is replaced
  // under 27, but under 32 it keeps the Bradesco text.
  int occurrence;
  std::string_view motive;
  std::string_view text;
};
constexpr MotiveOverride kFinaxisOverrides[] = {
    {27, "42", "Código para baixa/devolução via Telefinaxis inválido"},
    {32, "28", "Código de desconto via TeleFinaxis inválido"},
};

// Returns an owning string because the text is joined at run time; Member therefore stores it as
// std::string, while its CNAB 240 message can be a view of a literal.
std::string message(std::string_view first_sentence) {
  return std::string(first_sentence) + "\rVerifique os prefixos e extensões de retorno, cadastrados no Banco.";
}

// Settles when the occurrence is one of the member's codes, whatever the database says.
std::function<bool(std::int64_t)> settles_on(std::initializer_list<std::int64_t> codes) {
  // An initializer_list does not own its elements, and a braced list written in the call is gone
  // once that expression ends. The vector copy, captured by value below, keeps the codes alive as
  // long as the returned function.
  std::vector<std::int64_t> list(codes);
  return [list](std::int64_t occurrence) {
    return std::find(list.begin(), list.end(), occurrence) != list.end();
  };
}

// Filled by position in the member functions below, so a field added or moved here must be matched
// in each of those braced lists.
struct Member {
  std::int64_t bank;                       // file-name check, account search and settling
  std::string file_name_message;
  std::string_view cnab240_message;
  bool cnab444;                            // layout index 2 imports as 1
  Slice header_credit_date = bradesco::pos::kHeaderCreditDate;
  // Carries its own title_bank and account_bank, which can differ from bank above, as they do for
  // qi_quata.
  Model model;
  std::function<bool(std::int64_t)> settles;  // null: OccurrenceSettlesTitle(bank)
};

// The rules of a member that lives as long as the program.
ReturnLayoutRules rules_of(const Member& k) {
  // Must be given a Member with static lifetime, since the rules hold a reference to it and not a
  // copy. A temporary would leave fill_detail dangling after the return.
  ReturnLayoutRules r;
  r.bank_code = k.bank;
  r.file_name_message = k.file_name_message;
  r.cnab240_message = k.cnab240_message;
  r.header_credit_date_from = k.header_credit_date.from;
  r.header_credit_date_to = k.header_credit_date.to;
  r.detail_type = '1';
  // Captures the Member by reference, so each detail line is read with the model stored there.
  r.fill_detail = [&k](ReturnImport& i, std::string_view line) { bradesco::FillDetail(k.model, i, line); };
  r.settles = k.settles;
  r.accepts_cnab444 = k.cnab444;
  return r;
}

// Shared by the members that settle on these three codes; sulinvest spells out a longer list and
// factoring_na an unrelated one.
const auto kBaseSettling = {std::int64_t{6}, std::int64_t{15}, std::int64_t{17}};

// Starts from the Bradesco defaults with one bank for both title and account searches; callers
// then override only what differs.
Model model(std::int64_t bank) {
  Model m;
  m.title_bank = bank;
  m.account_bank = bank;
  return m;
}

}  // namespace

// Gives an empty view in three cases: an occurrence other than 39 or 3, a code not in the table,
// and a code with no text for that occurrence. For example, "06" gives a text under 39 and an
// empty one under 3.
std::string_view MotiveFactoringNa(std::int64_t occurrence, std::string_view motive) {
  if (occurrence != 39 && occurrence != 3) return {};
  const auto it = std::find_if(std::begin(kFactoringNaMotives), std::end(kFactoringNaMotives),
                               [&](const NaMotive& e) { return e.code == motive; });
  if (it == std::end(kFactoringNaMotives)) return {};
  return occurrence == 39 ? it->occurrence39 : it->occurrence3;
}

std::string_view MotiveFinaxis(std::int64_t occurrence, std::string_view motive) {
  // The replacements are tried first, because the Bradesco lookup below would otherwise answer
  // with its own text for the same pair.
  for (const auto& o : kFinaxisOverrides)
    if (o.occurrence == occurrence && o.motive == motive) return o.text;
  return bradesco::Motive(occurrence, motive);
}

const Member& athena_member() {
  static const Member member{237, message("Nome do arquivo fora do padrão para o Banco Athena."),
                             "Layout \"CNAB240\" não disponível para o Athena.", true,
                             bradesco::pos::kHeaderCreditDate, model(237), settles_on(kBaseSettling)};
  return member;
}

void import_athena(ReturnRequest& request, Session& session) {
  // Built on the first call and reused by later ones. Building it also constructs the Member
  // first, so at program exit the rules are destroyed before the Member they refer to.
  static const ReturnLayoutRules rules = rules_of(athena_member());
  RunReturnImport(request, session, rules);
}

// Titles are searched as Bradesco's; the file name, the account and the settling are QI SCD's.
const Member& qi_quata_member() {
  static const Member member = [] {
    Model m = model(329);
    // Only the title search moves to 237; account_bank keeps the 329 set by model.
    m.title_bank = 237;
    return Member{329, message("Nome do arquivo fora do padrão para o Banco QI SCD."),
                     "Layout \"CNAB240\" não disponível para o Bradesco.", true,
                     bradesco::pos::kHeaderCreditDate, m, nullptr};
  }();
  return member;
}

void import_qi_quata(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(qi_quata_member());
  RunReturnImport(request, session, rules);
}

const Member& uy3_member() {
  static const Member member{457, message("Nome do arquivo fora do padrão para o Banco UY3."),
                             "Layout \"CNAB240\" não disponível para o UY3.", true,
                             bradesco::pos::kHeaderCreditDate, model(457), nullptr};
  return member;
}

void import_uy3(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(uy3_member());
  RunReturnImport(request, session, rules);
}

const Member& finaxis_member() {
  static const Member member = [] {
    Model m = model(94);
    // Replaces the motive lookup in the model, which also reaches the published description
    // through d.motives.
    m.motives = &MotiveFinaxis;
    return Member{94, message("Nome do arquivo fora do padrão para o Banco Finaxis."),
                     "Layout \"CNAB240\" não disponível para o Finaxis.", true,
                     bradesco::pos::kHeaderCreditDate, m, nullptr};
  }();
  return member;
}

void import_finaxis(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(finaxis_member());
  RunReturnImport(request, session, rules);
}

const Member& sifra_opiniao_member() {
  static const Member member = [] {
    Model m = model(348);
    // Slice ends are inclusive: the header date below, 126 to 131, covers the six characters of a
    // date6, and this field covers 15.
    m.nosso_numero = {"NOSSO_NUMERO", 127, 141, Conversion::text};
    m.company = {"company identification", 18, 28, Conversion::text};
    m.expense = false;
    m.operation_date = false;
    m.credit = Model::Credit::movement;
    return Member{348, message("Nome do arquivo fora do padrão para o Banco Sifra/Opinião."),
                     "Layout \"CNAB240\" não disponível para o Bradesco.", false,
                     {"header credit date", 126, 131, Conversion::date6}, m, nullptr};
  }();
  return member;
}

void import_sifra_opiniao(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(sifra_opiniao_member());
  RunReturnImport(request, session, rules);
}

const Member& vale_cred_member() {
  static const Member member = [] {
    Model m = model(237);
    m.operation_date = false;
    return Member{237, message("Nome do arquivo fora do padrão para o Factoring ValeCred."),
                     "Layout \"CNAB240\" não disponível para a ValeCred.", false,
                     bradesco::pos::kHeaderCreditDate, m, settles_on(kBaseSettling)};
  }();
  return member;
}

void import_vale_cred(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(vale_cred_member());
  RunReturnImport(request, session, rules);
}

const Member& sulinvest_member() {
  static const Member member = [] {
    Model m = model(237);
    m.operation_date = false;
    // The braced list adds 90 and 92 to the three base codes, so those two occurrences settle here
    // but not for vale_cred or red_factoring, which use the same bank 237.
    return Member{237, message("Nome do arquivo fora do padrão para o Banco Bradesco."),
                     "Layout \"CNAB240\" não disponível para o Bradesco.", false,
                     bradesco::pos::kHeaderCreditDate, m, settles_on({6, 15, 17, 90, 92})};
  }();
  return member;
}

void import_sulinvest(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(sulinvest_member());
  RunReturnImport(request, session, rules);
}

const Member& red_factoring_member() {
  static const Member member = [] {
    Model m = model(237);
    m.operation_date = false;
    m.credit = Model::Credit::movement;
    return Member{237, message("Nome do arquivo fora do padrão para o Banco Bradesco."),
                     "Layout \"CNAB240\" não disponível para o Bradesco.", false,
                     bradesco::pos::kHeaderCreditDate, m, settles_on(kBaseSettling)};
  }();
  return member;
}

void import_red_factoring(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(red_factoring_member());
  RunReturnImport(request, session, rules);
}

const Member& factoring_na_member() {
  static const Member member = [] {
    Model m = model(237);
    // This layout takes the number from 63 to 79, 17 characters, where sifra_opiniao reads 127 to
    // 141.
    m.nosso_numero = {"NOSSO_NUMERO", 63, 79, Conversion::text};
    m.company_identification = false;
    m.expense_second_part = false;
    m.operation_date = false;
    m.credit = Model::Credit::movement_when_zero;
    m.motives = &MotiveFactoringNa;
    // The settling list shares no code with the base one: occurrence 6 settles a title for
    // vale_cred but not here, while 5 does. The header date also sits elsewhere, at 296 to 301.
    return Member{237, message("Nome do arquivo fora do padrão para o Banco Bradesco."),
                     "Layout \"CNAB240\" não disponível para o Factoring NA.", false,
                     {"header credit date", 296, 301, Conversion::date6}, m, settles_on({5, 36, 37, 53})};
  }();
  return member;
}

void import_factoring_na(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = rules_of(factoring_na_member());
  RunReturnImport(request, session, rules);
}

}  // namespace cobranca::retorno::fidc_bradesco

namespace cobranca::retorno {

// Registers one description per member under its suffix. Calling it constructs the Members if no
// import has run yet.
void describe_fidc_bradesco_returns() {
  using namespace fidc_bradesco;
  const auto describe = [](std::string_view suffix, const Member& m) {
    // The record type "1" repeats the detail_type set in rules_of, so a change to one needs the
    // other.
    ReturnDescription d = cnab400_return(suffix, {m.header_credit_date}, "1", bradesco::DetailFields(m.model));
    d.motives = m.model.motives;
    describe_return(std::string(suffix), std::move(d));
  };
  describe("athena", athena_member());
  describe("qi_quata", qi_quata_member());
  describe("uy3", uy3_member());
  describe("finaxis", finaxis_member());
  describe("sifra_opiniao", sifra_opiniao_member());
  describe("vale_cred", vale_cred_member());
  describe("sulinvest", sulinvest_member());
  describe("RedFactoring", red_factoring_member());
  describe("factoring_na", factoring_na_member());
}

}  // namespace cobranca::retorno
