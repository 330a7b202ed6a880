/*
 * Turns the detail lines of three return layouts into import rows and describes the same layouts
 * to the command line's tools. An import function builds its static rules once and passes them
 * with the request and session to RunReturnImport; the fill function in those rules cuts a line by
 * the Slice tables, finds the title, resolves the account where the layout carries one, writes the
 * columns and ends with CompleteReturnRow. The title has to be known before the account, since
 * ResolveAccount takes it. Importer and descriptions share the Slices and motive functions, so a
 * changed position moves both.
 */
#include "retorno/factoring.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "common/text.h"
#include "retorno/explain.h"
#include "retorno/fidc_bradesco.h"

namespace cobranca::retorno::factoring {
namespace {

// ---- Compact model: Trend Bank and Kobold ----

namespace compact {
// Positions are 1-based with both ends included, so 23 to 30 is eight characters. The key goes to
// the account search; no column of the row receives it.
inline constexpr Slice kCompanyKey{"company key (Kobold)", 23, 30, Conversion::text};
// Lies inside Trend Bank's SEU_NUMERO (31 to 62), as does the title key at 41 to 55: the same
// characters are stored as text and read again as two numbers. Kobold takes its SEU_NUMERO from
// 139 instead.
inline constexpr Slice kAccountCandidate{"account key candidate", 31, 40, Conversion::number};
inline constexpr Slice kSeuNumeroTrend{"SEU_NUMERO (Trend Bank)", 31, 62, Conversion::text};
inline constexpr Slice kTitleCandidate{"title key candidate", 41, 55, Conversion::number};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 72, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kSeuNumeroKobold{"SEU_NUMERO (Kobold)", 139, 148, Conversion::text};
// The discount is split over two neighbouring amounts of thirteen characters, 227 to 239 and 240
// to 252, which fill_kobold adds up.
inline constexpr Slice kDiscount1{"VALOR_DESCONTO, first part (Kobold)", 227, 239, Conversion::amount};
inline constexpr Slice kDiscount2{"VALOR_DESCONTO, second part (Kobold)", 240, 252, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 253, 265, Conversion::amount};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 279, 284, Conversion::date6};
inline constexpr Slice kErrorCode{"error code", 302, 305, Conversion::text};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace compact

// Error codes of the compact model. Trend Bank has no text for 9014 and 9015, Kobold none for
// 0000; Kobold's texts start with a tab (0039 with a blank and a tab), except 0002's.
struct ErrorText {
  // Search key, compared as text. An empty text in one of the two columns below means that the
  // code is known but has no text in that layout.
  std::string_view code;
  std::string_view trend_bank;
  std::string_view kobold;
};

// The ascending order of the codes is what the binary search of find_error rests on, so a new row
// goes to its sorted place and not to the end.
constexpr ErrorText kErrors[] = {
    {"0000", "Instrução Aprovada", ""},
    {"0002", "Código do Registro de Detalhe Inválido", "Código do registro de detalhe inválido"},
    {"0003", "Código de Ocorrência inválido", "\tCódigo de ocorrência inválido"},
    {"0004", "Código de Ocorrência não permitida para esta carteira",
     "\tCódigo de ocorrência não permitida para esta carteira"},
    {"0005", "Código de Ocorrência não numérico", "\tCódigo de ocorrência não numérico"},
    {"0007", "Código da empresa inválido", "\tCódigo da Empresa Inválido"},
    {"0008", "Nosso número inválido", "\tNosso número inválido"},
    {"0009", "Nosso número duplicado", "\tNosso número duplicado"},
    {"0010", "Carteira inválida", "\tCarteira Inválida"},
    {"0016", "Data de vencimento inválida", "\tData de vencimento inválida"},
    {"0021", "Espécie do título inválida", "\tEspécie do título inválida"},
    {"0022", "Espécie do título não permitida para a carteira",
     "\tEspécie do título não permitida para a carteira"},
    {"0024", "Data de emissão inválida", "\tData de emissão inválida"},
    {"0029", "Valor do desconto inválido", "\tValor do desconto inválido"},
    {"0031", "Concessão de desconto já existente", "\tConcessão de desconto já existente"},
    {"0033", "Valor do abatimento inválido", "\tValor do abatimento inválido"},
    {"0034", "Concessão de abatimento já existente", "\tConcessão de abatimento já existente"},
    {"0038", "Prazo para protesto inválido", "\tPrazo para protesto inválido"},
    {"0039", "Pedido de protesto não permitido para o título",
     " \tPedido de protesto não permitido para o título"},
    {"0040", "Título com ordem de protesto emitido", "\tTítulo com ordem de protesto emitido"},
    {"0041", "Pedido de cancelamento/sustação para título sem instrução de protesto",
     "\tPedido de cancelamento/sustação para título sem instrução de protesto"},
    {"0060", "Movimento para título não cadastrado", "\tMovimento para título não cadastrado"},
    {"0101", "CGC ou CPF inválido", "\tCGC ou CPF inválido *"},
    {"0102", "CEP inválido", "\tCEP Inválido *"},
    {"0103", "Número do título não inválido", "\tNúmero do título não inválido *"},
    {"0104", "Valor do título não informado", "\tValor do título não informado *"},
    {"0105", "Data de emissão não informada", "\tData de emissão não informada *"},
    {"0106", "Data de vencimento inválida", "\tData de vencimento inválida *"},
    {"0107", "Espécie do título inválida", "\tEspécie do título inválida *"},
    {"0108", "Nosso número inválido", "\tNosso número inválido *"},
    {"0109", "Códido do registro de detalhe inválido", "\tCódigo do registro de detalhe inválido *"},
    {"0110", "Código do ocorrência inválido", "\tCódigo de ocorrência inválido *"},
    {"0111", "Sacado com título protestado", "\tSacado com título protestado *"},
    {"0112", "Sacado com cheque devolvido", "\tSacado com cheque devolvido *"},
    {"0113", "Sacado com limite de crédito ultrapassado", "\tSacado com limite de crédito ultrapassado *"},
    {"0114", "Título com prazo longo", "\tTítulo com prazo longo *"},
    {"0115", "Cedente com limite de crédito ultrapassado", "\tCedente com limite de crédito ultrapassado *"},
    {"0116", "Nome do sacado inválido", "\tNome do sacado inválido *"},
    {"0150", "Título recusado na operação", "\tTitulo recusado na operação *"},
    {"9001", "Nome do arquivo inválido", "\tNome do arquivo inválido *"},
    {"9002", "Identificação do registro header inválido", "\tIdentificação do registro header inválido *"},
    {"9003", "Código de serviço inválido", "\tCódigo de serviço inválido *"},
    {"9004", "Tamanho do registro inválido", "\tTamanho do registro inválido *"},
    {"9005", "Código do cliente no header inválido", "\tCódigo do Cliente no header inválido *"},
    {"9006", "Data de gravação inválida", "\tData da gravação inválida *"},
    {"9007", "Sequencial do registro header inválido", "\tSequencial do registro header inválido *"},
    {"9008", "Código do cliente no registro detalhe inválido",
     "\tCódigo do cliente no registro detalhe inválido *"},
    {"9009", "Sequencial do registro detalhe inválido", "\tSequencial do registro detalhe inválido *"},
    {"9010", "Sequencial do registro trailler inválido", "\tSequencial do registro trailler inválido *"},
    {"9011", "Registro inválido", "\tRegistro inválido * "},
    {"9012", "Código de barras inválido", "\tCódigo de barras inválido *"},
    {"9013", "Título já existente com o código informado", "\tTítulo já existe com o código informado *"},
    {"9014", "", "\tEmpregado Não Cadastrado *"},
    {"9015", "", "\tNome do Empregado Não Confere *"},
};
// Stops the build when a row is out of order, where the binary search would otherwise miss codes
// at run time. Two rows with equal codes would still pass, as neither is less than the other, and
// the search would give the first of them.
static_assert(std::is_sorted(std::begin(kErrors), std::end(kErrors),
                             [](const ErrorText& a, const ErrorText& b) { return a.code < b.code; }));

// Binary search by code. For 0006 it stops at the row of 0007, which is not equal, and answers
// null; an empty code gets null in the same way. The pointer leads into the constant table, so the
// caller owns nothing and the texts stay valid.
const ErrorText* find_error(std::string_view code) {
  const auto it = std::lower_bound(std::begin(kErrors), std::end(kErrors), code,
                                   [](const ErrorText& e, std::string_view c) { return e.code < c; });
  // The end test comes first because a code above 9015 leaves no row to look at.
  return (it != std::end(kErrors) && it->code == code) ? it : nullptr;
}

constexpr std::string_view kRejectedInstruction = "TÍTULO NÃO REGISTRADO NO SISTEMA";
constexpr std::string_view kRejectedInstructionLog =
    "Instrução Rejeitada! Verifique se ela foi registrada no Banco e em caso afirmativo, corrija "
    "antes de Processar! ";

// Fills one row from a Trend Bank line. The layout has no company key, so ResolveAccount gets the
// text 0 in its place, and 0 for the portfolio and the bank; what the line gives it are the
// account and title keys.
void fill_trend_bank(ReturnImport& r, std::string_view line) {
  using namespace compact;
  r.clear(Col::CODIGO_EMPRESA_BANCO);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumeroTrend));
  r.set_text(Col::NOSSO_NUMERO, SliceText(line, kNossoNumero));
  // The file carries the title key itself: no search; the completion says when it is unknown.
  const std::int64_t title = SliceInteger(line, kTitleCandidate);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  // Goes in as the key read from the line and is read again after the call, as are pledged and
  // registered, which start at 0. The current account column takes this variable and the original
  // account column takes registered.
  std::int64_t account = SliceInteger(line, kAccountCandidate);
  int pledged = 0;
  std::int64_t registered = 0;
  r.ResolveAccount("0", account, 0, pledged, registered, title, 0, 0);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // Emptied before the date is written; the other way round the new date would be lost.
  r.clear(Col::DATA_MOVIMENTO);
  r.set_date(Col::DATA_MOVIMENTO, ReturnDate(SliceText(line, kMovementDate)));
  // The compact model has no expense slice, so the column gets a default Decimal and nothing from
  // the line.
  r.set_number(Col::VALOR_DESPESA, Decimal());
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  r.clear(Col::DATA_CREDITO);
  // When ResolveAccount leaves pledged at 1, the credit date is taken from the movement date at
  // 111 to 116, otherwise from 279 to 284. The account must therefore be resolved before this
  // line.
  r.set_date(Col::DATA_CREDITO, ReturnDate(SliceText(line, pledged == 1 ? kMovementDate : kCreditDate)));

