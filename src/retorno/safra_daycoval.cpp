/*
 * Imports the returns of two banks, each in two variants of its layout, and turns their rejection
 * codes into text. Each import function builds its rules once with a flag for the variant and
 * hands them to RunReturnImport; the flag travels inside the rules to the fill function that
 * writes the row of a detail line. Both fill functions find the title, resolve the account with
 * it, copy occurrence, dates, amounts and motive, and end with CompleteReturnRow. Safra sends one
 * code with the same meaning under any occurrence, while Daycoval sends a run of codes whose
 * meaning depends on the occurrence. The last function describes the four layouts from the same
 * slices and lookups.
 */
#include "retorno/safra_daycoval.h"

#include "common/text.h"
#include "retorno/explain.h"
#include "retorno/motive_table.h"

namespace cobranca::retorno::safra_daycoval {
namespace {

// The bank number goes into the title search, the account search and the rules, so a fill function
// must use the same constant in all three places.
constexpr std::int64_t kSafra = 422;
constexpr std::int64_t kDaycoval = 707;

// Safra rejection motives (positions 105-107). The texts mostly leave out the field they
// qualify; codes of one meaning share their text.
constexpr CodeText kSafraMotives[] = {
    {"001", "MOEDA INVÁLIDA"},
    {"002", "MOEDA INVÁLIDA PARA A CARTEIRA"},
    {"003", "CARTEIRA INVÁLIDA PARA O TIPO DE MOEDA"},
    {"004", "TIPO DE IOF INVÁLIDO PARA COBRANÇA DE SEGUROS"},
    {"005", "TIPO DE IOF INVÁLIDO PARA O VALOR DE IOF"},
    {"006", "VALOR DE IOF INVÁLIDO"},
    {"007", "CEP NÃO CORRESPONDE À UF"},
    {"008", "VALOR JUROS MAIOR QUE 5% DO VALOR DO TÍTULO"},
    {"009", "USO EXCLUSIVO NÃO NUMÉRICO PARA COBRANÇA EXPRESSA"},
    {"010", "IMPOSSIBILIDADE DE REGISTRO"},
    {"011", "FORA DA FAIXA"},
    {"012", "DE CIDADE INEXISTENTE"},
    {"013", "FORA DA FAIXA DA CIDADE"},
    {"014", "UF INVÁLIDA PARA O CEP DA CIDADE"},
    {"015", "ZERADO"},
    {"016", "NÃO CONSTA NA TABELA SAFRA"},
    {"017", "NÃO CONSTA NA TABELA DO BANCO CORRESPONDENTE"},
    {"018", "DADOS DO CHEQUE NÃO NUMÉRICOS"},
    {"019", "PROTESTO IMPRATICÁVEL"},
    {"020", "PRIMEIRA INSTRUÇÃO DE COBRANÇA INVÁLIDA"},
    {"021", "INSTRUÇÃO DE COBRANÇA INVÁLIDA"},
    {"022", "SEGUNDA E TERCEIRA INSTRUÇÃO INVÁLIDAS"},
    {"023", "INSTRUÇÃO DE COBRANÇA INVÁLIDA"},
    {"024", "VERIFICADOR  C1 INVÁLIDO"},
    {"025", "VERIFICADOR C2 INVÁLIDO"},
    {"026", "DE OPERAÇÃO/OCORRÊNCIA INVÁLIDO"},
    {"027", "INVÁLIDA PARA O CLIENTE"},
    {"028", "NÃO NUMÉRICO OU ZERADO"},
    {"029", "COM DÍGITO DE CONTROLE ERRADO"},
    {"030", "DO ABATIMENTO NÃO NUMÉRICO OU ZERADO"},
    {"031", "SEU NÚMERO EM BRANCO"},
    {"032", "DA CARTEIRA INVÁLIDO"},
    {"033", "CARTEIRA NÃO PERMITIDA PARA O CLIENTE"},
    {"034", "DO TÍTULO INVÁLIDO"},
    {"035", "NÚMERO DO BORDERÔ INVÁLIDO"},
    {"036", "DE EMISSÃO INVÁLIDA"},
    {"037", "DE VENCIMENTO INVÁLIDA"},
    {"038", "INVÁLIDA"},
    {"039", "INVÁLIDA PARA O CLIENTE"},
    {"040", "DEPOSITÁRIA NÃO CADASTRADA NO BANCO"},
    {"041", "DE ACEITE INVÁLIDO"},
    {"042", "ESPÉCIE DE TÍTULO INVÁLIDA"},
    {"043", "INSTRUÇÃO DE COBRANÇA NÃO PERMITIDA"},
    {"044", "DO TÍTULO NÃO NUMÉRICO OU ZERADO"},
    {"045", "DE OPERAÇÃO INVÁLIDA"},
    {"046", "DE JUROS NÃO NUMÉRICO OU ZERADO"},
    {"047", "LIMITE PARA DESCONTO INVÁLIDA"},
    {"048", "DO DESCONTO INVÁLIDO"},
    {"049", "IOF NÃO NUMÉRICO OU ZERADO"},
    {"050", "COM VALOR PARA OPERAÇÃO \"01\"  (Entrada de Título)"},
    {"051", "DE INSCRIÇÃO DO SACADO INVÁLIDO"},
    {"052", "CÓDIGO/NÚMERO DE INSCRIÇÃO DO SACADO INVÁLIDO"},
    {"053", "INSCRIÇÃO DO SACADO NÃO NUMÉRICA OU COM DÍGITO ERRADO"},
    {"054", "DO SACADO EM BRANCO"},
    {"055", "DO SACADO EM BRANCO"},
    {"056", "NÃO RECADASTRADO"},
    {"057", "BLOQUEADO"},
    {"058", "DE CARTÓRIO INVÁLIDO"},
    {"059", "DO SACADO INVÁLIDO"},
    {"060", "DIVERGEM DO CORREIO"},
    {"061", "AGENDADA PARA A AGÊNCIA"},
    {"062", "INVÁLIDA PARA A CARTEIRA"},
    {"063", "RECUSADO"},
    {"064", "INEXISTENTE (TFC)"},
    {"065", "JÁ EXISTENTE"},
    {"066", "JÁ EXISTE       (TFC)"},
    {"067", "DE VENCIMENTO INVÁLIDA PARA PROTESTO"},
    {"068", "NÃO CONSTA NA TABELA"},
    {"069", "PRAÇA NÃO ATENDIDA PELO SERVIÇO DE CARTÓRIO"},
    {"070", "INVÁLIDA"},
    {"071", "NÃO CADASTRADO"},
    {"072", "JÁ EXISTE (COB)"},
    {"073", "TAXA DE OPERAÇÃO NÃO NUMÉRICA OU ZERADA"},
    {"074", "FORA DE SEQUÊNCIA"},
    {"075", "TAXA DE OPERAÇÃO ZERADA"},
    {"076", "EQUALIZAÇÃO NÃO NUMÉRICA OU INVÁLIDA"},
    {"077", "TAXA NEGOCIADA NÃO NUMÉRICA OU ZERADA"},
    {"078", "INEXISTENTE (COB)"},
    {"079", "NÃO CONCLUÍDA"},
    {"080", "JÁ BAIXADO"},
    {"081", "NÃO DESCONTADO"},
    {"082", "RECUSADO"},
    {"083", "PRORROGAÇÃO/ALTERAÇÃO DE VENCIMENTO INVÁLIDA"},
    {"084", "MOVIMENTO IGUAL AO CADASTRO DO COB"},
    {"085", "OPERAÇÃO COM PCB INVÁLIDO  ( OPERAÇÃO INVÁLIDA P/ CARTEIRA )"},
    {"086", "ABATIMENTO MAIOR QUE O VALOR DO TÍTULO"},
    {"087", "ALTERAÇÃO DE CARTÓRIO INVÁLIDA"},
    {"088", "RECUSADO"},
    {"089", "ALTERAÇÃO DE DATA DE PROTESTO INVÁLIDA"},
    {"090", "MODALIDADE DE VENDOR INVÁLIDA"},
    {"091", "PCB CTO INVÁLIDA"},
    {"092", "DE OPERAÇÃO CTO INVÁLIDA"},
    {"093", "BAIXA DE TÍTULO DE OUTRA AGÊNCIA"},
    {"094", "COBRANÇA DIRETA INVÁLIDA"},
    {"095", "COBRANÇA DIRETA INVÁLIDA"},
    {"096", "DO TÍTULO INVÁLIDO"},
    {"097", "INVÁLIDA PARA BANCO CORRESPONDENTE"},
    {"098", "PCB DO TFC DIVERGE DA PCB DO COB"},
    {"099", "DE TERCEIRA  MOEDA INVÁLIDA"},
};
// The build stops unless the rows pass sorted_codes, so a new row belongs at its place in code
// order and not at the end.
static_assert(sorted_codes(kSafraMotives));
// The codes run from 001 to 099 without a gap, one row each, so a row lost in an edit shows up as
// a wrong count. Adding a code means raising this number as well.
static_assert(std::size(kSafraMotives) == 99);

// Daycoval, occurrence 3: entry rejected.
constexpr CodeText kDaycovalRejected[] = {
    {"03", "CEP inválido - não temos cobrador - Cobrador não Localizado"},
    {"04", "Sigla de estado inválida"},
    {"05", "Data de vencimento inválida"},
    {"06", "Código do banco inválido"},
    {"07", "Valor do título é menor ou igual a zero"},
    {"08", "Nome do Sacado não informado"},
    {"10", "Logradouro não informado"},
    {"14", "Registro em duplicidade"},
    {"16", "Valor de desconto informado e data não informada"},
    {"17", "Data de desconto informada e valor não informado"},
    {"19", "Data de desconto maior que a data de vencimento"},
    {"20", "Valor de IOF não numérico"},
    {"22", "Valor de desconto = abatimento maior que o valor do título"},
    {"24", "Tipo de inscrição do sacado inválido (difere de 01 e 02)"},
    {"25", "CGC ou CPF do sacado inválido (aceito com restrições)"},
    {"26", "Espécie de documento inválida (difere de 01... 10,13 e99)"},
    {"27", "Data de emissão do título inválida"},
    {"28", "Seu número não informado"},
    {"29", "CEP é igual a espaço ou zero, ou não numérico"},
    {"30", "Valor do título não numérico"},
    {"36", "Valor de permanência não numérico"},
    {"37", "Valor de permanência inconsistente, pois dentro de um mês, será maior que o valor do título"},
    {"38", "Valor de desconto não numérico"},
    {"39", "Valor de abatimento não numérico"},
    {"41", "Remessa de cobrança expressa sendo que a carteira não é de cobrança simples"},
    {"42", "Título já existente em nossos registros. Nosso Número não aceito"},
    {"43", "Título enviado em duplicidade nesse movimento"},
    {"44", "Título zerado ou em branco, ou não numérico em remessa de cobrança expressa"},
    {"45", "Título inválido - cobrança expressa"},
    {"46", "Título enviado fora da faixa de nosso número, estipulada para cobrança expressa(de 800.000 a 999.999)"},
    {"53", "Prazo de vencimento do título excede da contratação"},
    {"54", "Banco informado não é nosso correspondente 140-142"},
    {"55", "Banco Corr. informado não cobra este CEP ou não possui faixas de CEP cadastradas"},
    {"56", "Nosso número Corr. não foi informado"},
    {"57", "Remessa contendo duas instruções incompatíveis - não protesta e dias de protesto"},
};
// This table has gaps, for instance no 09 between 08 and 10, so its order is checked but not its
// count.
static_assert(sorted_codes(kDaycovalRejected));

// Occurrence 15: write-off rejected.
constexpr CodeText kDaycovalWriteOffRejected[] = {
    {"05", "Solicitação de baixa para título já baixado ou liquidado"},
    {"06", "Solicitação de baixa para título não registrado no sistema"},
    {"08", "Solicitação de baixa para título em float"},
};
static_assert(sorted_codes(kDaycovalWriteOffRejected));

// Occurrence 16: instruction rejected.
constexpr CodeText kDaycovalInstructionRejected[] = {
    {"04", "Data de Vencimento não numérica ou inválida"},
    {"14", "Registro em duplicidade"},
    {"20", "Campo livre informado"},
    {"21", "Título não registrado no sistema"},
    {"22", "Título baixada ou liquidado"},
    {"27", "Instrução não aceita, pôr não ter sido emitida ordem de protesto ao cartório"},
    {"28", "Título tem instrução de cartório ativa"},
    {"29", "Título não tem instrução de cartório ativa"},
    {"30", "Existe instrução de não protestar, ativa para o título"},
    {"37", "Título Descontado - Instrução não permitida para a carteira"},
    {"38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
    {"39", "Título em cartório"},
    {"40", "Instrução recusada - cobrança vinculada / caucionada"},
    {"99", "Ocorrência desconhecida na remessa"},
};
// The three Daycoval tables reuse the same numbers: 04 is an invalid due date here and an invalid
// state in the entry table. They cannot be merged into one table keyed by the code alone.
static_assert(sorted_codes(kDaycovalInstructionRejected));

// Account step shared by both banks. The caller must have searched the title already, since it is
// passed on to ResolveAccount, and gets account and registered back through the references because
// CompleteReturnRow needs them at the end of the row.
void resolve_account(ReturnImport& r, std::string_view identification, std::int64_t account_candidate,
                     std::int64_t title, std::int64_t bank, std::int64_t& account,
                     std::int64_t& registered) {
  account = account_candidate;
  int pledged = 0;
  // The columns below are written after this call on purpose: before it, account is still the
  // candidate read from the line and registered is whatever the caller put there, which is zero in
  // both fill functions.
  r.ResolveAccount(identification, account, 0, pledged, registered, title, 0, bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);
}

// The flag is the whole difference between the two Safra variants. When it is set, DATA_OPERACAO
// receives the movement date; otherwise that column is not touched.
void safra_fill(ReturnImport& r, std::string_view line, bool operation_date) {
  using namespace safra_pos;
  // The company identification serves the account search alone in this layout and is not stored,
  // whereas the Daycoval fill writes it to this column.
  r.set_text(Col::CODIGO_EMPRESA_BANCO, "");
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  const std::string nosso_numero = SliceText(line, kNossoNumero);
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  const std::int64_t title =
      r.FindTitleByNossoNumero(nosso_numero, 0, SliceInteger(line, kTitleCandidate), kSafra);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);
  std::int64_t account = 0, registered = 0;
  resolve_account(r, SliceText(line, kCompanyIdentification), SliceInteger(line, kAccountCandidate),
                  title, kSafra, account, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  // The date columns are cleared before they are set, so a line without a readable date cannot
  // keep an earlier value.
  r.clear(Col::DATA_MOVIMENTO);
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  r.set_date(Col::DATA_MOVIMENTO, movement);
  if (operation_date) {
    r.clear(Col::DATA_OPERACAO);
    r.set_date(Col::DATA_OPERACAO, movement);
  }
  // The layout has two expense fields and the row one column, so their sum is stored: 2.50 and
  // 1.20 become 3.70.
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense1) + SliceNumber(line, kExpense2));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  r.clear(Col::DATA_CREDITO);
  r.set_date(Col::DATA_CREDITO, ReturnDate(SliceText(line, kCreditDate)));
  // The field carries a single code, so it is looked up directly, without splitting and without
  // the occurrence.
  r.set_text(Col::MOTIVO_REJEICAO, std::string(SafraMotive(SliceText(line, kMotive))));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}

// The flag selects the 102018 variant, which differs in three points: NOSSO_NUMERO is read from
// another slice, the correspondent's number is stored too, and DATA_OPERACAO is filled. The
// remaining steps are common, so a change to them affects both variants.
void daycoval_fill(ReturnImport& r, std::string_view line, bool v102018) {
  using namespace daycoval_pos;
  // The company code at the bank, twenty digits kept exactly; a text that is no number leaves
  // the column as it is.
  const std::string identification = SliceText(line, kCompanyIdentification);
  // ExactNumber is needed because a signed 64-bit integer ends at 9223372036854775807, nineteen
  // digits, and a double would round the last digits of a number this long.
  if (const auto code = ExactNumber::parse(identification)) r.set_number(Col::CODIGO_EMPRESA_BANCO, *code);
  r.set_text(Col::SEU_NUMERO, SliceText(line, kSeuNumero));
  std::string nosso_numero;
  if (v102018) {
    r.set_text(Col::NOSSO_NUMERO_CORRESPONDENTE, SliceText(line, kNossoNumeroCorrespondente));
    nosso_numero = SliceText(line, kNossoNumero102018);
  } else {
    nosso_numero = SliceText(line, kNossoNumero);
  }
  r.set_text(Col::NOSSO_NUMERO, nosso_numero);
  // The search uses the NOSSO_NUMERO chosen above for the variant; the correspondent's number is
  // stored but takes no part in it.
  const std::int64_t title =
      r.FindTitleByNossoNumero(nosso_numero, 0, SliceInteger(line, kTitleCandidate), kDaycoval);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);
  std::int64_t account = 0, registered = 0;
  resolve_account(r, identification, SliceInteger(line, kAccountCandidate), title, kDaycoval, account,
                  registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, kOccurrence));
  const std::optional<DateTime> movement = ReturnDate(SliceText(line, kMovementDate));
  // One date feeds all these columns, since no separate credit date is read from this layout. The
  // older variant skips DATA_OPERACAO before the clear, so whatever that column holds stays as it
  // is.
  for (Col c : {Col::DATA_MOVIMENTO, Col::DATA_CREDITO, Col::DATA_OPERACAO}) {
    if (c == Col::DATA_OPERACAO && !v102018) continue;
    r.clear(c);
    r.set_date(c, movement);
  }
  r.set_number(Col::VALOR_DESPESA, SliceNumber(line, kExpense));
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // Taken back from the row so that the motives are read under the stored occurrence; the column
  // therefore has to be set earlier in this function.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  r.set_text(Col::MOTIVO_REJEICAO, DaycovalMotiveText(occurrence, SliceText(line, kMotives)));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  r.CompleteReturnRow(title, registered, account);
}

