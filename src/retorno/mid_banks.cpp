/*
 * Turns the detail lines of CNAB400 return files from six banks into result rows, with one fill
 * function per bank. Each import function builds its layout rules once and passes them, with the
 * fill function inside, to RunReturnImport. A fill function searches for the title first and then
 * for the account, because the account search takes the title key; a Keys object carries the
 * results to CompleteReturnRow. Where a motive or credit date depends on the occurrence, that code
 * must already be in the row. The descriptions at the end share the slices, but a new field has to
 * be added to both the fill function and its list.
 */
#include "retorno/mid_banks.h"

#include "retorno/bradesco.h"
#include "retorno/explain.h"
#include "retorno/rural_banestes_paulista.h"

namespace cobranca::retorno {
namespace {

// Rendimento's occurrence-3 texts that differ from the Banestes table or are not in it.
constexpr MotiveRow kRendimentoMotives[] = {
    {3, "42", "Título já existente em nossos registros. Nosso número não aceito"},
    {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente."},
    {3, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido"},
    {3, "DM", "Cliente sem Código de Flash cadastrado no cobrador"},
    {3, "DN", "Título Descontado com Prazo ZERO - Recusado"},
    {3, "DO", "Título em Prejuízo"},
    {3, "DP", "Data de Referência menor que a Data de Emissão do Título"},
    {3, "DT", "Nosso Número do Correspondente não deve ser informado"},
    {3, "EB", "HSBC não aceita endereço de sacado com mais de 38 caracteres"},
};

// BIC motives, whatever the occurrence.
struct CodeText {
  std::string_view code;
  std::string_view text;
};
// Codes are matched as exact text by bic::Motive, so the leading zero counts: "08" finds a row and
// "8" does not. The scan runs from the top, so the order is free, but a repeated code would hide
// its later row.
constexpr CodeText kBicMotives[] = {
    {"08", "Vencimento não validado"},
    {"12", "Ocorrência não cadastrada"},
    {"13", "CEP, Endereço ou praça inválido ou não atendido"},
    {"14", "Agência cobradora não permitida"},
    {"15", "Título duplicado"},
    {"16", "Sacado com nome, CNPJ/CPF inválidos"},
    {"17", "Erro dígito nosso número"},
    {"18", "Título vencido"},
    {"19", "CEP não cobrado Banco Correspondente"},
    {"99", "Título rejeitado pelo banco"},
};

// Banco do Nordeste error flags, by position in the flag field.
struct FlagText {
  int position;
  std::string_view text;
};
// Positions count from 1 at column 280 of the line, so position 23 is column 280 + 23 - 1 = 302.
// The 77 rows match the 77 columns of kNordesteFlags, 280 to 356.
constexpr FlagText kNordesteErrorFlags[] = {
    {1, "Falta valor do IOC"},
    {2, "Não permite desconto / abatimento"},
    {3, "Código do serviço inválido"},
    {4, "Novo vencimento igual/menor que o da Entrada"},
    {5, "Novo vencimento igual ao do Título"},
    {6, "Espécie documento inválida"},
    {7, "Espécie documento inexistente"},
    {8, "Tipo operação inválida"},
    {9, "Tipo operação inexistente"},
    {10, "Contrato proibido para esta carteira"},
    {11, "Falta número do contrato"},
    {12, "Proibido informar tipo de conta"},
    {13, "Tipo de Conta do Contrato Inexistente"},
    {14, "Dígito de Contrato não confere"},
    {15, "Contrato inexistente"},
    {16, "Data de Emissão Inválida"},
    {17, "Falta valor do título"},
    {18, "Vencimento Inválido"},
    {19, "Data vencimento anterior a emissão"},
    {20, "Falta vencimento desconto"},
    {21, "Data desconto inválida"},
    {22, "Data desconto posterior ao vencimento"},
    {23, "Falta valor desconto"},
    {24, "Falta mora 1 dia"},
    {25, "Banco / Agência cobrador inexistente"},
    {26, "Banco / Agência cobrador não cadastrado"},
    {27, "Código pessoa inválido"},
    {28, "Falta CEP, Banco e Agência cobrador"},
    {29, "Falta nome do sacado"},
    {30, "Falta endereço"},
    {31, "Falta cidade"},
    {32, "Falta estado"},
    {33, "Estado inválido"},
    {34, "Falta CPF/CGC do sacado"},
    {35, "Falta numeração - Bloquete emitido"},
    {36, "Título Pré-Numerado já existente"},
    {37, "Dígito do Título não confere"},
    {38, "Proibido Protestar"},
    {39, "Proibido título pré-numerado p/ correspondente"},
    {40, "Dígito Cliente/Contrato com erro"},
    {41, "Dígito nosso número com erro"},
    {42, "Título inexistente"},
    {43, "Título liquidado"},
    {44, "Título não pode ser baixado"},
    {45, "Valor nominal incorreto"},
    {46, "Proibido taxa/multa para correspondente"},
    {47, "Falta tipo de conta do contrato"},
    {48, "Tipo de conta inexistente"},
    {49, "Dígito contrato não confere"},
    {50, "Dígito do título não confere"},
    {51, "Título inexistente ou liquidado"},
    {52, "Valor abatimento inválido"},
    {53, "Data vencimento inválida"},
    {54, "Estado inválido"},
    {55, "Fata tipo de pessoa p/ alteração de CGC/CPF"},
    {56, "CPF/CGC com erro"},
    {57, "Data emissão inválida"},
    {58, "Data vencimento desconto inválida"},
    {59, "Aceite inválido para Espécie do Documento"},
    {60, "Não Aceite inválido para Espécie do Documento"},
    {61, "Banco/Agência Cobrador inválido"},
    {62, "Limite Operacional não cadastrado"},
    {63, "Título já em situação de protesto"},
    {64, "Proibido alterar vencimento título descontado"},
    {65, "Proibido informar nosso número p/ cod. carteira"},
    {66, "Falta vencimento desconto 2"},
    {67, "Data desconto 2 inválida"},
    {68, "Data desconto 2 posterior ao vencimento"},
    {69, "Falta valor desconto 2"},
    {70, "Data vencimento desconto 2 inválida"},
    {71, "IOC maior que o valor do título"},
    {72, "CEP não pertence ao Estado"},
    {73, "Seu número já existente"},
    {74, "Moeda inválida para o tipo de Operação"},
    {75, "Moeda inexistente"},
    {76, "Nosso número/dígito com erro"},
    {77, "Dias vencidos superior ao prazo de devolução"},
};

// Slice positions are 1-based with both ends included, so 38 to 62 is 25 characters. The next two
// slices split the same range: the first 10 characters are tried as the account key and the other
// 15 as the title key.
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
// The two parts are adjacent, 13 columns each. Rendimento, BIC and Banco do Nordeste add them
// together, while Industrial do Brasil and Cruzeiro do Sul take only the first.
inline constexpr Slice kExpense1{"VALOR_DESPESA, first part", 176, 188, Conversion::amount};
inline constexpr Slice kExpense2{"VALOR_DESPESA, second part", 189, 201, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};

// Holds what the two searches work on for a single line. Each fill function makes a new one, so a
// key from one line cannot reach the next. All members start at 0, and fill_industrial takes a
// title of 0 as not found.
struct Keys {
  std::int64_t title = 0;
  std::int64_t account = 0;
  // Stored as SEQUENCIAL_CONTA_ORIGINAL, while account is stored as SEQUENCIAL_CONTA_CORRENTE; the
  // two may differ, so keep them apart.
  std::int64_t registered = 0;
  // Stays 0 until the account search; the value 1 changes which date fill_bic uses for the credit.
  int pledged = 0;
};

// NOSSO_NUMERO and the title search.
std::int64_t find_title(ReturnImport& r, std::string_view line, const Slice& nosso_numero,
                        std::int64_t candidate, std::int64_t bank) {
  const std::string nosso = SliceText(line, nosso_numero);
  // Written before the search and whatever its result, so a line whose title is not found still
  // shows the bank's number. A second call for the same line replaces the number of the first.
  r.set_text(Col::NOSSO_NUMERO, nosso);
  return r.FindTitleByNossoNumero(nosso, 0, candidate, bank);
}

// The account search, from the candidate key of 38-47.
void resolve_account(ReturnImport& r, std::string_view line, Keys& k, std::string_view company,
                     std::int64_t account_number, std::int64_t bank) {
  // The candidate goes into ResolveAccount, and the two account columns are written only after
  // that call, from what k then holds. k.title is also an argument, so find_title has to run
  // before this function.
  k.account = SliceInteger(line, kAccountCandidate);
  r.ResolveAccount(company, k.account, 0, k.pledged, k.registered, k.title, account_number, bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, k.account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, k.registered);
}

// Reads the stored column and not the line, so that motives and credit rules work on the same
// value the row shows. It must be called after CODIGO_OCORRENCIA has been set for the current
// line.
std::int64_t occurrence_of(ReturnImport& r) { return r.rows().integer(r.col(Col::CODIGO_OCORRENCIA)); }

// Common starting point for all six layouts. CNAB444 is turned off here and Bocom BBM turns it on
// again afterwards; BIC and Bocom BBM also set further members on the returned object. Members
// that nobody sets keep the defaults of ReturnLayoutRules.
ReturnLayoutRules rules(std::int64_t bank, std::string_view file_name_message, std::string_view cnab240_message,
                        void (*fill)(ReturnImport&, std::string_view)) {
  ReturnLayoutRules l;
  l.bank_code = bank;
  l.file_name_message = file_name_message;
  l.cnab240_message = cnab240_message;
  l.fill_detail = fill;
  l.accepts_cnab444 = false;
  return l;
}

// ---- Industrial do Brasil ----

constexpr std::int64_t kIndustrial = 604;
inline constexpr Slice kIndustrialCompany{"company identification", 18, 37, Conversion::text};
inline constexpr Slice kIndustrialSecondNumber{"second bank title number", 63, 72, Conversion::text};
inline constexpr Slice kIndustrialMotive{"motive code", 87, 88, Conversion::text};
inline constexpr Slice kIndustrialFirstNumber{"first bank title number", 127, 134, Conversion::text};
inline constexpr Slice kIndustrialCreditDate{"DATA_CREDITO", 386, 391, Conversion::date6};

// Unlike the other layouts, this one carries two bank title numbers, so the title may be searched
// twice. The account number argument is 0 because the account is looked for by company
// identification and candidate key alone.
void fill_industrial(ReturnImport& r, std::string_view line) {
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  Keys k;
  k.title = find_title(r, line, kIndustrialFirstNumber, SliceInteger(line, kTitleCandidate), kIndustrial);
  // The second number, columns 63 to 72, is tried only when the first gave 0. This search gets no
  // candidate key, and NOSSO_NUMERO then holds the second number even if it finds nothing either.
  if (k.title == 0) k.title = find_title(r, line, kIndustrialSecondNumber, 0, kIndustrial);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, k.title);
  resolve_account(r, line, k, SliceText(line, kIndustrialCompany), 0, kIndustrial);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  SetDate(r, Col::DATA_MOVIMENTO, SliceText(line, kMovementDate));
  SetDate(r, Col::DATA_CREDITO, SliceText(line, kIndustrialCreditDate));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense1));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // A single code is looked up under the occurrence stored a few lines above. An empty code skips
  // the lookup and leaves the motive empty, as does a code the table does not have for that
  // occurrence.
  const std::string code = SliceText(line, kIndustrialMotive);
  r.set_text(Col::MOTIVO_REJEICAO,
             code.empty() ? std::string() : std::string(FindMotive(BanestesMotives(), occurrence_of(r), code)));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(k.title, k.registered, k.account);
}

// ---- Rendimento ----

constexpr std::int64_t kRendimento = 633;
inline constexpr Slice kRendimentoCompany{"company identification", 18, 37, Conversion::text};
// Lies inside the company identification, 18 to 37, so the same characters reach the account
// search twice: once within the text and once as a number.
inline constexpr Slice kRendimentoAccountNumber{"account number", 31, 36, Conversion::number};
inline constexpr Slice kRendimentoNossoNumero{"NOSSO_NUMERO", 95, 107, Conversion::text};
// Eight columns, which is room for four two-character codes.
inline constexpr Slice kRendimentoMotiveField{"motive codes", 378, 385, Conversion::text};
inline constexpr Slice kRendimentoCreditDate{"DATA_CREDITO", 386, 391, Conversion::date6};
// Nine characters from 395; a 400-column line has six of them.
inline constexpr Slice kRendimentoLine{"LINHA", 395, 403, Conversion::number};

// The title comes from a single search, with columns 48 to 62 as its candidate. The motive line
// must stay below the one that stores the occurrence, because the same code can have different
// texts under different occurrences.
void fill_rendimento(ReturnImport& r, std::string_view line) {
  r.clear(Col::CODIGO_EMPRESA_BANCO);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  Keys k;
  k.title = find_title(r, line, kRendimentoNossoNumero, SliceInteger(line, kTitleCandidate), kRendimento);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, k.title);
  resolve_account(r, line, k, SliceText(line, kRendimentoCompany), SliceInteger(line, kRendimentoAccountNumber),
                  kRendimento);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  SetDate(r, Col::DATA_MOVIMENTO, SliceText(line, kMovementDate));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense1) + SliceNumber(line, kExpense2));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  r.set_text(Col::MOTIVO_REJEICAO, rendimento::MotiveText(occurrence_of(r), SliceText(line, kRendimentoMotiveField)));
  SetDate(r, Col::DATA_CREDITO, SliceText(line, kRendimentoCreditDate));
  r.set_number(Col::LINHA, SliceNumber(line, kRendimentoLine));
  r.CompleteReturnRow(k.title, k.registered, k.account);
}