  // Error codes come only with a rejected entry, write-off or instruction.
  const std::string occurrence = SliceText(line, kOccurrence);
  // Stays empty for other occurrences, whatever 302 to 305 holds: code 0008 gives "Nosso número
  // inválido" with occurrence 03 and an empty motive with 06.
  std::string_view text;
  if (occurrence == "03" || occurrence == "27" || occurrence == "32")
    text = ErrorTrendBank(SliceText(line, kErrorCode));
  r.set_text(Col::MOTIVO_REJEICAO, std::string(text));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}

// Fills one row from a Kobold line. Unlike Trend Bank, the title key of the line is a mere
// candidate: the search gets it together with NOSSO_NUMERO, and the answer of the search goes to
// the row and to the account search.
void fill_kobold(ReturnImport& r, std::string_view line) {
  using namespace compact;
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumeroKobold));
  const std::int64_t title_candidate = SliceInteger(line, kTitleCandidate);
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title = r.FindTitleByNossoNumero(nosso_numero, 0, title_candidate, 341);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  std::int64_t account = SliceInteger(line, kAccountCandidate);
  // Needed by the call but not read afterwards: Kobold's credit date comes from 279 to 284 whether
  // the account is pledged or not.
  int pledged = 0;
  std::int64_t registered = 0;
  r.ResolveAccount(SliceText(line, kCompanyKey), account, 0, pledged, registered, title, 0, 341);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  r.clear(Col::DATA_MOVIMENTO);
  r.set_date(Col::DATA_MOVIMENTO, ReturnDate(SliceText(line, kMovementDate)));
  r.set_number(Col::VALOR_DESPESA, Decimal());
  // Parts of 10.00 and 2.50 give a discount of 12.50; a discount in one part alone comes out right
  // as long as the other reads as zero.
  r.set_number(Col::VALOR_DESCONTO, SliceNumber(line, kDiscount1) + SliceNumber(line, kDiscount2));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_CREDITO, ReturnDate(SliceText(line, kCreditDate)));
  // Looked up for whatever occurrence the line has, so it is the code alone that decides: 0000 and
  // unknown codes give an empty motive.
  r.set_text(Col::MOTIVO_REJEICAO, std::string(ErrorKobold(SliceText(line, kErrorCode))));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}