// The initializers go by position, so they must follow the field order of ReturnLayoutRules. The
// lambda captures the flag by value because the rules outlive this call; a reference to the
// parameter would dangle.
ReturnLayoutRules safra_rules(bool v1) {
  ReturnLayoutRules rules{
      kSafra,
      "Nome do arquivo fora do padrão para o Banco Safra.\rVerifique os prefixos e extensões de "
      "retorno, cadastrados no Banco.",
      "Layout \"CNAB240\" não disponível para o Safra.",
      0,
      0,
      '1',
      [v1](ReturnImport& r, std::string_view line) { safra_fill(r, line, v1); },
  };
  rules.accepts_cnab444 = false;
  return rules;
}

// Built like the Safra rules, with the flag again copied into the lambda. The two variants share
// bank number and messages, so nothing but the fill step tells them apart.
ReturnLayoutRules daycoval_rules(bool v102018) {
  ReturnLayoutRules rules{
      kDaycoval,
      "Nome do arquivo fora do padrão para o Banco Daycoval.\rVerifique os prefixos e extensões "
      "de retorno, cadastrados no Banco.",
      "Layout \"CNAB240\" não disponível para o Banco Daycoval.",
      0,
      0,
      '1',
      [v102018](ReturnImport& r, std::string_view line) { daycoval_fill(r, line, v102018); },
  };
  rules.accepts_cnab444 = false;
  return rules;
}

}  // namespace