// ---- BIC ----

constexpr std::int64_t kBic = 320;
// Read in two ways: as a number for CODIGO_EMPRESA_BANCO and as text for the account search.
inline constexpr Slice kBicCompany{"company identification", 18, 27, Conversion::number};
inline constexpr Slice kBicNossoNumero{"NOSSO_NUMERO", 127, 134, Conversion::text};
inline constexpr Slice kBicMotive{"motive code", 135, 136, Conversion::text};
inline constexpr Slice kBicCreditDate{"DATA_CREDITO", 293, 298, Conversion::date6};

// Follows the common order of title, account and then the remaining columns. The order matters
// here for the credit date too, since it depends on a result of the account search.
void fill_bic(ReturnImport& r, std::string_view line) {
  r.set_number(Col::CODIGO_EMPRESA_BANCO, SliceNumber(line, kBicCompany));
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  Keys k;
  k.title = find_title(r, line, kBicNossoNumero, SliceInteger(line, kTitleCandidate), kBic);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, k.title);
  resolve_account(r, line, k, SliceText(line, kBicCompany), 0, kBic);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  SetDate(r, Col::DATA_MOVIMENTO, SliceText(line, kMovementDate));
  // Pledged accounts are credited on the occurrence date.
  SetDate(r, Col::DATA_CREDITO, SliceText(line, k.pledged == 1 ? kMovementDate : kBicCreditDate));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense1) + SliceNumber(line, kExpense2));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // The occurrence plays no part in this lookup. A code that is not in kBicMotives gives an empty
  // motive, not an error.
  r.set_text(Col::MOTIVO_REJEICAO, std::string(bic::Motive(SliceText(line, kBicMotive))));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(k.title, k.registered, k.account);
}

