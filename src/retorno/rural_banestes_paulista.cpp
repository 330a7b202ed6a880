/*
 * Imports the CNAB 400 returns of three banks and supplies the texts of their rejections. Each
 * import function hands RunReturnImport a set of rules whose fill function turns a detail line
 * into a row: it finds the title and the account first, copies the remaining fields, builds the
 * motive text and ends with CompleteReturnRow. The banks differ mainly in how a rejection is told:
 * Rural by flags at fixed positions, Banestes by two-character codes read under the occurrence,
 * Paulista by the occurrence code itself. A last function describes the three layouts from the
 * same slices and motive functions, so a change to a position or a text reaches import and
 * description together.
 */
#include "retorno/rural_banestes_paulista.h"

#include <iterator>
#include <vector>

#include "retorno/explain.h"

namespace cobranca::retorno {
namespace {

// A code has a meaning just together with its occurrence, so both make up the key: 05 is an
// invalid due date under occurrence 3, but under 15 it is a write-off asked for a title already
// written off or settled. Code 14 has the same text under 3 and 16 and still needs a row for each.
constexpr MotiveRow kBanestesMotives[] = {
    // Occurrence 3: entry rejected.
    {3, "03", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
    {3, "04", "Sigla do Estado inválida"},
    {3, "05", "Data de Vencimento inválida ou fora do prazo mínimo"},
    {3, "06", "Código do Banco inválido"},
    {3, "08", "Nome do sacado não informado"},
    {3, "10", "Logradouro não informado"},
    {3, "14", "Registro em duplicidade"},
    {3, "19", "Data de desconto inválida ou maior que a data de vencimento"},
    {3, "20", "Valor de IOF não numérico"},
    {3, "22", "Valor de desconto + abatimento maior que o valor do título"},
    {3, "25", "CNPJ ou CPF do sacado inválido (aceito com restrições)"},
    {3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
    {3, "27", "Data de emissão do título inválida"},
    {3, "28", "Seu número não informado"},
    {3, "29", "CEP é igual a espaço ou zeros; ou não numérico"},
    {3, "30", "Valor do título não numérico ou inválido"},
    {3, "36", "Valor de permanência não numérico"},
    {3, "37", "Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título"},
    {3, "38", "Valor de desconto/abatimento não numérico ou inválido"},
    {3, "39", "Valor de abatimento não numérico"},
    {3, "42", "Título já existente em nossos registros. Nosso número não aceito "},
    {3, "43", "Título enviado em duplicidade nesse movimento"},
    {3, "44", "Título zerado ou em branco; ou não numérico na remessa"},
    {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente"},
    {3, "53", "Prazo de vencimento do título excede ao da contratação"},
    {3, "54", "Banco informado não é nosso correspondente 140-142"},
    {3, "55", "Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas"},
    {3, "56", "Nosso número no correspondente não foi informado"},
    {3, "57", "Remessa contendo duas instruções incompatíveis - não protestar e dias de protesto ou prazo para protesto inválido."},
    {3, "58", "Entradas Rejeitadas - Reprovado no Represamento para Análise"},
    {3, "60", "CNPJ/CPF do sacado inválido - título recusado"},
    {3, "87", "Excede Prazo máximo entre emissão e vencimento"},
    {3, "AE", "Título não possui abatimento"},
    {3, "AG", "Movimento não permitido - Título à vista ou contra apresentação"},
    {3, "AK", "Título pertence a outro cliente"},
    {3, "AL", "Sacado impedido de entrar nesta cobrança"},
    {3, "AY", "Título deve estar em aberto e vencido para acatar protesto"},
    {3, "BC", "Análise gerencial-sacado inválido p/operação crédito"},
    {3, "BD", "Análise gerencial-sacado inadimplente"},
    {3, "BE", "Análise gerencial-sacado difere do exigido"},
    {3, "BF", "Análise gerencial-vencto excede vencto da operação de crédito"},
    {3, "BG", "Análise gerencial-sacado com baixa liquidez"},
    {3, "BH", "Análise gerencial-sacado excede concentração"},
    {3, "CB", "Título possui protesto efetivado/a efetivar hoje"},
    {3, "CC", "Valor de iof incompatível com a espécie documento"},
    {3, "CD", "Efetivação de protesto sem agenda válida"},
    {3, "CE", "Título não aceito - pessoa física"},
    {3, "CF", "Excede prazo máximo da entrada ao vencimento"},
    {3, "CG", "Título não aceito - por análise gerencial"},
    {3, "CH", "Título em espera - em análise pelo banco"},
    {3, "CJ", "Análise gerencial-vencto do titulo abaixo przcurto"},
    {3, "CK", "Análise gerencial-vencto do titulo abaixo przlongo"},
    {3, "CS", "Título rejeitado pela checagem de duplicatas"},
    {3, "CT", "Título já baixado"},
    {3, "DA", "Análise gerencial - Entrada de Título Descontado com limite cancelado"},
    {3, "DB", "Análise gerencial - Entrada de Título Descontado com limite vencido"},
    {3, "DC", "Análise gerencial - cedente com limite cancelado"},
    {3, "DD", "Análise gerencial - cedente é sacado e teve seu limite cancelado"},
    {3, "DE", "Análise gerencial - apontamento no Serasa"},
    {3, "DG", "Endereço sacador/avalista não informado"},
    {3, "DH", "Cep do sacador/avalista não informado"},
    {3, "DI", "Cidade do sacador/avalista não informado"},
    {3, "DJ", "Estado do sacador/avalista inválido ou n informado"},
    // Occurrence 15: write-off rejected.
    {15, "05", "Solicitação de baixa para título já baixado ou liquidado"},
    {15, "06", "Solicitação de baixa para título não registrado no sistema"},
    {15, "08", "Solicitação de baixa para título em float"},
    // Occurrence 16: instruction rejected.
    {16, "04", "Data de vencimento não numérica ou inválida"},
    {16, "14", "Registro em duplicidade"},
    {16, "20", "Campo livre não informado"},
    {16, "21", "Título não registrado no sistema"},
    {16, "22", "Título baixado ou liquidado"},
    {16, "27", "Instrução não aceita, por não ter sido emitida ordem de protesto ao cartório"},
    {16, "28", "Título tem instrução de cartório ativa"},
    {16, "29", "Título não tem instrução de carteira ativa"},
    {16, "30", "Existe instrução de não protestar, ativa para o título"},
    {16, "37", "Título Descontado - Instrução não permitida para a carteira"},
    {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
    {16, "39", "Título em cartório"},
    {16, "40", "Instrução recusada - Reprovado no Represamento para Análise"},
    {16, "99", "Ocorrência desconhecida na remessa"},
};

// Positions of the error-flag field of Banco Rural; positions 24, 26, 41, 46, 51, 53, 54, 57
// and 58 carry no text.
struct ErrorFlagRow {
  // Counted from 1 at the start of the flag field, not of the line. Flag 1 stands at line position
  // 334 and flag 61 at 394, so the line position is the flag plus 333.
  int position;
  std::string_view text;
};
// Because of the gaps in the numbering, a row's index does not give its position: position 23 sits
// at index 22, but position 25 at index 23. Lookups therefore have to compare the position field
// and must not index the array.
constexpr ErrorFlagRow kRuralErrorFlags[] = {
    {1, "CÓDIGO MOEDA INVÁLIDO"},
    {2, "CÓDIGO MOEDA INVÁLIDO PARA SEGURO - REAIS"},
    {3, "CÓDIGO MOEDA / MORA INCONSISTENTES"},
    {4, "VALOR EM REAIS - MORA EM MOEDA"},
    {5, "PROIBIDO PROTESTAR - TÍTULO NÃO VENCIDO"},
    {6, "ESPÉCIE DOCUMENTO INVÁLIDA"},
    {7, "ESPÉCIE DOCUMENTO INEXISTENTE"},
    {8, "TIPO DE OPERAÇÃO INV. P/ SEGUROS C/ IOS"},
    {9, "TIPO DE OPERAÇÃO INEXISTENTE"},
    {10, "CONTRATO PROIBIDO PARA ESTA CARTEIRA"},
    {11, "FALTA NÚMERO DO CONTRATO"},
    {12, "PROIBIDO INFORMAR TIPO DE CONTA"},
    {13, "TIPO DE CONTA DO CONTRATO INEXISTENTE"},
    {14, "DÍGITO DO CONTRATO NÃO CONFERE"},
    {15, "CONTRATO INEXISTENTE"},
    {16, "DATA DA EMISSÃO INVÁLIDA"},
    {17, "VALOR DO TÍTULO INVÁLIDO"},
    {18, "DATA VENCIMENTO INVÁLIDA"},
    {19, "DATA DE VENCIMENTO ANTERIOR À EMISSÃO"},
    {20, "FALTA VENCIMENTO DESCONTO"},
    {21, "DATA VENCIMENTO DESCONTO INVÁLIDA"},
    {22, "DATA DESCONTO POSTERIOR AO VENCIMENTO"},
    {23, "FALTA VALOR DESCONTO"},
    {25, "BANCO/AGÊNCIA COBRADOR INEXISTENTE"},
    {27, "VALOR/TAXA DE MORA MUITO ALTO"},
    {28, "FALTA CEP, BANCO E AGÊNCIA COBRADOR"},
    {29, "FALTA NOME DO SACADO"},
    {30, "FALTA ENDEREÇO"},
    {31, "FALTA CIDADE"},
    {32, "FALTA ESTADO"},
    {33, "ESTADO INVÁLIDO"},
    {34, "FALTA CPF/CGC DO SACADO"},
    {35, "FALTA NUMERAÇÃO - BLOQUETE CLIENTE"},
    {36, "TÍTULO PRÉ-NUMERADO JÁ EXISTENTE"},
    {37, "DÍGITO NOSSO NÚMERO NÃO CONFERE"},
    {38, "SERVIÇO INVÁLIDO"},
    {39, "REGISTRO 2 - MENSAGEM INVÁLIDO OU INEXIST."},
    {40, "DÍGITO DO CLIENTE /CONTRATO COM ERRO"},
    {42, "TÍTULO INEXISTENTE"},
    {43, "TÍTULO LIQUIDADO"},
    {44, "TÍTULO NÃO PODE SER BAIXADO"},
    {45, "VALOR NOMINAL INCORRETO"},
    {47, "FALTA TIPO DE CONTA DO CONTRATO"},
    {48, "CPF/CNPJ DO SACADOR COM ERRO"},
    {49, "CPF/CNPJ DO SACADOR IGUAL CPF/CNPJ DO CEDENTE"},
    {50, "CPF/CNPJ DO SACADOR IGUAL CPF/CNPJ DO SACADO"},
    {52, "VALOR ABATIMENTO INVÁLIDO"},
    {55, "FALTA TIPO DE PESSOA PARA ALTERAR CGC/CPF"},
    {56, "CPF/CNPJ DO SACADO COM ERRO"},
    {59, "ACEITE INVÁLIDO PARA ESPÉCIE DOCUMENTO"},
    {60, "ALTERAÇÃO PRAZO PROTESTO INVÁLIDO"},
    {61, "DEPOSITÁRIA NÃO CADASTRADA"},
};

// Banco Paulista tells a rejection by the occurrence code: each text answers to its code of
// occurrence 3 and to the same code plus 50.
struct PaulistaRow {
  // Kept as the two characters of the line, leading zero included, since the match is made on
  // text: "3" would not find "03".
  std::string_view code;
  // Written out in full because the comparison is on text. In a new row the two codes have to be
  // kept 50 apart by hand, as in 03 with 53 or 40 with 90.
  std::string_view code_plus_50;
  std::string_view text;
};
// The first code column runs from 03 to 40 and the second from 53 to 90. They do not overlap, so a
// code answers to at most one row and the order of the rows does not affect the result. Numbers
// 31, 32 and 34 to 39 have no text, and neither have the same numbers plus 50.
constexpr PaulistaRow kPaulistaMotives[] = {
    {"03", "53", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
    {"04", "54", "Sigla do Estado inválida"},
    {"05", "55", "Moeda não Cadastrada"},
    {"06", "56", "Espécie de Documento Inválida"},
    {"07", "57", "Data Emissão Posterior a Data de Entrada"},
    {"08", "58", "Código da Carteira Inválida"},
    {"09", "59", "Moeda invalida para esta Carteira"},
    {"10", "60", "Contrato Proibido para esta Carteira"},
    {"11", "61", "Falta Número do Contrato"},
    {"12", "62", "Tipo de Conta Contrato Proibido"},
    {"13", "63", "Falta Tipo de Conta do Contrato"},
    {"14", "64", "Dígito Contrato Não Confere"},
    {"15", "65", "Contrato Inexistente"},
    {"16", "66", "Data Emissão Inválida"},
    {"17", "67", "Falta Valor do Título"},
    {"18", "68", "Data Vencimento Inválida ou Prazo Curto"},
    {"19", "69", "Data Vencimento Anterior a Emissão"},
    {"20", "70", "Falta Vencimento Desconto"},
    {"21", "71", "Vencimento Desconto Inválido"},
    {"22", "72", "Vencimento Desconto Posterior Vencimento do Título"},
    {"23", "73", "Falta valor Desconto"},
    {"24", "74", "Valor Desconto Maior que Valor do Título"},
    {"25", "75", "Falta Agência Cobradora"},
    {"26", "76", "Agencia Cobradora não Cadastrada"},
    {"27", "77", "Cobradora Inexistente"},
    {"28", "78", "Falta CEP e Cobradora"},
    {"29", "79", "Falta Nome do Sacado"},
    {"30", "80", "Falta Endereço Sacado"},
    {"33", "83", "Unidade da Federação Inválida"},
    {"40", "90", "Abatimento Maior que Valor do Título"},
};

// The fields the three layouts read alike.
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
// SEU_NUMERO is read both whole, as text, and split into two numbers: ten characters for the
// account key and the next fifteen for the title key. A field of 0000000012 followed by
// 000000000000345 gives account candidate 12 and title candidate 345. They are starting points for
// the searches, not results.
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
// Positions count from 1 and include both ends, so 109 to 110 is two characters and the line
// number below ends at the last position, 400.
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
// Rural and Paulista read this field. Banestes takes its credit date from the movement date, which
// is why this slice stays out of the common list of the descriptions.
inline constexpr Slice kCreditDate{"DATA_CREDITO", 296, 301, Conversion::date6};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};

// Holds what the searches of one line yield until the end of the fill function, where
// CompleteReturnRow receives title, registered and account in that order. The three have the same
// type, so the compiler cannot notice two of them exchanged. A fresh object per line starts at
// zero, so no key carries over from the line before.
struct Keys {
  std::int64_t title = 0;
  std::int64_t account = 0;
  // Goes to SEQUENCIAL_CONTA_ORIGINAL, while account goes to SEQUENCIAL_CONTA_CORRENTE. The fill
  // functions pass on both, so neither can stand in for the other.
  std::int64_t registered = 0;
  int pledged = 0;
};

// SEU_NUMERO, the title search by NOSSO_NUMERO and the account search, as the three do them.
Keys find_title_and_account(ReturnImport& r, std::string_view line, std::int64_t bank, const Slice& seu_numero,
                            const Slice& title_candidate, const Slice& nosso_numero,
                            const Slice& account_candidate, const Slice& company) {
  // The title search has to come before the account search, because ResolveAccount is given the
  // title found. The slices are parameters since the banks differ here in positions alone; the
  // steps and their order are the same for the three.
  Keys k;
  r.set_text(Col::SEU_NUMERO, SliceText(line, seu_numero));
  const std::int64_t candidate = SliceInteger(line, title_candidate);
  const std::string nosso = SliceText(line, nosso_numero);
  r.set_text(Col::NOSSO_NUMERO, nosso);
  k.title = r.FindTitleByNossoNumero(nosso, 0, candidate, bank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, k.title);
  // The number read from the line is just the starting value. ResolveAccount receives it with the
  // company identification and the title, and the two account columns are written from what the
  // variables hold after the call. Moving those writes above the call would store the unresolved
  // candidate and a zero.
  k.account = SliceInteger(line, account_candidate);
  r.ResolveAccount(SliceText(line, company), k.account, 0, k.pledged, k.registered, k.title, 0, bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, k.account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, k.registered);
  return k;
}

// Reads the occurrence back from the row and not from the line, so the motive is looked up under
// the very value the row holds. CODIGO_OCORRENCIA must already be set for the current line when
// this is called.
std::int64_t occurrence_of(ReturnImport& r) { return r.rows().integer(r.col(Col::CODIGO_OCORRENCIA)); }

// ---- Banco Rural ----

constexpr std::int64_t kRural = 453;
inline constexpr Slice kRuralCompany{"company identification", 18, 31, Conversion::text};
inline constexpr Slice kRuralNossoNumero{"NOSSO_NUMERO", 63, 69, Conversion::text};
// Sixty-one characters, one for each flag position, which agrees with the highest position in the
// flag table.
inline constexpr Slice kRuralErrorFlagField{"error flags", 334, 394, Conversion::text};

// The motive of this bank depends on the flags alone, so unlike the other two fill functions this
// one does not need the occurrence to build the text.
void fill_rural(ReturnImport& r, std::string_view line) {
  const Keys k = find_title_and_account(r, line, kRural, kSeuNumero, kTitleCandidate, kRuralNossoNumero,
                                        kAccountCandidate, kRuralCompany);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  SetDate(r, Col::DATA_MOVIMENTO, SliceText(line, kMovementDate));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  SetDate(r, Col::DATA_CREDITO, SliceText(line, kCreditDate));
  // RawSlice is used because a flag is known by its place in the field. If a blank were dropped
  // from the front, the flags after it would move down by one: flag 30, a missing address, would
  // be reported as flag 29, a missing payer name.
  r.set_text(Col::MOTIVO_REJEICAO,
             rural::MotiveText(RawSlice(line, kRuralErrorFlagField.from, kRuralErrorFlagField.to)));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(k.title, k.registered, k.account);
}

// ---- Banestes ----

constexpr std::int64_t kBanestes = 21;
// Twenty characters, reaching up to the start of SEU_NUMERO; the identification of the other two
// banks has fourteen.
inline constexpr Slice kBanestesCompany{"company identification", 18, 37, Conversion::text};
inline constexpr Slice kBanestesNossoNumero{"NOSSO_NUMERO", 127, 134, Conversion::text};
// Up to four two-character motive codes, where the banks of this table return them.
inline constexpr Slice kBanestesMotiveField{"motive codes", 378, 385, Conversion::text};

// The order matters in two places: the keys are found before the row is completed with them, and
// the occurrence is stored before the motive codes are looked up under it.
void fill_banestes(ReturnImport& r, std::string_view line) {
  const Keys k = find_title_and_account(r, line, kBanestes, kSeuNumero, kTitleCandidate, kBanestesNossoNumero,
                                        kAccountCandidate, kBanestesCompany);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // The credit date is the movement date; without a movement date there is none.
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  // Both columns are emptied before they are set, so a line without a readable date cannot leave
  // an earlier value in either.
  r.clear(Col::DATA_MOVIMENTO);
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_MOVIMENTO, movement);
  r.set_date(Col::DATA_CREDITO, movement);
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  const std::int64_t occurrence = occurrence_of(r);
  std::string motive;
  // Each group of two characters is looked up on its own under the single occurrence of the line.
  // With occurrence 3, the field 0508 stands for an invalid due date and a missing payer name;
  // with occurrence 15 the same characters stand for a title already written off or settled and a
  // title in float.
  AppendMotiveGroups(motive, SliceText(line, kBanestesMotiveField), 2, [&](std::string_view code) {
    return FindMotive(BanestesMotives(), occurrence, code);
  });
  r.set_text(Col::MOTIVO_REJEICAO, motive);
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(k.title, k.registered, k.account);
}

// ---- Banco Paulista ----

constexpr std::int64_t kPaulista = 611;
inline constexpr Slice kPaulistaCompany{"company identification", 18, 31, Conversion::text};
// Ends at 58 because NOSSO_NUMERO of this bank begins at 59, inside the range the other two banks
// use for SEU_NUMERO. The key candidates shrink with it, to eight characters for the account and
// thirteen for the title, so the shared slices would read the wrong digits here.
inline constexpr Slice kPaulistaSeuNumero{"SEU_NUMERO", 38, 58, Conversion::text};
inline constexpr Slice kPaulistaAccountCandidate{"account key candidate", 38, 45, Conversion::number};
inline constexpr Slice kPaulistaTitleCandidate{"title key candidate", 46, 58, Conversion::number};
inline constexpr Slice kPaulistaNossoNumero{"NOSSO_NUMERO", 59, 69, Conversion::text};
// The occurrence code is also the motive code.
inline constexpr Slice kPaulistaMotiveField{"motive code", 109, 110, Conversion::text};

// Positions 109 to 110 are read twice, as a number for CODIGO_OCORRENCIA and as text for the
// motive code, where the leading zero has to survive for the table match.
void fill_paulista(ReturnImport& r, std::string_view line) {
  const Keys k = find_title_and_account(r, line, kPaulista, kPaulistaSeuNumero, kPaulistaTitleCandidate,
                                        kPaulistaNossoNumero, kPaulistaAccountCandidate, kPaulistaCompany);
  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // The operation date is the movement date; without a movement date there is none.
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  r.clear(Col::DATA_MOVIMENTO);
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_MOVIMENTO, movement);
  // Of the three banks here, this one alone fills DATA_OPERACAO. It is emptied first for the same
  // reason as the other dates.
  r.clear(Col::DATA_OPERACAO);
  r.set_date(Col::DATA_OPERACAO, movement);
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // Comes from a field of its own, so a line may have a credit date without a movement date, or
  // the reverse.
  SetDate(r, Col::DATA_CREDITO, SliceText(line, kCreditDate));
  const std::int64_t occurrence = occurrence_of(r);
  std::string motive;
  // A two-character field holds at most one code, so the result is a single text or none.
  // Occurrence 53 yields code 53 and with it the text on an invalid CEP; occurrence 6 yields
  // nothing.
  AppendMotiveGroups(motive, SliceText(line, kPaulistaMotiveField), 2,
                     [&](std::string_view code) { return paulista::Motive(occurrence, code); });
  r.set_text(Col::MOTIVO_REJEICAO, motive);
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(k.title, k.registered, k.account);
}

// Collects the settings the three layouts share; what is not assigned here keeps the defaults of
// ReturnLayoutRules. The callers pass string literals as messages, which live as long as the
// static rules built from them.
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

}  // namespace

// The table is private to this source, and this function is how other returns reach it. It has
// static lifetime, so rows and texts obtained from it stay valid for the whole run.
MotiveRows BanestesMotives() { return kBanestesMotives; }

namespace rural {

// Compares positions one by one because of the gaps in the table. A position without a row, such
// as 24, or one outside 1 to 61 gives an empty view, which MotiveText takes as nothing to add.
std::string_view ErrorFlag(int position) {
  for (const ErrorFlagRow& row : kRuralErrorFlags)
    if (row.position == position) return row.text;
  return {};
}

std::string MotiveText(std::string_view flag_field) {
  // Flags are counted from the field's first position, leading blanks included.
  std::string text;
  // A flag without text is left out before the separator is written, so it causes no stray comma.
  // Flags 23, 24 and 25 set together give "FALTA VALOR DESCONTO, BANCO/AGÊNCIA COBRADOR
  // INEXISTENTE".
  ForEachErrorFlag(flag_field, [&](int position) {
    const std::string_view found = ErrorFlag(position);
    if (found.empty()) return;
    if (!text.empty()) text += ", ";
    text += found;
  });
  return text;
}

// The rules are built on the first call and reused by later ones. That works because they hold
// constants and a fill function, and nothing of the request or the session; anything that varies
// by call must not go into them.
void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout =
      rules(kRural,
            "Nome do arquivo fora do padrão para o Banco Rural.\rVerifique os prefixos e extensões de retorno, "
            "cadastrados no Banco.",
            "Layout \"CNAB240\" não disponível para o Rural.", &fill_rural);
  RunReturnImport(request, session, layout);
}

}  // namespace rural

namespace banestes {

void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout =
      rules(kBanestes,
            "Nome do arquivo fora do padrão para o Banco Banestes.\rVerifique os prefixos e extensões de "
            "retorno, cadastrados no Banco.",
            "Layout \"CNAB240\" não disponível para o Banco Banestes.", &fill_banestes);
  RunReturnImport(request, session, layout);
}

}  // namespace banestes

namespace paulista {

std::string_view Motive(std::int64_t occurrence, std::string_view code) {
  // Below 50, occurrence 3 alone counts as a rejection. The import takes the code from the same
  // characters as the occurrence, so without this test occurrence 6 would match row 06 and report
  // an invalid document kind. From 50 up the table decides, and a number without a row, such as
  // 81, gives an empty text.
  if (occurrence != 3 && occurrence < 50) return {};
  for (const PaulistaRow& row : kPaulistaMotives)
    if (row.code == code || row.code_plus_50 == code) return row.text;
  return {};
}

void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout =
      rules(kPaulista,
            "Nome do arquivo fora do padrão para o Banco Paulista.\rVerifique os prefixos e extensões de "
            "retorno, cadastrados no Banco.",
            "Layout \"CNAB240\" não disponível para o Banco Paulista.", &fill_paulista);
  RunReturnImport(request, session, layout);
}

}  // namespace paulista

