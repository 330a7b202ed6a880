/*
 * Turns bank return files into rows of the return dataset. The CNAB 240 import walks the file line
 * by line: a T segment finds the title and account, appends a row and posts it, and the next U
 * segment reopens that row to add amounts and dates, so the keys found by the T are carried
 * between lines. The correspondent-bank return has one detail record per title, so it only
 * supplies a fill handler and its rules to RunReturnImport. The rest looks up motive texts and
 * describes both layouts' positions, which must stay in step with what the fill functions read.
 */
#include "retorno/cnab240.h"

#include <string>

#include "common/errors.h"
#include "common/text.h"
#include "library/ui.h"
#include "retorno/motive_table.h"

namespace cobranca::retorno::cnab240 {
namespace {

constexpr std::int64_t kItau = 341;

// Linear membership test, false for an empty set; it is meant for the short occurrence lists
// below.
bool one_of(std::int64_t v, std::initializer_list<std::int64_t> set) {
  for (std::int64_t s : set)
    if (v == s) return true;
  return false;
}

// What the T segment found, for the U segment that completes its row.
struct OpenTitle {
  bool open = false;  // the T posted its row and no U completed it yet
  // Kept because a U line is not searched again: finish() passes these same keys to
  // CompleteReturnRow for both segments.
  std::int64_t title = 0, registered = 0, account = 0;
  // ResolveAccount receives it on the T line; fill_u compares it with 1 to choose the credit date.
  int pledged = 0;
};

// Reads one file per object. Batch date, row counter and open title persist from line to line, so
// lines must arrive in file order.
class Cnab240Import {
 public:
  Cnab240Import(ReturnRequest& request, Session& session, const Cnab240Rules& rules)
      : request_(request), rules_(rules), r_(request, session), rows_(r_.rows()) {}

  void run() {
    Ui& ui = request_.ui();
    const std::string file = request_.input_file_name();
    // The name is checked before any line is read. The user has already seen the box when
    // SilentAbort leaves run(), and since this is outside read_line no row is cancelled for it.
    if (!r_.CheckReturnFileName(file, rules_.bank_code)) {
      ShowMessageBox(ui, rules_.file_name_message, static_cast<int>(BoxKind::warning));
      throw SilentAbort();
    }
    ui.progress_reset(CountReturnLines(file));
    const int index = request_.layout_index();
    // Any other layout index ends the import here with no rows and no message, after the progress
    // bar has been reset.
    if (index != kLayoutCnab240Febraban && index != kLayoutCnab400) return;
    ForEachReturnLine(file, [&](std::size_t n, std::string_view line) {
      ui.progress_step();
      read_line(n, line);
    });
  }

 private:
  void read_line(std::size_t n, std::string_view line) {
    // True while a row is being appended or edited and not yet posted, so the handler knows
    // whether there is something to cancel. It stays true through finish(), which covers a failing
    // post as well.
    bool in_row = false;
    try {
      const std::string type = SliceText(line, pos::kRecordType);
      // The date holds for every following detail until another type 1 record replaces it. This
      // record then leaves by the next test, like all types other than 3.
      if (type == "1") batch_date_ = SliceText(line, pos::kBatchDate);
      if (type != "3") return;
      const std::string segment = SliceText(line, pos::kSegment);
      if (segment == "T") {
        // Forget the previous title before anything can fail. If this T fails, open stays false
        // and its U is reported as an orphan instead of being written to another title's row.
        current_ = OpenTitle{};
        rows_.append();
        in_row = true;
        ++counter_;
        fill_t(line);
        finish();
        in_row = false;
        // Set only once the row is posted, since the U edits a posted row.
        current_.open = true;
      } else if (segment == "U") {
        // A U completes only the row of the T just before it.
        if (!current_.open) {
          request_.row_cancelled(n, "segment U without the segment T of its title");
          return;
        }
        // Closed before the edit, so a second U for the same T is rejected even when the first one
        // fails.
        current_.open = false;
        // Edits the dataset's current row, so nothing may move the cursor between the T's post and
        // this point.
        rows_.edit();
        in_row = true;
        fill_u(line);
        finish();
        in_row = false;
      } else {
        // current_ is left alone here, so in the sequence T, other segment, U, the U still
        // completes the T's row.
        request_.row_cancelled(n, "segment " + (segment.empty() ? std::string("(blank)") : segment) +
                                      " is not imported");
      }
    } catch (const std::exception& e) {
      // An error costs only the current line: the pending row is cancelled, a failure of the
      // cancel itself is swallowed, and reading goes on. A failed U does not delete the row its T
      // posted.
      if (in_row) {
        try {
          rows_.cancel();
        } catch (const std::exception&) {
        }
      }
      // A SilentAbort follows a message box already shown, so the log gets a fixed text instead of
      // e.what().
      const bool silent = dynamic_cast<const SilentAbort*>(&e) != nullptr;
      request_.row_cancelled(n, silent ? std::string_view("aborted after a message box")
                                       : std::string_view(e.what()));
    }
  }