// ---- Bocom BBM: the Bradesco layout, its titles and accounts searched under bank 33 ----

constexpr std::int64_t kBocomBbm = 107;
constexpr std::int64_t kBocomBbmSearch = 33;
inline constexpr Slice kBocomNossoNumero{"NOSSO_NUMERO", 71, 82, Conversion::text};

// Changes three members of the Bradesco model and leaves the others at their defaults. The object
// is built on first use and then shared by fill_bocom and describe_mid_bank_returns, so the import
// and the description cannot drift apart.
const bradesco::Model& bocom_model() {
  static const bradesco::Model m = [] {
    bradesco::Model model;
    model.title_bank = kBocomBbmSearch;
    model.account_bank = kBocomBbmSearch;
    model.nosso_numero = kBocomNossoNumero;
    return model;
  }();
  return m;
}

void fill_bocom(ReturnImport& r, std::string_view line) { bradesco::FillDetail(bocom_model(), r, line); }

// ---- Banco do Nordeste ----

constexpr std::int64_t kNordeste = 4;
inline constexpr Slice kNordesteAccountNumber{"account number", 24, 30, Conversion::number};
inline constexpr Slice kNordesteNossoNumero{"NOSSO_NUMERO", 63, 70, Conversion::text};
// The credit date below lies inside this range, so its six columns must not be read as flags;
// banconordeste::MotiveText leaves them out.
inline constexpr Slice kNordesteFlags{"error flags", 280, 356, Conversion::text};
inline constexpr Slice kNordesteCreditDate{"DATA_CREDITO", 296, 301, Conversion::date6};

