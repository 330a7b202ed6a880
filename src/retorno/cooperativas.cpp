/*
 * Turns the lines of Sicredi and Sicoob return files into rows of the return import, and registers
 * both layouts for the file tools. Each import describes its layout in a ReturnLayoutRules with a
 * fill callback and leaves the reading to RunReturnImport. A fill handles one detail line in a
 * fixed order: find the title, resolve the account with it, store occurrence, dates and amounts,
 * then complete the row. Sicredi reads the file once beforehand for the account in its trailer,
 * and the SicrediFile filled there is shared with its fill. Sicoob takes the account from each
 * line and sends CNAB 240 files to the cnab240 unit.
 */
#include "retorno/cooperativas.h"

#include <string>

#include "common/text.h"
#include "library/ui.h"
#include "retorno/cnab240.h"
#include "retorno/motive_table.h"

namespace cobranca::retorno::cooperativas {
namespace {

// Bank codes, given to the rules and to the title and account lookups so that these work within
// the bank whose file is being read.
constexpr std::int64_t kSicredi = 748;
constexpr std::int64_t kSicoob = 756;

// Sicredi, occurrence 28: the fees charged.
constexpr CodeText kSicrediFees[] = {
    {"03", "Tarifa de protesto"},
    {"04", "Tarifa de sustação"},
    {"08", "Tarifa de custas de protesto"},
    {"A9", "Tarifa de manutenção de título vencido"},
    {"B1", "Tarifa de baixa da carteira"},
    {"B3", "Tarifa de registro de entrada do título"},
    {"F5", "Tarifa de entrada na rede Sicredi"},
};
// The build stops here when sorted_codes rejects the table, so a new fee has to go in at its place
// by code, digits before letters.
static_assert(sorted_codes(kSicrediFees));

// Sicredi, any other occurrence: rejections, refusals and settlement details.
constexpr CodeText kSicrediMotives[] = {
    {"01", "Código do banco inválido"},
    {"02", "Código do registro detalhe inválido"},
    {"03", "Código da ocorrência inválido"},
    {"04", "Código de ocorrência não permitida para a carteira"},
    {"05", "Código de ocorrência não numérico"},
    {"07", "Cooperativa/agência/conta/dígito inválidos"},
    {"08", "Nosso número inválido"},
    {"09", "Nosso número duplicado"},
    {"10", "Carteira inválida"},
    {"14", "Título protestado"},
    {"15", "Cooperativa/carteira/agência/conta/nosso número inválidos"},
    {"16", "Data de vencimento inválida"},
    {"17", "Data de vencimento anterior à data de emissão"},
    {"18", "Vencimento fora do prazo de operação"},
    {"20", "Valor do título inválido"},
    {"21", "Espécie do título inválida"},
    {"22", "Espécie não permitida para a carteira"},
    {"24", "Data de emissão inválida"},
    {"29", "Valor do desconto maior ou igual ao valor do título"},
    {"31", "Concessão de desconto - existe desconto anterior"},
    {"33", "Valor do abatimento inválido"},
    {"34", "Valor do abatimento maior ou igual ao valor do título"},
    {"36", "Concessão de abatimento - existe abatimento anterior"},
    {"38", "Prazo para protesto inválido"},
    {"39", "Pedido de protesto não permitido para o título"},
    {"40", "Título com ordem de protesto emitida"},
    {"41", "Pedido de sustação para título sem instrução de protesto"},
    {"44", "Cooperativa/agência beneficiária não prevista"},
    {"45", "Nome do pagador inválido"},
    {"46", "Tipo/número de inscrição do pagador inválidos"},
    {"47", "Endereço do pagador não informado"},
    {"48", "CEP irregular"},
    {"49", "Número de inscrição do pagador/avalista inválido"},
    {"50", "Pagador/avalista não informado"},
    {"60", "Título não registrado no sistema (movimento para título não cadastrado)"},
    {"63", "Entrada para título já cadastrado"},
    {"A", "Aceito"},
    {"A1", "Praça do pagador não cadastrada."},
    {"A2", "Tipo de cobrança do título divergente com a praça do pagador."},
    {"A3", "Cooperativa/agência depositária divergente."},
    {"A4", "Beneficiário não cadastrado ou com CNPJ/CPF inválido."},
    {"A5", "Pagador não cadastrado."},
    {"A6", "Data da instrução/ocorrência inválida."},
    {"A7", "Ocorrência não pode ser comandada."},
    {"A8", "Recebimento da liquidação fora da rede Sicredi - via compensação eletrônica."},
    {"B4", "Tipo de moeda inválido"},
    {"B5", "Tipo de desconto/juros inválido"},
    {"B6", "Mensagem padrão não cadastrada"},
    {"B7", "Seu número inválido"},
    {"B8", "Percentual de multa inválido"},
    {"B9", "Valor ou percentual de juros inválido"},
    {"C1", "Data limite para concessão de desconto inválida"},
    {"C2", "Aceite do título inválido"},
    {"C3", "Campo alterado na alteração de outros dados inválido"},
    {"C4", "Título ainda não confirmado pela centralizadora"},
    {"C5", "Título rejeitado pela centralizadora"},
    {"C6", "Título já liquidado"},
    {"C7", "Título já baixado"},
    {"C8", "Existe a mesma instrução pendente de confirmação para o título"},
    {"C9", "Instrução prévia de concessão de abatimento inexistente ou não confirmada"},
    {"D", "Desprezado"},
    {"D1", "Título dentro do prazo de vencimento"},
    {"D2", "Espécie de documento não permite protesto"},
    {"D3", "Título com instrução de baixa pendente de confirmação"},
    {"D4", "Quantidade de mensagens padrão excede o limite"},
    {"D5", "Quantidade inválida no pedido de boletos pré-impressos"},
    {"D6", "Tipo de impressão inválido para cobrança sem registro"},
    {"D7", "Cidade ou estado do pagador não informado"},
    {"D8", "Sequência do nosso número do ano atual esgotada"},
    {"D9", "Registro de mensagem para título não cadastrado"},
    {"E2", "Registro complementar do título não cadastrado"},
    {"E3", "Tipo de postagem inválido"},
    {"E4", "Pedido de boletos pré-impressos"},
    {"E5", "Pedido de boletos não cadastrado"},
    {"E6", "Pagador/avalista não cadastrado"},
    {"E7", "Valor do título para protesto inválido"},
    {"E8", "Tipo de impressão inválido"},
    {"E9", "Código do pagador divergente da cooperativa"},
    {"F1", "Liquidado no sistema do cliente"},
    {"F2", "Baixado no sistema do cliente"},
    {"F3", "Instrução inválida: título caucionado ou descontado"},
    {"F4", "Instrução fixa com caracteres inválidos"},
    {"F6", "Nosso número ou parcela fora de sequência"},
    {"F7", "Falta comprovante de prestação de serviço"},
    {"F8", "Nome do beneficiário incompleto ou incorreto"},
    {"F9", "CNPJ/CPF incompatível com o nome do pagador ou avalista"},
    {"G1", "CNPJ/CPF do pagador incompatível com a espécie"},
    {"G2", "Título aceito sem a assinatura do pagador"},
    {"G3", "Título aceito rasurado ou rasgado"},
    {"G4", "Título aceito com falta do título"},
    {"G5", "Praça de pagamento incompatível com o endereço"},
    {"G6", "Título aceito sem endosso ou com beneficiário irregular"},
    {"G7", "Título aceito com valor por extenso diferente do numérico"},
    {"G8", "Saldo maior que o valor do título"},
    {"G9", "Tipo de endosso inválido"},
    {"H1", "Nome do pagador incompleto ou incorreto"},
    {"H2", "Sustação judicial"},
    {"H3", "Pagador não encontrado"},
    {"H4", "Alteração de carteira"},
    {"H5", "Liquidação fora da rede Sicredi - valor inferior, via compensação"},
    {"H6", "Liquidação fora da rede Sicredi - valor superior, via compensação"},
    {"H7", "Espécie de documento exige beneficiário ou avalista pessoa jurídica"},
    {"H8", "Liquidação fora da rede Sicredi - contingência via compensação"},
    {"H9", "Dados do título não conferem"},
    {"I1", "Pagador e avalista são a mesma pessoa"},
    {"I2", "Aguardar um dia útil após o vencimento para protestar"},
    {"I3", "Data do vencimento rasurada"},
    {"I4", "Vencimento por extenso não confere com o numérico"},
    {"I5", "Falta a data de vencimento no título"},
    {"I6", "Duplicata sem comprovante ou declaração"},
    {"I7", "Comprovante ilegível"},
    {"I8", "Nome solicitado não confere com emitente ou pagador"},
    {"I9", "Confirmar se são dois emitentes"},
    {"J1", "Endereço do pagador igual ao do portador"},
    {"J2", "Endereço do apresentante incompleto ou não informado"},
    {"J3", "Rua ou número inexistente no endereço"},
    {"J4", "Falta endosso do favorecido para o apresentante"},
    {"J5", "Data da emissão rasurada"},
    {"J6", "Falta assinatura do pagador no título"},
    {"J7", "Nome do apresentante não informado ou incorreto"},
    {"J8", "Erro de preenchimento do título"},
    {"J9", "Título com direito de regresso vencido"},
    {"K1", "Título apresentado em duplicidade"},
    {"K2", "Título já protestado"},
    {"K3", "Letra de câmbio vencida sem aceite do pagador"},
    {"K4", "Falta declaração de saldo assinada no título"},
    {"K5", "Contrato de câmbio sem conta gráfica"},
    {"K6", "Ausência do documento físico"},
    {"K7", "Pagador falecido"},
    {"K8", "Pagador apresentou quitação do título"},
    {"K9", "Título de outra jurisdição territorial"},
    {"L1", "Título emitido antes da concordata do pagador"},
    {"L2", "Pagador consta na lista de falência"},
    {"L3", "Apresentante não aceita publicação de edital"},
    {"L4", "Dados do pagador em branco ou inválidos"},
    {"L5", "Código do pagador duplicado na agência beneficiária"},
    {"M1", "Reconhecimento da dívida pelo pagador"},
    {"M2", "Não reconhecimento da dívida pelo pagador"},
    {"X0", "Pago com cheque"},
    {"X1", "Regularização centralizadora - rede Sicredi"},
    {"X2", "Regularização centralizadora - compensação"},
    {"X3", "Regularização centralizadora - banco correspondente"},
    {"X4", "Regularização centralizadora - valor inferior, via compensação"},
    {"X5", "Regularização centralizadora - valor superior, via compensação"},
    {"X6", "Pago com cheque - bloqueado 24 horas"},
    {"X7", "Pago com cheque - bloqueado 48 horas"},
    {"X8", "Pago com cheque - bloqueado 72 horas"},
    {"X9", "Pago com cheque - bloqueado 96 horas"},
    {"XA", "Pago com cheque - bloqueado 120 horas"},
    {"XB", "Pago com cheque - bloqueado 144 horas"},
};
// The order is by character: digits come before letters, a lone "A" before "A1", and "XA" after
// "X9". A code put in elsewhere stops the build.
static_assert(sorted_codes(kSicrediMotives));
// Pins the size of the table, so that an entry lost or repeated in an edit stops the build. A
// deliberate addition has to raise this number too.
static_assert(std::size(kSicrediMotives) == 150);

// Equal, but for case, to the start of motive 60. It is 32 characters long, the prefix length
// compared below, so the parenthesis that ends that motive takes no part in the comparison.
constexpr std::string_view kNotRegistered = "TÍTULO NÃO REGISTRADO NO SISTEMA";
constexpr std::string_view kRejectedInstruction =
    "Instrução Rejeitada! Verifique se ela foi registrada no Banco e em caso afirmativo, corrija "
    "antes de Processar! ";

// The first characters of a text, in the file's code page with its letters in upper case
// (accented ones included).
std::string upper_cp1252_prefix(std::string_view utf8, std::size_t chars) {
  // utf8_offset turns the character count into a byte count, so the cut does not fall inside an
  // accented letter: the ten characters of "TÍTULO NÃO" take twelve bytes in UTF-8. In CP1252 each
  // letter is then a single byte, which lets the loop below work byte by byte.
  std::string t = utf8_to_cp1252(utf8.substr(0, utf8_offset(utf8, chars)));
  for (char& c : t) {
    const auto u = static_cast<unsigned char>(c);
    // In CP1252 the accented small letters lie 0x20 above their capitals, as the plain ones do:
    // 0xED (í) becomes 0xCD (Í). 0xF7 is the division sign and must stay as it is. 0xFF is left
    // out of the range because its capital is not 0x20 below it.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
  }
  return t;
}

// A detail whose instruction the bank refused as unknown is logged for the user to check. The
// motive texts are mixed case: the comparison ignores case.
void log_unregistered_instruction(ReturnImport& r) {
  // Runs as the after_post step of the Sicredi rules and reads the occurrence and the motive back
  // from the row, so it depends on sicredi_fill having stored both.
  if (r.rows().integer(r.col(Col::CODIGO_OCORRENCIA)) != 16) return;
  // Built once, on the first call that gets this far, and by the same function as the motive's
  // prefix, so both sides share code page and case.
  static const std::string expected = upper_cp1252_prefix(kNotRegistered, 32);
  const std::string motive(r.rows().text(r.col(Col::MOTIVO_REJEICAO)));
  // A motive shorter than 32 characters, an empty one included, cannot match. The row is not
  // changed here; the match adds a log entry.
  if (upper_cp1252_prefix(motive, 32) == expected) r.AppendReturnErrorLog(kRejectedInstruction);
}

// Sicredi: the account the file belongs to, found on a first reading.
struct SicrediFile {
  // Stays 0 when the file has no trailer line; the lookups and the question to the user then work
  // with 0.
  std::int64_t account_number = 0;  // trailer 6-10
  // Filled by sicredi_check_account and read by sicredi_fill to search titles within this account,
  // so the check has to run before the first detail line.
  std::int64_t account = 0;         // its account key
};

// Compares the file's account with the one selected on the screen in three steps: the account from
// the bank settings, then the one ResolveAccount registers for the number, then a question to the
// user. The result tells whether the import may go on.
bool sicredi_check_account(ReturnImport& r, SicrediFile& file) {
  using namespace sicredi_pos;
  // The account number stands in the trailer, at the end of the file, while the details before it
  // already need it; hence a whole pass of its own. If more than one line starts with "9", the
  // last one counts.
  ForEachReturnLine(r.request().input_file_name(), [&](std::size_t, std::string_view line) {
    if (trim(line.substr(0, 1)) == "9") file.account_number = SliceInteger(line, kTrailerAccountNumber);
  });
  std::string layout_name;
  r.LoadReturnBankSettings(file.account, layout_name, file.account_number, kSicredi);
  const std::int64_t selected = r.request().selected_account();
  if (file.account == selected) return true;
  // Second try, by the account number alone: no title is known yet, so 0 goes in its place. Of the
  // values that come back, only registered is used.
  std::int64_t credit = 0, registered = 0;
  int pledged = 0;
  r.ResolveAccount(std::to_string(file.account_number), credit, 0, pledged, registered, 0,
                   file.account_number, kSicredi);
  // Overwritten even when it still differs from the selection. If the user then chooses to
  // continue, titles are searched under the file's account and not under the one selected on the
  // screen.
  file.account = registered;
  if (file.account == selected) return true;
  const std::string question =
      "Conta Corrente Selecionada na Tela diferente de Conta Corrente do Arquivo que esta: " +
      std::to_string(file.account_number) + "! Deseja Continuar?";
  // Any answer other than yes gives false, so closing the question in another way does not count
  // as consent.
  return ShowMessageBox(r.request().ui(), question, static_cast<int>(BoxKind::question)) == kBoxYes;
}

// Fills the current row from one detail line. The order of the steps matters: the account lookup
// needs the title, and the motive lookup needs the occurrence already stored in the row.
void sicredi_fill(ReturnImport& r, std::string_view line, const SicrediFile& file) {
  using namespace sicredi_pos;
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  // The same columns, 117 to 126, that were just stored as SEU_NUMERO, now read as a number: they
  // may hold the title's own key, which is offered to the search as a candidate.
  const std::int64_t title_candidate = SliceInteger(line, kTitleCandidate);
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  // The first search uses all fifteen characters, columns 48 to 62, together with the candidate
  // key. A result of 0 means that no title was found and leads to the second search, with the
  // first eight characters, columns 48 to 55, and no candidate.
  std::int64_t title = r.FindTitleByNossoNumero(nosso_numero, file.account, title_candidate, kSicredi);
  if (title == 0)
    title = r.FindTitleByNossoNumero(SliceText(line, kNossoNumeroShort), file.account, 0, kSicredi);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  std::int64_t account = 0, registered = 0;
  int pledged = 0;
  // Sicredi details carry no company identification that is read here, so "0" is passed for it and
  // the account comes from the title and the trailer's number. The title may still be 0 at this
  // point.
  r.ResolveAccount("0", account, 0, pledged, registered, title, file.account_number, kSicredi);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // Cleared before it is set, so that a line without a readable date cannot keep a date the row
  // held before. DATA_CREDITO below is handled the same way.
  r.clear(Col::DATA_MOVIMENTO);
  r.set_date(Col::DATA_MOVIMENTO, ReturnDate(SliceText(line, kMovementDate)));
  const Decimal expense = SliceNumber(line, kExpense);
  r.set_number(Col::VALOR_DESPESA, expense);
  r.set_number(Col::VALOR_DESCONTO, SliceNumber(line, kDiscount));
  const Decimal paid = SliceNumber(line, kPaid);
  // With a charge on the line, the charge is added back to the amount: 100.00 paid with an expense
  // of 2.50 is stored as 102.50. With an expense of zero the amount stays as read.
  r.set_number(Col::VALOR_PAGO, expense > Decimal() ? paid + expense : paid);
  r.clear(Col::DATA_CREDITO);
  // This date has eight digits, year first, unlike the six-digit movement date, and so needs
  // ReturnIsoDate instead of ReturnDate.
  r.set_date(Col::DATA_CREDITO, ReturnIsoDate(SliceText(line, kCreditDate)));
  // Read back from the row, so the motive is looked up under the occurrence as it was stored. It
  // selects between the fee table and the motive table in SicrediMotive.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  r.set_text(Col::MOTIVO_REJEICAO,
             ReturnImport::MotiveText(occurrence, SliceText(line, kMotives), &SicrediMotive));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // Comes last, when the row's columns are filled. The registered account goes before the current
  // one; both are plain integers, so swapping them would compile without complaint.
  r.CompleteReturnRow(title, registered, account);
}

// Shared by the two Sicoob routes, CNAB 400 and CNAB 240, so that the user sees the same message
// whichever layout was chosen.
const std::string kSicoobFileNameMessage =
    "Nome do arquivo fora do padrão para o Banco do Sicoob.\rVerifique os prefixos e extensões de "
    "retorno, cadastrados no Banco.";

// The Sicoob counterpart of sicredi_fill. It needs nothing from a first reading, because account
// number and candidate keys stand on the detail line itself.
void sicoob_fill(ReturnImport& r, std::string_view line) {
  using namespace sicoob_pos;
  // Columns 38 to 62 are read three ways: whole as text, and as two keys, the account in 38 to 47
  // and the title in 48 to 62. With "0000000012" followed by "000000000000345", the account
  // candidate is 12 and the title candidate 345.
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::int64_t title_candidate = SliceInteger(line, kTitleCandidate);
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  // The account is passed as 0 because it is resolved only afterwards, with the help of the title
  // found here.
  const std::int64_t title = r.FindTitleByNossoNumero(nosso_numero, 0, title_candidate, kSicoob);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  // Starts as the candidate from the line and goes into ResolveAccount, whose outcome is what gets
  // stored. Sicredi starts from 0 instead.
  std::int64_t account = SliceInteger(line, kAccountCandidate), registered = 0;
  int pledged = 0;
  r.ResolveAccount(SliceText(line, kCompanyIdentification), account, 0, pledged, registered, title,
                   SliceInteger(line, kAccountNumber), kSicoob);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  r.clear(Col::DATA_MOVIMENTO);
  // Kept in a variable because the credit date of a pledged account depends on it further down.
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  r.set_date(Col::DATA_MOVIMENTO, movement);
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  // Stored as read: unlike in the Sicredi fill, the expense is not added to the amount paid.
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // A pledged account is credited on the movement date, else on the file's date unless that is
  // zeros, which leaves the line's own date.
  r.clear(Col::DATA_CREDITO);
  std::optional<DateTime> credit = ReturnDate(SliceText(line, kCreditDate));
  // pledged was set by ResolveAccount above, so this choice cannot move before that call. With no
  // movement date and a header date of "000000", the date from columns 176 to 181 stands.
  if (pledged == 1) {
    if (movement) credit = movement;
    else if (r.header_credit_date != "000000") credit = ReturnDate(r.header_credit_date);
  }
  r.set_date(Col::DATA_CREDITO, credit);
  // No motive codes are read from the Sicoob CNAB 400 line, so the column is set to empty text
  // explicitly.
  r.set_text(Col::MOTIVO_REJEICAO, "");
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}

}  // namespace