// A rejected instruction for a title the bank does not know: the error log gets a row for the
// line. The motive tested is the posted row's, whoever wrote it.
void kobold_log_rejected_instruction(ReturnImport& r) {
  // Works on the dataset and not on the line, so the row's occurrence and motive have to be
  // written before this runs; the rules call it through after_post.
  Dataset& rows = r.rows();
  // A text comparison: it rests on the column giving 16 with no leading zero or decimals.
  if (rows.text(r.col(Col::CODIGO_OCORRENCIA)) != "16") return;
  const std::string motive(rows.text(r.col(Col::MOTIVO_REJEICAO)));
  // Compares the beginning of the motive, so a motive that goes on after the sentence matches too.
  // The length is counted in characters and turned into a byte offset of the motive, because
  // accented letters take two bytes in UTF-8: the sentence has 32 characters but 34 bytes.
  if (motive.substr(0, utf8_offset(motive, utf8_length(kRejectedInstruction))) != kRejectedInstruction)
    return;
  r.AppendReturnErrorLog(kRejectedInstructionLog);
}

// ---- FATURIZACAO model: Credit Partners ----

namespace faturizacao {
// Several names are those of the compact model at other positions: VALOR_PAGO is 254 to 266 here
// and 253 to 265 there. The two namespaces keep them apart.
inline constexpr Slice kCompanyCode{"CODIGO_EMPRESA_BANCO", 24, 29, Conversion::number};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 79, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kTitleNumber{"NUMERO_TITULO", 117, 126, Conversion::text};
inline constexpr Slice kDueDate{"DATA_VENCIMENTO", 147, 152, Conversion::date6};
inline constexpr Slice kBankId{"IDENTIFICADOR_TITULO_BANCO", 189, 197, Conversion::text};
// The same nine characters as kBankId, read as a number for the title search while kBankId keeps
// the text for the column.
inline constexpr Slice kBankIdNumber{"identifier given by the bank", 189, 197, Conversion::number};
inline constexpr Slice kDiscount{"VALOR_DESCONTO", 241, 253, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 296, 301, Conversion::date6};
// Eight characters, room for four codes of two.
inline constexpr Slice kMotives{"motive codes", 378, 385, Conversion::text};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace faturizacao

// The rows Credit Partners adds to the Factoring NA table.
struct MotiveEntry {
  // Occurrence and code form the key together. The rows are not sorted by it (5 stands after 75),
  // so they are searched one by one.
  int occurrence;
  std::string_view code;
  std::string_view text;
};

constexpr MotiveEntry kCreditPartnersMotives[] = {
    {3, "36", "Dados Fiscais Inválidos"},
    {3, "37", "Endereço do Sacado Inválido"},
    {3, "38", "Sacado com Restrições Financeiras"},
    {3, "39", "Sacado com Alta Concentração"},
    {3, "40", "Sacado já Definido como Cliente"},
    {3, "41", "Título com Nota Fiscal Cancelada"},
    {3, "42", "Divergências na Nota Fiscal"},
    {3, "43", "Sacado não Paga Factoring"},
    {3, "46", "Responsável pela Impressão não suportado para a conta"},
    {3, "50", "Data de Vencimento fora do Prazo Sugerido"},
    {3, "51", "Sacado do mesmo Grupo Econômico"},
    {3, "52", "Espécie de Título não suportado para a conta"},
    {3, "55", "Sacado não pertence ao mesmo Grupo Econômico"},
    {3, "60", "DACTE Inválido"},
    {3, "61", "CEP sem Suporte para Protesto"},
    {39, "44", "Prorrogação para Mesma Data ou Anterior"},
    {39, "45", "Já existe esta Instrução em andamento"},
    {42, "56", "Título Indevido"},
    {42, "57", "Título Aceito"},
    {42, "58", "Divergências na Mercadoria"},
    {42, "59", "Problemas na Entrega do Boleto"},
    {75, "53", "Título Recomprado"},
    {75, "54", "Título Faturizado"},
    {5, "62", "Baixa por ter sido Recomprado"},
};

// Fills one row from a Credit Partners line. The title comes from one of two searches, and its
// account is left to the completion.
void fill_creditpartners(ReturnImport& r, std::string_view line) {
  using namespace faturizacao;
  r.clear(Col::CODIGO_EMPRESA_BANCO);
  r.set_number(Col::CODIGO_EMPRESA_BANCO, SliceNumber(line, kCompanyCode));
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  // The fund's own identifier first; the bank number only when it finds nothing.
  std::int64_t title = r.FindTitleByBankId(SliceInteger(line, kBankIdNumber));
  // A title found by the identifier is kept, even where NOSSO_NUMERO would lead to another one.
  if (title == 0) title = r.FindTitleByNossoNumero(nosso_numero, 0, 0, 341);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  r.clear(Col::DATA_MOVIMENTO);
  r.set_date(Col::DATA_MOVIMENTO, ReturnDate(SliceText(line, kMovementDate)));
  r.set_text(Col::NUMERO_TITULO, SliceText(line, kTitleNumber));
  r.clear(Col::DATA_VENCIMENTO);
  r.set_date(Col::DATA_VENCIMENTO, ReturnDate(SliceText(line, kDueDate)));
  r.set_text(Col::IDENTIFICADOR_TITULO_BANCO, SliceText(line, kBankId));
  r.set_number(Col::VALOR_DESCONTO, SliceNumber(line, kDiscount));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_CREDITO, ReturnDate(SliceText(line, kCreditDate)));