// The line's own number from columns 38 to 62 is also passed as the company text of the account
// search, next to the account number from columns 24 to 30.
void fill_nordeste(ReturnImport& r, std::string_view line) {
  r.set_text(Col::CODIGO_EMPRESA_BANCO, std::string());
  const std::string seu_numero = SliceText(line, kSeuNumero);
  r.set_text(Col::SEU_NUMERO, seu_numero);
  Keys k;
  k.title = find_title(r, line, kNordesteNossoNumero, SliceInteger(line, kTitleCandidate), kNordeste);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, k.title);
  resolve_account(r, line, k, seu_numero, SliceInteger(line, kNordesteAccountNumber), kNordeste);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  SetDate(r, Col::DATA_MOVIMENTO, SliceText(line, kMovementDate));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense1) + SliceNumber(line, kExpense2));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // RawSlice keeps leading blanks, so column 280 stays position 1. If blanks were dropped at the
  // front, each flag behind them would be taken for one with a lower position.
  r.set_text(Col::MOTIVO_REJEICAO, banconordeste::MotiveText(RawSlice(line, kNordesteFlags.from, kNordesteFlags.to)));
  SetDate(r, Col::DATA_CREDITO, SliceText(line, kNordesteCreditDate));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(k.title, k.registered, k.account);
}