// The trim lets a code with blanks around it match, so "031 " finds the text of 031. The leading
// zeros are part of the code and have to be present.
std::string_view SafraMotive(std::string_view code) { return find_code(kSafraMotives, trim(code)); }

// The occurrence picks the table and the code the row. An occurrence other than 3, 15 and 16 has
// no motives and gives an empty view, whatever the code. The code is not trimmed here, which
// DaycovalMotiveText does for each pair beforehand.
std::string_view DaycovalMotive(std::int64_t occurrence, std::string_view code) {
  switch (occurrence) {
    case 3:
      return find_code(kDaycovalRejected, code);
    case 15:
      return find_code(kDaycovalWriteOffRejected, code);
    case 16:
      return find_code(kDaycovalInstructionRejected, code);
    default:
      return {};
  }
}

// Splits the field into two-character codes and joins their texts with ", " in the order of the
// field. With occurrence 3, "0508" gives "Data de vencimento inválida, Nome do Sacado não
// informado"; with occurrence 7 the same field gives an empty string.
std::string DaycovalMotiveText(std::int64_t occurrence, std::string_view motives) {
  std::string out;
  std::string_view rest = trim(motives);
  while (!rest.empty()) {
    // The width of a pair is measured in characters and converted to bytes, so a character that
    // takes several bytes is not cut in half.
    const std::size_t width = utf8_offset(rest, 2);
    const std::string_view pair = trim(rest.substr(0, width));
    // The pair is consumed before the tests below, because their continue would otherwise meet the
    // same pair again without end. The minimum keeps the cut within the text when a single
    // character is left. The pair stays readable, as it views the underlying text and not this
    // variable.
    rest.remove_prefix(std::min(width, rest.size()));
    // A blank pair is passed over but still counts as two characters, so "03  05" is read as 03
    // and 05.
    if (pair.empty()) continue;
    const std::string_view text = DaycovalMotive(occurrence, pair);
    // A code without text is dropped before the separator is added, so it leaves neither a gap nor
    // a stray comma.
    if (text.empty()) continue;
    if (!out.empty()) out += ", ";
    out += text;
  }
  return out;
}