// The same code can mean different things: "03" is the protest fee under occurrence 28 and an
// invalid occurrence code under the others. A code found in just one table, such as "A9", gives
// empty text under the wrong occurrence.
std::string_view SicrediMotive(std::int64_t occurrence, std::string_view motive) {
  return occurrence == 28 ? find_code(kSicrediFees, motive) : find_code(kSicrediMotives, motive);
}

void import_sicredi(ReturnRequest& request, Session& session) {
  // Both callbacks below hold a reference to this local, so it must outlive the run. For the same
  // reason the rules are built anew on each call, not kept static as Sicoob's are.
  SicrediFile file;
  // The two zeros stand where Sicoob gives the columns of its header date: no such date is taken
  // from a Sicredi header. '1' is the record type of the detail lines.
  ReturnLayoutRules rules{
      kSicredi,
      "Nome do arquivo fora do padrão para o Banco Sicredi.\rVerifique os prefixos e extensões de "
      "retorno, cadastrados no Banco.",
      "Layout \"CNAB240\" não disponível para o Sicredi.",
      0,
      0,
      '1',
      [&file](ReturnImport& r, std::string_view line) { sicredi_fill(r, line, file); },
  };
  rules.accepts_cnab444 = false;
  // Has to run before the details, since it fills the account that the fill callback uses; a false
  // result carries the user's refusal.
  rules.before_lines = [&file](ReturnImport& r) { return sicredi_check_account(r, file); };
  rules.after_post = &log_unregistered_instruction;
  RunReturnImport(request, session, rules);
}