// ---- Cruzeiro do Sul ----

constexpr std::int64_t kCruzeiro = 229;
inline constexpr Slice kCruzeiroCompany{"company identification", 21, 37, Conversion::text};
// Columns 32 to 36 are also part of the company identification, 21 to 37, which goes to the same
// account search as text.
inline constexpr Slice kCruzeiroAccountNumber{"account number", 32, 36, Conversion::number};
inline constexpr Slice kCruzeiroNossoNumero{"NOSSO_NUMERO", 63, 74, Conversion::text};
// The remittance sends the title key as the document number; it comes back here.
inline constexpr Slice kCruzeiroSeuNumero{"SEU_NUMERO", 117, 126, Conversion::text};

// SEU_NUMERO comes from columns 117 to 126 here, not from 38 to 62 as in the other fill functions
// of this group. Columns 38 to 62 still supply the candidate keys for both searches.
void fill_cruzeiro(ReturnImport& r, std::string_view line) {
  Keys k;
  k.title = find_title(r, line, kCruzeiroNossoNumero, SliceInteger(line, kTitleCandidate), kCruzeiro);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, k.title);
  resolve_account(r, line, k, SliceText(line, kCruzeiroCompany), SliceInteger(line, kCruzeiroAccountNumber),
                  kCruzeiro);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // Kept in a local because the credit date may reuse it; the view passed to SetDate below points
  // into this string.
  const std::string movement = SliceText(line, kMovementDate);
  SetDate(r, Col::DATA_MOVIMENTO, movement);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kCruzeiroSeuNumero));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense1));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // Settlements (6, 7 and 8) are credited on the movement date; other occurrences have no credit.
  const std::int64_t occurrence = occurrence_of(r);
  // Occurrence 6 with a movement date of 000000 gives no credit date, and neither does occurrence
  // 2 with a real date. In both cases SetDate receives an empty text.
  const bool credited = movement != "000000" && (occurrence == 6 || occurrence == 7 || occurrence == 8);
  SetDate(r, Col::DATA_CREDITO, credited ? std::string_view(movement) : std::string_view());
  // No motive field is read for this layout, so the column is set to an empty text for each line.
  r.set_text(Col::MOTIVO_REJEICAO, std::string());
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // The row is completed with the number read back from columns 117 to 126, while
  // SEQUENCIAL_TITULO_RECEBER keeps the result of the title search.
  const std::int64_t document_title = SliceInteger(line, kCruzeiroSeuNumero);
  r.CompleteReturnRow(document_title, k.registered, k.account);
}

}  // namespace