// Registers each layout with the fields it reads and the way its motive is explained. The variable
// d is used again after being moved from, which is fine because it receives a whole new
// description before it is read.
void describe_rural_banestes_paulista_returns() {
  const std::vector<Slice> common{kOccurrence, kMovementDate, kExpense, kPaid, kLine};
  // Puts the bank's own slices ahead of the common ones. It refers to the local list by reference,
  // so it must not be kept beyond this function.
  const auto detail = [&common](std::initializer_list<Slice> own) {
    std::vector<Slice> f(own);
    f.insert(f.end(), common.begin(), common.end());
    return f;
  };
  ReturnDescription d = cnab400_return(
      "rural", {}, "1",
      detail({kSeuNumero, kTitleCandidate, kAccountCandidate, kRuralNossoNumero, kRuralCompany, kCreditDate,
              kRuralErrorFlagField}));
  // Rural explains its field as a whole, since a flag has no code that could be looked up alone;
  // the occurrence is ignored. The field has to come with its leading blanks, as in the import, or
  // the positions shift.
  d.motive_text = [](std::int64_t, std::string_view field) { return rural::MotiveText(field); };
  describe_return("rural", std::move(d));

  d = cnab400_return("banestes", {}, "1",
                     detail({kSeuNumero, kTitleCandidate, kAccountCandidate, kBanestesNossoNumero, kBanestesCompany,
                             kBanestesMotiveField}));
  // Uses the same table and key as the fill function, so a code is explained with the text the
  // import stores.
  d.motives = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive(BanestesMotives(), occurrence, code);
  };
  describe_return("banestes", std::move(d));

  d = cnab400_return("paulista", {}, "1",
                     detail({kPaulistaSeuNumero, kPaulistaTitleCandidate, kPaulistaNossoNumero,
                             kPaulistaAccountCandidate, kPaulistaCompany, kCreditDate, kPaulistaMotiveField}));
  d.motives = &paulista::Motive;
  describe_return("paulista", std::move(d));
}

}  // namespace cobranca::retorno