void import_sicoob(ReturnRequest& request, Session& session) {
  // CNAB 240 files leave here, before the CNAB 400 rules are built, which is why those rules can
  // leave the message for an unavailable CNAB 240 layout empty.
  if (request.layout_index() == kLayoutCnab240Febraban) {
    cnab240::ImportCnab240(request, session, {kSicoob, kSicoobFileNameMessage, /*sicoob=*/true});
    return;
  }
  // Built on the first call and shared by later ones. This works because sicoob_fill is a plain
  // function and the rules hold nothing that belongs to one request.
  static const ReturnLayoutRules rules = [] {
    // The header date columns, 95 to 100, come from the same constant that the layout description
    // uses, so the two cannot drift apart.
    ReturnLayoutRules r{kSicoob,
                        kSicoobFileNameMessage,
                        {},
                        sicoob_pos::kHeaderFileDate.from,
                        sicoob_pos::kHeaderFileDate.to,
                        '1',
                        &sicoob_fill};
    r.accepts_cnab444 = false;
    return r;
  }();
  RunReturnImport(request, session, rules);
}

}  // namespace cobranca::retorno::cooperativas

namespace cobranca::retorno {

// Registers the layouts from the same position constants the fills read. A new column read by a
// fill has to be added to these lists by hand, or the tools show it as not read.
void describe_cooperative_returns() {
  using namespace cooperativas;
  {
    using namespace sicredi_pos;
    ReturnDescription d = cnab400_return("sicredi", {}, "1",
                                         {kNossoNumero, kNossoNumeroShort, kOccurrence, kMovementDate, kSeuNumero,
                                          kTitleCandidate, kExpense, kDiscount, kPaid, kMotives, kCreditDate, kLine},
                                         {kTrailerAccountNumber});
    // Set for Sicredi alone, as the Sicoob fill stores no motive.
    d.motives = &SicrediMotive;
    describe_return("sicredi", std::move(d));
  }
  using namespace sicoob_pos;
  // CNAB 400 (layout index 1) or CNAB 240 (index 0): each line is read as the record of its width.
  ReturnDescription d = cnab400_return("sicoob", {kHeaderFileDate}, "1",
                                       {kAccountNumber, kCompanyIdentification, kSeuNumero, kAccountCandidate,
                                        kTitleCandidate, kNossoNumero, kOccurrence, kMovementDate, kCreditDate,
                                        kExpense, kPaid, kLine});
  // Both widths go under one name, so the tools need not be told which form a Sicoob file has; the
  // reading picks a record for each line.
  for (auto& r : cnab240::Cnab240Records("sicoob", true)) d.records.push_back(std::move(r));
  describe_return("sicoob", std::move(d));
}

}  // namespace cobranca::retorno