namespace industrial_brasil {
// The static layout is built on the first call and reused by later ones, so it must not depend on
// the request or the session. The other import functions work the same way.
void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout =
      rules(kIndustrial,
            "Nome do arquivo fora do padrão para o Banco Industrial do Brasil.\rVerifique os prefixos e extensões "
            "de retorno, cadastrados no Banco.",
            "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil.", &fill_industrial);
  RunReturnImport(request, session, layout);
}
}  // namespace industrial_brasil

namespace rendimento {
// Rendimento's own table is searched before the Banestes one, so its text wins where both have the
// code. Occurrence 3 with "42" takes the text above; "42" under another occurrence matches no row
// there and falls through to Banestes.
std::string MotiveText(std::int64_t occurrence, std::string_view field) {
  std::string text;
  AppendMotiveGroups(text, field, 2, [&](std::string_view code) {
    return FindMotive({kRendimentoMotives, BanestesMotives()}, occurrence, code);
  });
  return text;
}

void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout =
      rules(kRendimento,
            "Nome do arquivo fora do padrão para o Banco Rendimento.\rVerifique os prefixos e extensões de "
            "retorno, cadastrados no Banco.",
            "Layout \"CNAB240\" não disponível para o Rendimento.", &fill_rendimento);
  RunReturnImport(request, session, layout);
}
}  // namespace rendimento

namespace bic {
// Returns a view of a string literal, so it stays valid for the whole run. An unknown code gives
// an empty view.
std::string_view Motive(std::string_view code) {
  for (const CodeText& row : kBicMotives)
    if (row.code == code) return row.text;
  return {};
}

void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = [] {
    ReturnLayoutRules l =
        rules(kBic,
              "Nome do arquivo fora do padrão para o Banco BIC.\rVerifique os prefixos e extensões de retorno, "
              "cadastrados no Banco.",
              "Layout \"CNAB240\" não disponível para o Bic.", &fill_bic);
    // Keep in step with the detail types "178" in the description of this bank below.
    l.more_detail_types = "78";
    // Settlements (6, 7, 8) and settlement in the protest office (15); the database is not asked.
    l.settles = [](std::int64_t occurrence) {
      return occurrence == 6 || occurrence == 7 || occurrence == 8 || occurrence == 15;
    };
    return l;
  }();
  RunReturnImport(request, session, layout);
}
}  // namespace bic

namespace bocombbm {
void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = [] {
    ReturnLayoutRules l =
        rules(kBocomBbm,
              "Nome do arquivo fora do padrão para o Banco Bocom BBM.\rVerifique os prefixos e extensões de "
              "retorno, cadastrados no Banco.",
              "Layout \"CNAB240\" não disponível para o Bocom BBM.", &fill_bocom);
    // Taken from the Bradesco positions, the same slice that the description lists as its header
    // field.
    l.header_credit_date_from = bradesco::pos::kHeaderCreditDate.from;
    l.header_credit_date_to = bradesco::pos::kHeaderCreditDate.to;
    l.accepts_cnab444 = true;
    return l;
  }();
  RunReturnImport(request, session, layout);
}
}  // namespace bocombbm

namespace banconordeste {
std::string MotiveText(std::string_view flag_field) {
  // Positions 17-22 of the field (296-301 of the line) carry the credit date, not flags.
  constexpr int kCreditDateFrom = kNordesteCreditDate.from - kNordesteFlags.from + 1;
  // The limits come from the slices, 296 - 280 + 1 = 17 and 301 - 280 + 1 = 22, so moving either
  // field moves the skipped range with it.
  constexpr int kCreditDateTo = kNordesteCreditDate.to - kNordesteFlags.from + 1;
  std::string text;
  ForEachErrorFlag(flag_field, [&](int position) {
    // Leaves only this call of the lambda; later positions are still handled. Without it, digits
    // of the credit date could add false motives.
    if (position >= kCreditDateFrom && position <= kCreditDateTo) return;
    for (const FlagText& row : kNordesteErrorFlags) {
      if (row.position != position) continue;
      // The comma goes in only once there is text, so the result never starts with one. Positions
      // 2, 18 and 23 give "Não permite desconto / abatimento, Falta valor desconto", as 18 belongs
      // to the date.
      if (!trim(text).empty()) text += ", ";
      text += row.text;
    }
  });
  return text;
}

void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout =
      rules(kNordeste,
            "Nome do arquivo fora do padrão para o Banco Nordeste.\rVerifique os prefixos e extensões de retorno, "
            "cadastrados no Banco.",
            "Layout \"CNAB240\" não disponível para o Banco Nordeste", &fill_nordeste);
  RunReturnImport(request, session, layout);
}
}  // namespace banconordeste