// The rules are built on the first call and shared by later ones, which requires that they depend
// on nothing in the request or session. Each variant has its own static object, since the flag is
// fixed when the rules are built.
void import_safra(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = safra_rules(false);
  RunReturnImport(request, session, rules);
}

void import_safrav1(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = safra_rules(true);
  RunReturnImport(request, session, rules);
}

void import_daycoval(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = daycoval_rules(false);
  RunReturnImport(request, session, rules);
}

void import_daycoval_102018(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules rules = daycoval_rules(true);
  RunReturnImport(request, session, rules);
}

}  // namespace cobranca::retorno::safra_daycoval

namespace cobranca::retorno {

// The slices of the two banks have the same names in two namespaces. Safra's are opened inside an
// inner block that closes before Daycoval's are opened; with both visible, a name such as kPaid
// would be ambiguous.
void describe_safra_daycoval_returns() {
  using namespace safra_daycoval;
  {
    using namespace safra_pos;
    ReturnDescription d = cnab400_return("safra", {}, "1",
                                         {kCompanyIdentification, kSeuNumero, kAccountCandidate, kTitleCandidate,
                                          kNossoNumero, kMotive, kOccurrence, kMovementDate, kExpense1, kExpense2,
                                          kPaid, kCreditDate, kLine});
    // The description expects a lookup by occurrence and code, so the lambda accepts the
    // occurrence and drops it.
    d.motives = [](std::int64_t, std::string_view code) { return SafraMotive(code); };
    // Derived from the slice so that it follows a change of positions: 105 to 107 gives 107 - 105
    // + 1 = 3 characters per code.
    d.motive_width = static_cast<std::size_t>(kMotive.to - kMotive.from + 1);
    // Both Safra variants get the same description because they read the same fields; the extra
    // date of safrav1 is a copy of the movement date. The first call must leave d intact, so the
    // move is kept for the second.
    describe_return("safra", d);
    describe_return("safrav1", std::move(d));
  }
  using namespace daycoval_pos;
  const auto daycoval = [](bool v102018) {
    std::vector<Slice> f{kCompanyIdentification, kSeuNumero, kAccountCandidate, kTitleCandidate, kOccurrence,
                         kMovementDate, kExpense, kPaid, kMotives, kLine};
    // The 102018 variant reads two number fields in place of the single one of the older layout,
    // matching the choice made in daycoval_fill.
    if (v102018) f.insert(f.end(), {kNossoNumeroCorrespondente, kNossoNumero102018});
    else f.push_back(kNossoNumero);
    ReturnDescription d = cnab400_return(v102018 ? "daycoval_102018" : "daycoval", {}, "1", std::move(f));
    d.motives = &DaycovalMotive;
    return d;
  };
  describe_return("daycoval", daycoval(false));
  describe_return("daycoval_102018", daycoval(true));
}

}  // namespace cobranca::retorno
