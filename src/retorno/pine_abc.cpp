/*
 * Turns the detail lines of two banks' CNAB 400 return files into rows of a ReturnImport. An
 * import function builds its ReturnLayoutRules once, with a fill function as the detail handler,
 * and passes them to RunReturnImport. Both fill functions keep the same order: the title is looked
 * up first, the account is resolved with that title, the occurrence is stored before the motives
 * are read, and CompleteReturnRow closes the row. The Slice constants give the positions both to
 * the fill functions and to describe_pine_abc_returns, so the import and the description share one
 * set of columns.
 */
#include "retorno/pine_abc.h"

#include <optional>
#include <string>

#include "retorno/cnab240.h"
#include "retorno/explain.h"
#include "retorno/motive_table.h"

namespace cobranca::retorno::pine_abc {
namespace {

constexpr std::string_view kCheckBank = "Verifique os prefixos e extensões de retorno, cadastrados no Banco.";

// ---- Pine (643) ----

namespace pine {
// The one bank number for this layout: it goes to the title search, to ResolveAccount and into the
// rules' bank_code.
constexpr std::int64_t kBank = 643;
constexpr Slice kCompanyIdentification{"company identification", 18, 37, Conversion::text};
// This key and the next split 25 adjoining characters: 38 to 47 hold ten for the account, 48 to 62
// hold fifteen for the title. Moving one boundary means moving the other.
constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 76, Conversion::text};
constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
constexpr Slice kSeuNumero{"SEU_NUMERO", 117, 126, Conversion::text};
constexpr Slice kExpense{"VALOR_DESPESA", 189, 201, Conversion::amount};
constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
// Fifty characters, room for 25 codes of the two-character form used in kMotiveTable.
constexpr Slice kMotives{"motive codes", 302, 351, Conversion::text};
constexpr Slice kCreditDate{"DATA_CREDITO", 386, 391, Conversion::date6};
constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};

// Codes are text and keep their leading zero, "02" and not 2. The list has gaps, for example no
// "32", and MotivePine answers a code without a row with empty text.
constexpr CodeText kMotiveTable[] = {
    {"02", "ENTRADA CONFIRMADA"},
    {"03", "TRANSAÇÃO REJEITADA"},
    {"04", "TRANSF. DE CARTEIRA (ENTRADA)"},
    {"05", "TRANSF. DE CARTEIRA (BAIXA)"},
    {"06", "LIQUIDAÇÃO NORMAL"},
    {"07", "LIQUIDAÇÃO POR CONTA"},
    {"08", "LIQUIDAÇÃO POR SALDO"},
    {"09", "BAIXA AUTOMÁTICA"},
    {"10", "BAIXA POR INSTRUÇÃO"},
    {"11", "EM SER"},
    {"12", "ABATIMENTO CONCEDIDO"},
    {"13", "ABATIMENTO CANCELADO"},
    {"14", "VENCIMENTO ALTERADO"},
    {"15", "LIQUIDAÇÃO EM CARTÓRIO"},
    {"16", "LIQUIDAÇÃO POR COMPENSAÇÃO"},
    {"17", "OUTRAS LIQUIDAÇÕES"},
    {"18", "JUROS DISPENSADOS"},
    {"19", "TARIFAS BANCÁRIAS"},
    {"20", "OUTRAS BAIXAS"},
    {"21", "BAIXA POR PROTESTO"},
    {"22", "ENTRADA POR TRANSFERÊNCIA"},
    {"23", "CAMPO ESPECIAL ALTERADO"},
    {"24", "CONFIRM. RECEBE INSTR NÃO PROTESTAR"},
    {"25", "ENVIADO PARA CARTÓRIO"},
    {"26", "PROTESTO SUSTADO"},
    {"27", "PROTESTO NÃO SUSTADO"},
    {"28", "PROTESTO DEVOLVIDO PARA CARTÓRIO"},
    {"29", "DÉBITO DE CUSTOS CARTORIAIS"},
    {"30", "BAIXA POR TRANSFERÊNCIA"},
    {"31", "ENTRADA DE SUSTAÇÃO DE PROTESTO"},
    {"33", "ENTRADA DE PEDIDO DE PROTESTO"},
    {"34", "EMISSÃO DE CARTA DE PROTESTO"},
    {"49", "PEDIDO DE BAIXA ACEITADO"},
    {"50", "PEDIDO DE BAIXA REJEITADO"},
    {"51", "PEDIDO DE ALTERAÇÃO REJEITADO"},
    {"52", "PEDIDO DE ALTERAÇÃO ACATADO"},
    {"86", "PAGAMENTO"},
    {"87", "COBRANÇA PARCIAL"},
    {"88", "PAGAMENTO APÓS A BAIXA"},
    {"98", "AMORTIZAÇÕES"},
    {"99", "OUTROS"},
};
// Checked at compile time: a row added out of code order stops the build, so a new code goes into
// its sorted place and not at the end.
static_assert(sorted_codes(kMotiveTable));

// Fills the current row from one detail line. Later steps use results of earlier ones:
// ResolveAccount takes the title, the credit date depends on the pledged flag it gives back, and
// the motive text needs the stored occurrence.
void fill(ReturnImport& r, std::string_view line) {
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  // The search gets both the bank's number and the title key read from positions 48 to 62. Its
  // result, and not the key itself, is what the row and the later calls use.
  const std::int64_t title =
      r.FindTitleByNossoNumero(nosso_numero, 0, SliceInteger(line, kTitleCandidate), kBank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  // Goes into ResolveAccount as the key found in the line and is read again afterwards, as are
  // pledged and registered, which start at 0. The two account columns must therefore be written
  // after the call.
  std::int64_t account = SliceInteger(line, kAccountCandidate);
  int pledged = 0;
  std::int64_t registered = 0;
  r.ResolveAccount(SliceText(line, kCompanyIdentification), account, 0, pledged, registered, title, 0,
                   kBank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // ReturnDate may give no date. Clearing first means that such a line leaves the column empty and
  // not with a value set before.
  r.clear(Col::DATA_MOVIMENTO);
  r.set_date(Col::DATA_MOVIMENTO, ReturnDate(SliceText(line, kMovementDate)));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // A pledged account is credited on the occurrence date.
  r.clear(Col::DATA_CREDITO);
  // With pledged equal to 1 the date comes from positions 111 to 116, otherwise from 386 to 391.
  // The choice is made before parsing, so a pledged line without an occurrence date does not fall
  // back on its credit date.
  r.set_date(Col::DATA_CREDITO, ReturnDate(SliceText(line, pledged == 1 ? kMovementDate : kCreditDate)));
  // Read back from the row, so the motives are looked up with the occurrence as stored. The column
  // has to be set before this point.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  r.set_text(Col::MOTIVO_REJEICAO, ReturnImport::MotiveText(occurrence, SliceText(line, kMotives), &MotivePine));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // Comes last, once the columns above are set. The registered account goes before the resolved
  // one; both are plain integers, so the compiler would not notice a swap.
  r.CompleteReturnRow(title, registered, account);
}
}  // namespace pine

// ---- ABC Brasil (246): the correspondent-bank return with the bank's own number ----

namespace abc {
constexpr std::int64_t kBank = 246;
// Two numbers identify the title here: eight characters at 63 to 70 from the correspondent and
// thirteen at 95 to 107 from the bank itself. The one-digit portfolio follows directly at 108.
constexpr Slice kNossoNumeroCorrespondente{"NOSSO_NUMERO_CORRESPONDENTE", 63, 70, Conversion::text};
constexpr Slice kNossoNumero{"NOSSO_NUMERO", 95, 107, Conversion::text};
constexpr Slice kPortfolio{"CARTEIRA_BANCO", 108, 108, Conversion::number};

// The using directive brings in the correspondent layout's positions, but names declared in abc
// are found first. kNossoNumero and kPortfolio are thus the ones above, while kOccurrence, kPaid
// and kCharges come from the shared layout.
void fill(ReturnImport& r, std::string_view line) {
  using namespace cnab240::correspondente_pos;
  r.set_text(Col::CODIGO_EMPRESA_BANCO, "");
  const std::string identification = SliceText(line, kCompanyIdentification);
  r.set_text(Col::IDENTIFICACAO_EMPRESA, identification);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::int64_t title_candidate = SliceInteger(line, kTitleCandidate);
  // The correspondent's number is kept; the title is searched by the bank's own.
  r.set_text(Col::NOSSO_NUMERO_CORRESPONDENTE, SliceText(line, kNossoNumeroCorrespondente));
  const std::string nosso_numero = SliceText(line, abc::kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title = r.FindTitleByNossoNumero(nosso_numero, 0, title_candidate, kBank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  r.set_number(Col::CARTEIRA_BANCO, SliceNumber(line, kPortfolio));
  // The portfolio digit is passed to ResolveAccount, where pine::fill passes 0, so it takes part
  // in the call as well as being stored in the row.
  std::int64_t account = SliceInteger(line, kAccountCandidate), registered = 0;
  int pledged = 0;
  r.ResolveAccount(identification, account, SliceInteger(line, kPortfolio), pledged, registered, title, 0,
                   kBank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  r.clear(Col::DATA_MOVIMENTO);
  r.clear(Col::DATA_OPERACAO);
  // Parsed once and stored in two columns, so DATA_MOVIMENTO and DATA_OPERACAO agree, also when
  // the line has no valid date.
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  r.set_date(Col::DATA_MOVIMENTO, movement);
  r.set_date(Col::DATA_OPERACAO, movement);
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  r.set_number(Col::VALOR_ENCARGOS, SliceNumber(line, kCharges));
  r.clear(Col::DATA_CREDITO);
  // Taken from the line's credit date whether or not the account is pledged, unlike in pine::fill.
  r.set_date(Col::DATA_CREDITO, ReturnDate(SliceText(line, kCreditDate)));
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  r.set_text(Col::MOTIVO_REJEICAO,
             ReturnImport::MotiveText(occurrence, SliceText(line, kMotives), &cnab240::CorrespondenteMotive));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}
}  // namespace abc

// Layout index 1 imports; index 0 warns; any other imports nothing. The database decides which
// occurrences settle the title.
ReturnLayoutRules rules(std::int64_t bank, std::string_view file_name_message,
                        std::string_view cnab240_message,
                        void (*fill)(ReturnImport&, std::string_view)) {
  ReturnLayoutRules r;
  r.bank_code = bank;
  r.file_name_message = file_name_message;
  r.cnab240_message = cnab240_message;
  // Must agree with the "1" given to cnab400_return in describe_pine_abc_returns, or the
  // description would show another record type than the one imported.
  r.detail_type = '1';
  r.fill_detail = fill;
  r.accepts_cnab444 = false;
  return r;
}

}  // namespace

// The occurrence is unnamed because one table serves them all. The parameter stays so that the
// function fits the lookup pointer MotiveText and ReturnDescription take.
std::string_view MotivePine(std::int64_t, std::string_view code) { return find_code(pine::kMotiveTable, code); }

void import_pine(ReturnRequest& request, Session& session) {
  // Static and declared before layout, which is built from it: the text exists first and lives as
  // long as the rules. The "\r" divides the message into two lines.
  static const std::string file_name =
      "Nome do arquivo fora do padrão para o Banco Pine S/A.\r" + std::string(kCheckBank);
  static const ReturnLayoutRules layout =
      rules(pine::kBank, file_name, "Layout \"CNAB240\" não disponível para o Pine S/A.", &pine::fill);
  RunReturnImport(request, session, layout);
}

void import_abc_brasil(ReturnRequest& request, Session& session) {
  static const std::string file_name =
      "Nome do arquivo fora do padrão para o Banco Abc Brasil.\r" + std::string(kCheckBank);
  static const ReturnLayoutRules layout =
      rules(abc::kBank, file_name, "Layout \"CNAB240\" não disponível para o Abc Brasil.", &abc::fill);
  RunReturnImport(request, session, layout);
}

}  // namespace cobranca::retorno::pine_abc

namespace cobranca::retorno {

// Passes the Slice constants of the fill functions on as descriptions. A moved position follows by
// itself, but a newly read field must also be added to the list here.
void describe_pine_abc_returns() {
  using namespace pine_abc;
  {
    using namespace pine;
    // The inner block ends the reach of the using directive for pine. Below it the prefixes c::
    // and abc:: show which layout a position belongs to.
    ReturnDescription d = cnab400_return("pine", {}, "1",
                                         {kCompanyIdentification, kAccountCandidate, kTitleCandidate, kNossoNumero,
                                          kOccurrence, kMovementDate, kSeuNumero, kExpense, kPaid, kMotives,
                                          kCreditDate, kLine});
    d.motives = &MotivePine;
    describe_return("pine", std::move(d));
  }
  namespace c = cnab240::correspondente_pos;
  ReturnDescription d = cnab400_return(
      "abc_brasil", {}, "1",
      {c::kCompanyIdentification, c::kSeuNumero, c::kAccountCandidate, c::kTitleCandidate,
       abc::kNossoNumeroCorrespondente, abc::kNossoNumero, abc::kPortfolio, c::kOccurrence, c::kMovementDate,
       c::kExpense, c::kPaid, c::kCharges, c::kMotives, c::kCreditDate, c::kLine});
  d.motives = &cnab240::CorrespondenteMotive;
  describe_return("abc_brasil", std::move(d));
}

}  // namespace cobranca::retorno
