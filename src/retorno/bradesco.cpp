/*
 * Turns the detail lines of Bradesco CNAB 400 return files into import rows and gives the texts of
 * the bank's motive codes. import hands the rules from Layout to the shared import run; they point
 * to fill_detail, which calls FillDetail with a default Model. FillDetail depends on its order:
 * the title is found first, the account is resolved with it, and the credit date needs to know
 * whether that account is pledged. Motive searches a sorted table, and the description registered
 * at the end uses Motive and the slices listed by DetailFields.
 */
#include "retorno/bradesco.h"

#include <algorithm>
#include <iterator>

#include "retorno/explain.h"

namespace cobranca::retorno::bradesco {
namespace {

constexpr std::int64_t kBank = 237;

// The motive is kept as text, so "08" and "8" are different keys. The views point to string
// literals, which lets the table be a compile-time constant.
struct MotiveEntry {
  int occurrence;
  std::string_view motive;
  std::string_view text;
};

// Sorted by occurrence, then motive.
constexpr MotiveEntry kMotiveTable[] = {
    // Occurrence 02: entry confirmed.
    {2, "00", "Ocorrência aceita"},
    {2, "17", "Data de vencimento anterior a data de emissão"},
    {2, "21", "Espécie do Título inválido"},
    {2, "24", "Data da emissão inválida"},
    {2, "38", "Prazo para protesto inválido"},
    {2, "39", "Pedido para protesto não permitido para título"},
    {2, "43", "Prazo para baixa e devolução inválido"},
    {2, "45", "Nome do Sacado inválido"},
    {2, "46", "Tipo/num. de inscrição do Sacado inválidos"},
    {2, "47", "Endereço do Sacado não informado"},
    {2, "48", "CEP irregular"},
    {2, "50", "CEP referente a Banco correspondente"},
    {2, "53", "Nº de inscrição do Sacador/avalista inválidos  (CPF/CGC)"},
    {2, "54", "Sacador/avalista não informado"},
    {2, "67", "Débito automático agendado"},
    {2, "68", "Débito não agendado - erro nos dados de remessa"},
    {2, "69", "Débito não agendado - Sacado não consta no cadastro de autorizante"},
    {2, "70", "Débito não agendado - Cedente não autorizado pelo Sacado"},
    {2, "71", "Débito não agendado - Cedente não participa da modalidade de débito automático"},
    {2, "72", "Débito não agendado - Código de moeda diferente de R$"},
    {2, "73", "Débito não agendado -  Data de vencimento inválida"},
    {2, "75", "Débito não agendado - Tipo do número de inscrição do sacado debitado inválido"},
    {2, "86", "Seu número do documento inválido"},
    // Occurrence 03: entry rejected.
    {3, "02", "Código do registro detalhe inválido"},
    {3, "03", "Código da ocorrência inválida"},
    {3, "04", "Código de ocorrência não permitida para a carteira"},
    {3, "05", "Código de ocorrência não numérico"},
    {3, "07", "Agência/conta/Digito - |Inválido"},
    {3, "08", "Nosso número inválido"},
    {3, "09", "Nosso número duplicado"},
    {3, "10", "Carteira inválida"},
    {3, "16", "Data de vencimento inválida"},
    {3, "18", "Vencimento fora do prazo de operação"},
    {3, "20", "Valor do Título inválido"},
    {3, "21", "Espécie do Título inválida"},
    {3, "22", "Espécie não permitida para a carteira"},
    {3, "24", "Data de emissão inválida"},
    {3, "38", "Prazo para protesto inválido"},
    {3, "44", "Agência Cedente não prevista"},
    {3, "50", "CEP irregular - Banco Correspondente"},
    {3, "63", "Entrada para Título já cadastrado"},
    {3, "68", "Débito não agendado - erro nos dados de remessa"},
    {3, "69", "Débito não agendado - Sacado não consta no cadastro de autorizante"},
    {3, "70", "Débito não agendado - Cedente não autorizado pelo Sacado"},
    {3, "71", "Débito não agendado - Cedente não participa da modalidade de débito automático"},
    {3, "72", "Débito não agendado - Código de moeda diferente de R$"},
    {3, "73", "Débito não agendado - Data de vencimento inválida"},
    {3, "74", "Débito não agendado - Conforme seu pedido, Título não registrado"},
    {3, "75", "Débito não agendado - Tipo de número de inscrição do debitado inválido"},
    // Occurrence 09: written off automatically.
    {9, "10", "Baixa comandada pelo cliente"},
    // Occurrence 10: written off as instructed.
    {10, "00", "Baixa Comandada"},
    {10, "14", "Título Protestado"},
    {10, "15", "Título excluído"},
    // Occurrence 24: entry rejected for the postal code.
    {24, "48", "CEP inválido"},
    // Occurrence 27: write-off rejected.
    {27, "04", "Código de ocorrência não permitido para a carteira"},
    {27, "07", "Agência/Conta/dígito inválidos"},
    {27, "08", "Nosso número inválido"},
    {27, "10", "Carteira inválida"},
    {27, "15", "Carteira/Agência/Conta/nosso número inválidos"},
    {27, "40", "Título com ordem de protesto emitido"},
    {27, "42", "Código para baixa/devolução via Telebradesco inválido"},
    {27, "60", "Movimento para Título não cadastrado"},
    {27, "77", "Transferência para desconto não permitido para a carteira"},
    {27, "85", "Título com pagamento vinculado"},
    // Occurrence 28: fees.
    {28, "03", "Tarifa de sustação"},
    {28, "04", "Tarifa de protesto"},
    {28, "08", "Custas de protesto"},
    // Occurrence 30: change of other data rejected.
    {30, "01", "Código do Banco inválido"},
    {30, "04", "Código de ocorrência não permitido para a carteira"},
    {30, "05", "Código da ocorrência não numérico"},
    {30, "08", "Nosso número inválido"},
    {30, "15", "Característica da cobrança imcopátivel"},
    {30, "16", "Data de vencimento inválido"},
    {30, "17", "Data de vencimento anterior a data de emissão"},
    {30, "18", "Vencimento fora do prazo de operação"},
    {30, "24", "Data de emissão Inválida"},
    {30, "29", "Valor do desconto maior/igual ao valor do Título"},
    {30, "30", "Desconto a conceder não confere"},
    {30, "31", "Concessão de desconto já existente ( Desconto anterior )"},
    {30, "33", "Valor do abatimento inválido"},
    {30, "34", "Valor do abatimento maior/igual ao valor do Título"},
    {30, "38", "Prazo para protesto inválido"},
    {30, "39", "Pedido de protesto não permitido para o Título"},
    {30, "40", "Título com ordem de protesto emitido"},
    {30, "42", "Código para baixa/devolução inválido"},
    {30, "60", "Movimento para Título não cadastrado"},
    {30, "85", "Título com Pagamento Vinculado"},
    // Occurrence 32: instruction rejected.
    {32, "01", "Código do Banco inválido"},
    {32, "02", "Código do registro detalhe inválido"},
    {32, "04", "Código de ocorrência não permitido para a carteira"},
    {32, "05", "Código de ocorrência não numérico"},
    {32, "07", "Agência/Conta/dígito inválidos"},
    {32, "08", "Nosso número inválido"},
    {32, "10", "Carteira inválida"},
    {32, "15", "Características da cobrança incompatíveis"},
    {32, "16", "Data de vencimento inválida"},
    {32, "17", "Data de vencimento anterior a data de emissão"},
    {32, "18", "Vencimento fora do prazo de operação"},
    {32, "20", "Valor do título inválido"},
    {32, "21", "Espécie do Título inválida"},
    {32, "22", "Espécie não permitida para a carteira"},
    {32, "24", "Data de emissão inválida"},
    {32, "28", "Código de desconto via Telebradesco inválido"},
    {32, "29", "Valor do desconto maior/igual ao valor do Título"},
    {32, "30", "Desconto a conceder não confere"},
    {32, "31", "Concessão de desconto - Já existe desconto anterior"},
    {32, "33", "Valor do abatimento inválido"},
    {32, "34", "Valor do abatimento maior/igual ao valor do Título"},
    {32, "36", "Concessão abatimento - Já existe abatimento anterior"},
    {32, "38", "Prazo para protesto inválido"},
    {32, "39", "Pedido de protesto não permitido para o Título"},
    {32, "40", "Título com ordem de protesto emitido"},
    {32, "41", "Pedido cancelamento/sustação para Título sem instrução de protesto"},
    {32, "42", "Código para baixa/devolução inválido"},
    {32, "45", "Nome do Sacado não informado"},
    {32, "46", "Tipo/número de inscrição do Sacado inválidos"},
    {32, "47", "Endereço do Sacado não informado"},
    {32, "48", "CEP Inválido"},
    {32, "50", "CEP referente a um Banco correspondente"},
    {32, "53", "Tipo de inscrição do sacador avalista inválidos"},
    {32, "60", "Movimento para Título não cadastrado"},
    {32, "85", "Título com pagamento vinculado"},
    {32, "86", "Seu número inválido"},
    // Occurrence 35: automatic debit unscheduled.
    {35, "81", "Tentativas esgotadas, baixado"},
    {35, "82", "Tentativas esgotadas, pendente"},
};

// Serves both the sortedness check and the search in Motive; the two must use the same order. The
// occurrence decides first, so {2, "86"} comes before {3, "02"}.
constexpr bool entry_less(const MotiveEntry& a, const MotiveEntry& b) {
  return a.occurrence != b.occurrence ? a.occurrence < b.occurrence : a.motive < b.motive;
}
// A row inserted out of place stops the build; without this check the binary search could miss
// entries unnoticed. A duplicate key would pass, and the search would then return the first of the
// two.
static_assert(std::is_sorted(std::begin(kMotiveTable), std::end(kMotiveTable), entry_less));

// Fits FillDetail to the function pointer in the layout rules, which has no place for a Model.
void fill_detail(ReturnImport& r, std::string_view line) { FillDetail(Model{}, r, line); }

}  // namespace

// Fills the current row from one detail line. The Model decides where some fields stand and which
// optional ones are read.
void FillDetail(const Model& m, ReturnImport& r, std::string_view line) {
  using namespace pos;
  r.clear(Col::CODIGO_EMPRESA_BANCO);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::int64_t title_candidate = SliceInteger(line, kTitleCandidate);
  const std::string nosso_numero = SliceText(line, m.nosso_numero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  // The title id cut from the line is just a candidate for this search; the id returned is what
  // gets stored and is used further down.
  const std::int64_t title = r.FindTitleByNossoNumero(nosso_numero, 0, title_candidate, m.title_bank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  std::int64_t account = SliceInteger(line, kAccountCandidate);
  const std::int64_t account_number = SliceInteger(line, kAccountNumber);
  int pledged = 0;
  std::int64_t registered = 0;
  // account, pledged and registered go in as starting values and are used below as resolved, so
  // the account columns and the credit date have to come after this call. Without
  // company_identification the company text is passed empty.
  r.ResolveAccount(m.company_identification ? SliceText(line, m.company) : std::string(), account, 0,
                   pledged, registered, title, account_number, m.account_bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // Cleared before the optional date is set, so the row can't keep an earlier date when the line
  // has none.
  r.clear(Col::DATA_MOVIMENTO);
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  r.set_date(Col::DATA_MOVIMENTO, movement);
  if (m.operation_date) {
    r.clear(Col::DATA_OPERACAO);
    r.set_date(Col::DATA_OPERACAO, movement);
  }
  // Without this option VALOR_DESPESA is left untouched. The second part is added only when the
  // model asks for it.
  if (m.expense)
    r.set_number(Col::VALOR_DESPESA, m.expense_second_part
                                         ? SliceNumber(line, kExpense1) + SliceNumber(line, kExpense2)
                                         : SliceNumber(line, kExpense1));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));

  // Pledged accounts are credited on the occurrence date; a blank date takes the header's.
  std::string credit;
  // A pledged account takes the movement date in all three modes. Otherwise the first mode takes
  // the line's credit date, the second still the movement date, and the third the credit date
  // unless it is zeros.
  switch (m.credit) {
    case Model::Credit::pledged_on_movement:
      credit = SliceText(line, pledged == 1 ? kMovementDate : kCreditDate);
      break;
    case Model::Credit::movement:
      credit = SliceText(line, kMovementDate);
      break;
    case Model::Credit::movement_when_zero:
      credit = SliceText(line, pledged == 1 ? kMovementDate : kCreditDate);
      // Exactly six zeros count as no date here. In pledged_on_movement the zeros stay and go to
      // ReturnDate as they are.
      if (pledged != 1 && credit == "000000") credit = SliceText(line, kMovementDate);
      break;
  }
  // Has to follow the switch, since it applies to the outcome of each mode. It tests for an empty
  // text, so zeros do not bring in the header's date.
  if (credit.empty() && !r.header_credit_date.empty()) credit = r.header_credit_date;
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_CREDITO, ReturnDate(credit));

  // Read back from the row, so the occurrence must have been stored above before its motives are
  // explained.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  r.set_text(Col::MOTIVO_REJEICAO, ReturnImport::MotiveText(occurrence, SliceText(line, kMotives), m.motives));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // Comes last because it takes the resolved title and accounts and the row filled so far.
  r.CompleteReturnRow(title, registered, account);
}

// Finds the first entry not below the key and accepts it only on an exact match. Occurrence 3 with
// "09" gives "Nosso número duplicado"; 9 with "00" lands on {9, "10"} and gives an empty text. The
// view returned stays valid for the whole run.
std::string_view Motive(std::int64_t occurrence, std::string_view motive) {
  const MotiveEntry key{static_cast<int>(occurrence), motive, {}};
  const auto it = std::lower_bound(std::begin(kMotiveTable), std::end(kMotiveTable), key, entry_less);
  // The end test has to come first: 35 with "99" sorts after the last entry, and there is no
  // element to look at.
  if (it == std::end(kMotiveTable) || it->occurrence != key.occurrence || it->motive != motive) return {};
  return it->text;
}

// The values are matched to the members of ReturnLayoutRules by position, so their order has to
// follow that type.
const ReturnLayoutRules& Layout() {
  static const ReturnLayoutRules rules{
      kBank,
      "Nome do arquivo fora do padrão para o Banco Bradesco.\rVerifique os prefixos e extensões "
      "de retorno, cadastrados no Banco.",
      "Layout \"CNAB240\" não disponível para o Bradesco.",
      pos::kHeaderCreditDate.from,
      pos::kHeaderCreditDate.to,
      '1',
      &fill_detail,
  };
  return rules;
}

void import(ReturnRequest& request, Session& session) { RunReturnImport(request, session, Layout()); }

// Lists the slices FillDetail reads for the same model, under the same conditions, so a field
// added there has to be added here too. A model with company, expense and second part gives 14
// slices, one without these options 11.
std::vector<Slice> DetailFields(const Model& m) {
  using namespace pos;
  std::vector<Slice> f{kSeuNumero, kAccountCandidate, kTitleCandidate, m.nosso_numero, kAccountNumber,
                       kOccurrence, kMovementDate, kPaid, kCreditDate, kMotives, kLine};
  if (m.company_identification) f.push_back(m.company);
  if (m.expense) f.push_back(kExpense1);
  if (m.expense && m.expense_second_part) f.push_back(kExpense2);
  return f;
}

}  // namespace cobranca::retorno::bradesco

namespace cobranca::retorno {

void describe_bradesco_returns() {
  // Uses a default Model, as fill_detail does, so the description matches the fields the import
  // reads.
  ReturnDescription d = cnab400_return("bradesco", {bradesco::pos::kHeaderCreditDate}, "1",
                                       bradesco::DetailFields(bradesco::Model{}));
  d.motives = &bradesco::Motive;
  describe_return("bradesco", std::move(d));
}

}  // namespace cobranca::retorno