  void fill_t(std::string_view line) {
    const std::int64_t bank = rules_.bank_code;
    r_.set_text(Col::SEU_NUMERO, SliceText(line, pos::kSeuNumero));
    // SEU_NUMERO at 106-130 doubles as two keys: the first 10 characters are the account candidate
    // and the last 15 the title candidate.
    const std::int64_t title_candidate = SliceInteger(line, pos::kTitleCandidate);
    // The order of the tests matters: Sicoob ignores the layout index, and the Autbank layout wins
    // over the bank. Bank 341 thus reads 47-57 under kLayoutCnab400 and 41-49 otherwise.
    const Slice& nosso_slice = rules_.sicoob ? pos::kNossoNumero
                               : request_.layout_index() == kLayoutCnab400 ? pos::kNossoNumeroAutbank
                               : bank == kItau                          ? pos::kNossoNumeroItau
                                                                        : pos::kNossoNumero;
    const std::string nosso_numero = SliceText(line, nosso_slice);
    r_.set_text(Col::NOSSO_NUMERO, nosso_numero);
    // Must precede ResolveAccount, which takes the title found here.
    current_.title = r_.FindTitleByNossoNumero(nosso_numero, 0, title_candidate, bank);
    r_.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, current_.title);

    current_.account = SliceInteger(line, pos::kAccountCandidate);
    // Unlike nosso número, this choice ignores the layout index: bank 341 uses 31-35 under both
    // layouts.
    const Slice& number_slice =
        (!rules_.sicoob && bank == kItau) ? pos::kAccountNumberItau : pos::kAccountNumber;
    r_.ResolveAccount(SliceText(line, pos::kCompanyIdentification), current_.account, 0,
                      current_.pledged, current_.registered, current_.title,
                      SliceInteger(line, number_slice), bank);
    r_.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, current_.account);
    r_.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, current_.registered);