  // Read back from the row as an integer, so it must follow the write of CODIGO_OCORRENCIA above;
  // any earlier, the motives would be looked up under the wrong occurrence.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  // The field is a list of two-character codes: 3660 under occurrence 3 holds 36, "Dados Fiscais
  // Inválidos", and 60, "DACTE Inválido".
  r.set_text(Col::MOTIVO_REJEICAO,
             ReturnImport::MotiveText(occurrence, SliceText(line, kMotives), &MotiveCreditPartners));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // No account is read from the line: the completion gets 0 for both accounts.
  r.CompleteReturnRow(title, 0, 0);
}

std::string message(std::string_view first_sentence, std::string_view second_sentence) {
  // The sentences are parted by a lone carriage return, without a line feed.
  return std::string(first_sentence) + "\r" + std::string(second_sentence);
}
constexpr std::string_view kCheckBank = "Verifique os prefixos e extensões de retorno, cadastrados no Banco.";

std::function<bool(std::int64_t)> settles_on(std::initializer_list<std::int64_t> codes) {
  // The codes are copied into a vector, which the lambda then holds by value: the array behind an
  // initializer_list ends with the caller's expression, while the returned function lives on in
  // the static rules.
  const std::vector<std::int64_t> list(codes);
  return [list](std::int64_t occurrence) {
    return std::find(list.begin(), list.end(), occurrence) != list.end();
  };
}