namespace cruzeirodosul {
void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout =
      rules(kCruzeiro,
            "Nome do arquivo fora do padrão para o Banco Cruzeiro do Sul.\rVerifique os prefixos e extensões de "
            "retorno, cadastrados no Banco.",
            "Layout \"CNAB240\" não disponível para o Banco Cruzeiro do Sul.", &fill_cruzeiro);
  RunReturnImport(request, session, layout);
}
}  // namespace cruzeirodosul

// Registers one description per bank, under the same name as its namespace. The field lists are
// written by hand from the slices the fill functions read, apart from Bocom BBM, whose list comes
// from the Bradesco model.
void describe_mid_bank_returns() {
  const auto describe = [](std::string_view suffix, std::vector<Slice> header, std::string_view detail_types,
                           std::vector<Slice> detail) {
    return cnab400_return(suffix, std::move(header), detail_types, std::move(detail));
  };
  ReturnDescription d = describe("industrial_brasil", {}, "1",
                                 {kIndustrialCompany, kSeuNumero, kAccountCandidate, kTitleCandidate,
                                  kIndustrialSecondNumber, kIndustrialMotive, kOccurrence, kMovementDate,
                                  kExpense1, kPaid, kIndustrialFirstNumber, kIndustrialCreditDate, kLine});
  // Looks up a single code in the same table as fill_industrial, so both give the same text.
  d.motives = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive(BanestesMotives(), occurrence, code);
  };
  describe_return("industrial_brasil", std::move(d));

  // Assigning a complete new description makes d usable again after the move and drops the
  // previous bank's motive lookup.
  d = describe("rendimento", {}, "1",
               {kRendimentoCompany, kRendimentoAccountNumber, kSeuNumero, kAccountCandidate, kTitleCandidate,
                kRendimentoNossoNumero, kOccurrence, kMovementDate, kExpense1, kExpense2, kPaid,
                kRendimentoMotiveField, kRendimentoCreditDate, kRendimentoLine});
  // The tables must be in the same order as in rendimento::MotiveText, or a code found in both
  // would be described with a different text from the one imported.
  d.motives = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive({kRendimentoMotives, BanestesMotives()}, occurrence, code);
  };
  describe_return("rendimento", std::move(d));

  d = describe("bic", {}, "178",
               {kBicCompany, kSeuNumero, kAccountCandidate, kTitleCandidate, kOccurrence, kMovementDate,
                kBicNossoNumero, kBicMotive, kExpense1, kExpense2, kPaid, kBicCreditDate, kLine});
  // The occurrence is accepted to fit the common signature and then ignored.
  d.motives = [](std::int64_t, std::string_view code) { return bic::Motive(code); };
  describe_return("bic", std::move(d));

  d = describe("bocombbm", {bradesco::pos::kHeaderCreditDate}, "1", bradesco::DetailFields(bocom_model()));
  d.motives = bocom_model().motives;
  describe_return("bocombbm", std::move(d));

  d = describe("banconordeste", {}, "1",
               {kSeuNumero, kAccountCandidate, kTitleCandidate, kNordesteAccountNumber, kNordesteNossoNumero,
                kOccurrence, kMovementDate, kExpense1, kExpense2, kPaid, kNordesteFlags, kNordesteCreditDate, kLine});
  // Sets motive_text and not motives, because this field holds flags whose meaning is their
  // position; there is no code to look up, so the whole field is passed on.
  d.motive_text = [](std::int64_t, std::string_view field) { return banconordeste::MotiveText(field); };
  describe_return("banconordeste", std::move(d));

  // No motive lookup is set, in line with fill_cruzeiro, which leaves the motive empty.
  describe_return("cruzeirodosul",
                  describe("cruzeirodosul", {}, "1",
                           {kCruzeiroCompany, kCruzeiroAccountNumber, kTitleCandidate, kAccountCandidate,
                            kCruzeiroNossoNumero, kOccurrence, kMovementDate, kCruzeiroSeuNumero, kExpense1, kPaid,
                            kLine}));
}

}  // namespace cobranca::retorno