    r_.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, pos::kOccurrence));
    r_.set_integer(Col::LINHA, counter_);
    // Read back from the row, so CODIGO_OCORRENCIA must be set first.
    const std::int64_t occurrence = occurrence_code();
    // On the T, only Sicoob and bank 341 flag a bank movement. Occurrence 8 for bank 341 is
    // flagged here and not by fill_u, while occurrence 6 for another bank waits for its U. The
    // flag is only ever set to 1, never reset.
    if (rules_.sicoob ? one_of(occurrence, {6, 9, 17})
                      : bank == kItau && one_of(occurrence, {6, 8, 9, 10, 17, 25, 32}))
      r_.set_integer(Col::EXECUTA_MOV_BANCARIO, 1);
  }

  void fill_u(std::string_view line) {
    r_.clear(Col::DATA_MOVIMENTO);
    const std::optional<DateTime> movement = ReturnDate8(SliceText(line, pos::kMovementDate));
    r_.set_date(Col::DATA_MOVIMENTO, movement);
    r_.set_number(Col::VALOR_DESPESA, SliceNumber(line, pos::kExpense));
    r_.set_number(Col::VALOR_PAGO, SliceNumber(line, pos::kPaid));
    // A pledged account is credited on the movement date, else on the batch's date unless that
    // is zeros, which leaves the line's own date.
    r_.clear(Col::DATA_CREDITO);
    // Starts from the line's own date, which stands for accounts not pledged. For a pledged one
    // with movement 10032024 the credit is 10 March 2024 whatever the batch says; with no movement
    // date and a batch of "00000000" the line's date remains.
    std::optional<DateTime> credit = ReturnDate8(SliceText(line, pos::kCreditDate));
    if (current_.pledged == 1) {
      if (movement) credit = movement;
      else if (batch_date_ != "00000000") credit = ReturnDate8(batch_date_);
    }
    r_.set_date(Col::DATA_CREDITO, credit);
    r_.set_text(Col::MOTIVO_REJEICAO, "");
    // The counter has not moved since the T, so both segments write the same number.
    r_.set_integer(Col::LINHA, counter_);
    // The U line's own occurrence is not read; this is the code the T stored in the row.
    const std::int64_t occurrence = occurrence_code();
    if (rules_.sicoob ? one_of(occurrence, {6, 9, 17}) : one_of(occurrence, {6, 9, 17, 25}))
      r_.set_integer(Col::EXECUTA_MOV_BANCARIO, 1);
  }

  std::int64_t occurrence_code() { return rows_.integer(r_.col(Col::CODIGO_OCORRENCIA)); }

  // Runs once per segment, so a title with both T and U is completed and posted twice, the second
  // time with the amounts and dates in place.
  void finish() {
    r_.CompleteReturnRow(current_.title, current_.registered, current_.account);
    r_.set_integer(Col::EXECUTA_RET_INSTRUCAO, 1);
    rows_.post();
  }

  ReturnRequest& request_;
  const Cnab240Rules& rules_;
  // Declared before rows_, which is initialised from it; members are built in declaration order,
  // so swapping the two would bind rows_ through an unbuilt object.
  ReturnImport r_;
  Dataset& rows_;
  OpenTitle current_;
  // Counts T segments, not file lines, and becomes LINHA. It rises before the row is filled, so a
  // T that fails still uses up its number.
  std::int64_t counter_ = 0;
  std::string batch_date_;
};