// Layout index 1 imports; index 0 warns; any other imports nothing. No header is read.
ReturnLayoutRules rules(std::int64_t file_name_bank, std::string_view file_name_message,
                        std::string_view cnab240_message,
                        std::function<void(ReturnImport&, std::string_view)> fill,
                        std::function<bool(std::int64_t)> settles) {
  ReturnLayoutRules r;
  r.bank_code = file_name_bank;
  r.file_name_message = file_name_message;
  r.cnab240_message = cnab240_message;
  // The same character that the descriptions below pass to cnab400_return. If one changes without
  // the other, the importer and the command line's tools treat different lines as details.
  r.detail_type = '1';
  r.fill_detail = std::move(fill);
  r.settles = std::move(settles);
  r.accepts_cnab444 = false;
  return r;
}

}  // namespace

// An unknown code and a known one without a Trend Bank text both give an empty view, so a caller
// cannot tell them apart.
std::string_view ErrorTrendBank(std::string_view code) {
  const ErrorText* e = find_error(code);
  return e ? e->trend_bank : std::string_view();
}

std::string_view ErrorKobold(std::string_view code) {
  const ErrorText* e = find_error(code);
  return e ? e->kobold : std::string_view();
}

std::string_view MotiveCreditPartners(std::int64_t occurrence, std::string_view code) {
  // The added rows come first and would win over a Factoring NA row of the same key. Occurrence 5
  // with 62 is answered here; occurrence 39 with 36 is not, since 36 stands under 3, and goes on
  // to MotiveFactoringNa.
  for (const auto& e : kCreditPartnersMotives)
    if (e.occurrence == occurrence && e.code == code) return e.text;
  return fidc_bradesco::MotiveFactoringNa(occurrence, code);
}