// Correspondent bank, occurrence 3: entry rejected.
constexpr CodeText kRejected[] = {
    {"03", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
    {"04", "Sigla do estado inválida"},
    {"05", "Data de vencimento inválida ou fora do prazo mínimo"},
    {"06", "Código do banco inválido"},
    {"08", "Nome do sacado não informado"},
    {"10", "Logradouro não informado"},
    {"14", "Registro em duplicidade"},
    {"19", "Data de desconto maior que a data de vencimento"},
    {"20", "Valor de IOF não numérico"},
    {"22", "Valor de desconto e abatimento maior que o valor do título"},
    {"25", "CNPJ ou CPF do sacado inválido"},
    {"26", "Espécie de documento inválida"},
    {"27", "Data de emissão do título inválida"},
    {"28", "Seu número não informado"},
    {"29", "CEP igual a espaço ou zero, ou não numérico"},
    {"30", "Valor do título não numérico"},
    {"36", "Valor de permanência não numérico"},
    {"37", "Valor de permanência inconsistente com o valor do título"},
    {"38", "Valor de desconto não numérico"},
    {"39", "Valor de abatimento não numérico"},
    {"42", "Título já existente em nossos registros. Nosso número não aceito"},
    {"43", "Título enviado em duplicidade nesse movimento"},
    {"44", "Título zerado, em branco ou não numérico na remessa"},
    {"46", "Título enviado fora da faixa de nosso número"},
    {"53", "Prazo de vencimento do título excede o da contratação"},
    {"54", "Banco informado não é nosso correspondente 140-142"},
    {"55", "Banco correspondente não cobra este CEP ou não tem faixas de CEP cadastradas"},
    {"56", "Nosso número do correspondente não informado"},
    {"57", "Remessa com duas instruções incompatíveis - não protestar e dias de protesto"},
    {"58", "Data de vencimento anterior à data de emissão"},
    {"60", "Movimento para título não cadastrado"},
    {"87", "Excede o prazo máximo entre emissão e vencimento"},
    {"AG", "Agência ou conta do cedente inválida"},
    {"AK", "Título pertence a outro cliente"},
    {"AL", "Sacado impedido de entrar nesta cobrança"},
    {"AY", "Título deve estar em aberto e vencido para acatar protesto"},
    {"BC", "Análise gerencial - sacado inválido para a operação de crédito"},
    {"BD", "Análise gerencial - sacado inadimplente"},
    {"BE", "Análise gerencial - sacado difere do exigido"},
    {"BF", "Análise gerencial - vencimento excede o da operação de crédito"},
    {"BG", "Análise gerencial - sacado com baixa liquidez"},
    {"BH", "Análise gerencial - sacado excede a concentração"},
    {"CB", "Título com protesto efetivado ou a efetivar hoje"},
    {"CC", "Valor de IOF incompatível com a espécie do documento"},
    {"CD", "Efetivação de protesto sem agenda válida"},
    {"CE", "Título não aceito - pessoa física"},
    {"CF", "Excede o prazo máximo da entrada ao vencimento"},
    {"CG", "Título não aceito por análise gerencial"},
    {"CH", "Título em espera - em análise pelo banco"},
};
// Stops the build if a code is inserted out of order. Digits sort before letters, so "AG" comes
// after "87".
static_assert(sorted_codes(kRejected));
// Guards against a code lost or added by accident; a deliberate change to the table must update
// the count.
static_assert(std::size(kRejected) == 49);

// Occurrence 15: write-off rejected.
constexpr CodeText kWriteOffRejected[] = {
    {"05", "Solicitação de baixa para título já baixado ou liquidado"},
    {"06", "Solicitação de baixa para título não registrado no sistema"},
    {"08", "Solicitação de baixa para título em float"},
};
static_assert(sorted_codes(kWriteOffRejected));

// Occurrence 16: instruction rejected.
constexpr CodeText kInstructionRejected[] = {
    {"04", "Data de vencimento não numérica ou inválida"},
    {"14", "Registro em duplicidade"},
    {"20", "Campo livre não informado"},
    {"21", "Título não registrado no sistema"},
    {"22", "Título baixado ou liquidado"},
    {"27", "Instrução não aceita, por não ter sido emitida ordem de protesto ao cartório"},
    {"28", "Título tem instrução de cartório ativa"},
    {"29", "Título não tem instrução de carteira ativa"},
    {"30", "Existe instrução de não protestar, ativa para o título"},
    {"37", "Título Descontado - Instrução não permitida para a carteira"},
    {"38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
    {"39", "Título em cartório"},
    {"40", "Instrução recusada - Reprovado no Represamento para Análise"},
    {"99", "Ocorrência desconhecida na remessa"},
};
static_assert(sorted_codes(kInstructionRejected));

// Fills the current row of r and leaves appending and posting to its caller. The bank is a
// parameter because it comes from the return header, not from the line.
void correspondente_fill(ReturnImport& r, std::string_view line, std::int64_t bank) {
  using namespace correspondente_pos;
  r.set_text(Col::CODIGO_EMPRESA_BANCO, "");
  const std::string identification = SliceText(line, kCompanyIdentification);
  r.set_text(Col::IDENTIFICACAO_EMPRESA, identification);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  // The same split as in CNAB 240: positions 38-47 of SEU_NUMERO give the account candidate and
  // 48-62 the title candidate.
  const std::int64_t title_candidate = SliceInteger(line, kTitleCandidate);
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title = r.FindTitleByNossoNumero(nosso_numero, 0, title_candidate, bank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  std::int64_t account = SliceInteger(line, kAccountCandidate), registered = 0;
  int pledged = 0;
  // This layout has no account number slice, so 0 is passed in its place. pledged is not used
  // afterwards: the credit date is always the line's own.
  r.ResolveAccount(identification, account, 0, pledged, registered, title, 0, bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  r.clear(Col::DATA_MOVIMENTO);
  r.set_date(Col::DATA_MOVIMENTO, ReturnDate(SliceText(line, kMovementDate)));
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  r.set_number(Col::VALOR_ENCARGOS, SliceNumber(line, kCharges));
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_CREDITO, ReturnDate(SliceText(line, kCreditDate)));
  // Taken from the row just written, because the motive table depends on the occurrence.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  // The slice at 378-385 is eight characters wide, room for four two-character codes.
  r.set_text(Col::MOTIVO_REJEICAO,
             ReturnImport::MotiveText(occurrence, SliceText(line, kMotives), &CorrespondenteMotive));
  // Here LINHA is the record number printed in the file, not a count of titles.
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}

}  // namespace

void ImportCnab240(ReturnRequest& request, Session& session, const Cnab240Rules& rules) {
  // A fresh object for each call, so no open title or batch date passes from one file to the next.
  Cnab240Import(request, session, rules).run();
}

std::string_view CorrespondenteMotive(std::int64_t occurrence, std::string_view motive) {
  // The occurrence picks the table because codes repeat with other meanings: "05" is an invalid
  // due date under 3 but a title already written off or settled under 15, and has no text under
  // 16.
  switch (occurrence) {
    case 3:
      return find_code(kRejected, motive);
    case 15:
      return find_code(kWriteOffRejected, motive);
    case 16:
      return find_code(kInstructionRejected, motive);
    default:
      return {};
  }
}

// Lists the slices for display and does not drive the import, so a position newly read by fill_t
// or fill_u has to be added here too.
std::vector<ReturnRecord> Cnab240Records(std::string_view layout, bool sicoob) {
  using namespace pos;
  std::vector<Slice> t{kOccurrence, kAccountNumber, kNossoNumero, kSeuNumero, kAccountCandidate, kTitleCandidate};
  // Each bank's own positions of the title's numbers: Itaú's, and the Autbank layout's.
  if (!sicoob) t.insert(t.end(), {kAccountNumberItau, kNossoNumeroItau, kNossoNumeroAutbank});
  // The argument order carries the meaning: batch header slices, then segment T, then segment U.
  return cnab240_records(layout, {kBatchDate}, std::move(t), {kPaid, kExpense, kMovementDate, kCreditDate});
}

void import(ReturnRequest& request, Session& session) {
  // The request's bank code selects the positions and the title search, and also appears in the
  // file name message.
  const std::int64_t bank = request.bank_code();
  ImportCnab240(request, session,
                {bank,
                 "Nome do arquivo fora do padrão para o Banco " + std::to_string(bank) +
                     ".\rVerifique os prefixos e extensões de retorno, cadastrados no Banco.",
                 /*sicoob=*/false});
}

void import_correspondente_autbank(ReturnRequest& request, Session& session) {
  Dataset& header = request.return_header();
  const Field f = header.find_field("CODIGO_BANCO");
  // A header without the field, or with a null in it, gives bank 0, which then goes to the rules
  // and to both searches.
  const std::int64_t bank = (!f || header.is_null(f)) ? 0 : header.integer(f);
  // Filled by position, so the order must follow the declaration of ReturnLayoutRules. The '1' is
  // the detail record type, and the handler captures bank by value so it does not depend on this
  // function's local.
  ReturnLayoutRules rules{
      bank,
      "Nome do arquivo fora do padrão para este Banco.\rVerifique os prefixos e extensões de "
      "retorno, cadastrados no Banco.",
      "Layout \"CNAB240\" não disponível para este banco.",
      0,
      0,
      '1',
      [bank](ReturnImport& r, std::string_view line) { correspondente_fill(r, line, bank); },
  };
  rules.accepts_cnab444 = false;
  // Occurrences 6 and 8 settle a title here, a different set from those fill_t and fill_u use.
  rules.settles = [](std::int64_t occurrence) { return occurrence == 6 || occurrence == 8; };
  RunReturnImport(request, session, rules);
}

}  // namespace cobranca::retorno::cnab240

namespace cobranca::retorno {

void describe_cnab240_returns() {
  // Registers the variant for banks other than Sicoob, which lists the positions of bank 341 and
  // the Autbank layout beside the common ones.
  describe_return("cnab240", {cnab240::Cnab240Records("cnab240", false)});
  namespace c = cnab240::correspondente_pos;
  // The slices repeat those correspondente_fill reads; the empty list means no header positions
  // are described.
  ReturnDescription d = cnab400_return("correspondente_autbank", {}, "1",
                                       {c::kCompanyIdentification, c::kSeuNumero, c::kAccountCandidate,
                                        c::kTitleCandidate, c::kNossoNumero, c::kOccurrence, c::kMovementDate,
                                        c::kExpense, c::kPaid, c::kCharges, c::kMotives, c::kCreditDate, c::kLine});
  // Set before the description is moved into the registry, so motive codes can be explained with
  // the same table the import uses.
  d.motives = &cnab240::CorrespondenteMotive;
  describe_return("correspondente_autbank", std::move(d));
}

}  // namespace cobranca::retorno