void import_trend_bank(ReturnRequest& request, Session& session) {
  // Static and declared before the layout, so the text exists when the rules are built and
  // outlives them, whether they copy it or keep a view of it.
  static const std::string file_name =
      message("Nome do arquivo fora do padrão para a Factoring TrendBank.", kCheckBank);
  // Built at the first call and reused by later ones, so nothing that depends on the request or
  // the session may go into it.
  static const ReturnLayoutRules layout =
      rules(237, file_name, "Layout \"CNAB240\" não disponível para a Factoring TrendBank.",
            &fill_trend_bank, settles_on({6, 15, 17}));
  RunReturnImport(request, session, layout);
}

void import_kobold(ReturnRequest& request, Session& session) {
  static const std::string file_name =
      message("Nome do arquivo fora do padrão para o Banco Itaú .",
              "Verifique os prefixos e extensões de retorno, cadastrados no Banco ou na Conta.");
  // Made by a lambda because after_post is added to what rules() returns, while the finished
  // layout is const. The lambda can name file_name without a capture, as that is static.
  static const ReturnLayoutRules layout = [] {
    ReturnLayoutRules r = rules(341, file_name, "Layout \"CNAB240\" não disponível para o Kobold.",
                                &fill_kobold, settles_on({6, 10, 66}));
    r.after_post = &kobold_log_rejected_instruction;
    return r;
  }();
  RunReturnImport(request, session, layout);
}

void import_creditpartners(ReturnRequest& request, Session& session) {
  static const std::string file_name =
      message("Nome do arquivo fora do padrão para o Banco Bradesco.", kCheckBank);
  static const ReturnLayoutRules layout =
      rules(237, file_name, "Layout \"CNAB240\" não disponível para o Bradesco.", &fill_creditpartners,
            settles_on({5, 36, 37, 43, 72}));
  RunReturnImport(request, session, layout);
}

}  // namespace cobranca::retorno::factoring

namespace cobranca::retorno {

// The inner block keeps the using-directives apart: compact and faturizacao both define
// kOccurrence, kPaid and others, and with both in sight those names would be ambiguous.
void describe_factoring_returns() {
  using namespace factoring;
  {
    using namespace compact;
    // Lists the slices fill_trend_bank reads, so the company key and the discount parts are left
    // out. SEU_NUMERO overlaps the two keys, and those characters appear in more than one field.
    ReturnDescription d = cnab400_return("trend_bank", {}, "1",
                                         {kSeuNumeroTrend, kAccountCandidate, kTitleCandidate, kNossoNumero, kOccurrence,
                                          kMovementDate, kPaid, kCreditDate, kErrorCode, kLine});
    // Error codes come only with a rejected entry, write-off or instruction.
    d.motives = [](std::int64_t occurrence, std::string_view code) {
      // The occurrences are numbers here and two-character texts in fill_trend_bank; the two lists
      // have to stay the same.
      return occurrence == 3 || occurrence == 27 || occurrence == 32 ? ErrorTrendBank(code) : std::string_view();
    };
    // 305 - 302 + 1 = 4 replaces the default width of 2, which would cut 0008 into 00 and 08.
    d.motive_width = static_cast<std::size_t>(kErrorCode.to - kErrorCode.from + 1);
    describe_return("trend_bank", std::move(d));

    // The moved-from variable gets a whole new description, so Trend Bank's motives and width do
    // not carry over.
    d = cnab400_return("kobold", {}, "1",
                       {kCompanyKey, kAccountCandidate, kTitleCandidate, kNossoNumero, kOccurrence, kMovementDate,
                        kSeuNumeroKobold, kDiscount1, kDiscount2, kPaid, kCreditDate, kErrorCode, kLine});
    // The occurrence is ignored, as in fill_kobold.
    d.motives = [](std::int64_t, std::string_view code) { return ErrorKobold(code); };
    d.motive_width = static_cast<std::size_t>(kErrorCode.to - kErrorCode.from + 1);
    describe_return("kobold", std::move(d));
  }
  using namespace faturizacao;
  ReturnDescription d = cnab400_return("creditpartners", {}, "1",
                                       {kCompanyCode, kSeuNumero, kNossoNumero, kOccurrence, kMovementDate, kTitleNumber,
                                        kDueDate, kBankId, kDiscount, kPaid, kCreditDate, kMotives, kLine});
  // The motive width keeps its default of 2, which fits these codes. The numeric reading of the
  // bank's identifier is not listed above, as it has the positions of kBankId.
  d.motives = &MotiveCreditPartners;
  describe_return("creditpartners", std::move(d));
}

}  // namespace cobranca::retorno
