// Returns of the retail banks.
#include <gtest/gtest.h>

#include "retorno/banks_fixture.h"
#include "retorno/retail.h"

namespace cobranca::testing {
namespace {

namespace retail = retorno::retail;
using retorno::ReturnImport;

// Builds fixed-width bank return lines column by column, or takes whole sample folders, runs them
// through a retail bank's import routine and compares the rows left on the screen with the
// expected columns. Tests that depend on a search first store the bank, account and titles,
// because the routines match lines against the database. The number of posted rows is asserted
// before cells are read by index. Rows from successive runs add up on the same screen until
// fresh_screen(), which clears them but keeps the stored accounts and titles. The last tests cover
// user messages, the layout index and the motive tables, which are called directly.
class RetailReturn : public BankReturn {};

TEST_F(RetailReturn, SampleFilesImportEveryDetailLine) {
  struct Case {
    void (*routine)(ReturnRequest&, Session&);
    const char* folder;
    // Record type that marks a detail line in these samples: '7' for Banco do Brasil, '1' for the
    // others.
    char detail_type;
    std::size_t files;
    // First detail of the sample that carries this nosso número.
    const char* nosso;
    const char* occurrence;
    const char* movement;
    const char* paid;
  } cases[] = {
      {retail::import_brasil, "brasil400", '7', 3, "16224200000000003", "6", "20/01/2009", "90.64"},
      {retail::import_caixa, "caixa400", '1', 1, "14000000000000001", "2", "20/10/2016", "100"},
      {retail::import_caixav2, "caixa400", '1', 1, "14000000000000001", "2", "20/10/2016", "100"},
      {retail::import_hsbc, "hsbc400", '1', 1, "12345000010", "2", "20/10/2016", "100"},
      {retail::import_itau_jan00, "itau400", '1', 3, "00231327", "6", "20/06/2013", "213.3"},
      {retail::import_santander, "santander400", '1', 2, "00000019", "2", "20/10/2016", "100"},
      {retail::import_banespa, "santander400", '1', 2, "00000019", "2", "20/10/2016", "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Two routines share the caixa400 folder and two share santander400, so without a new screen
    // row_with could return a row posted by the previous routine and hide a failure of the current
    // one.
    fresh_screen();
    EXPECT_EQ(import_samples(c.routine, c.folder, c.detail_type), c.files);
    const auto row = row_with("NOSSO_NUMERO", c.nosso);
    // Must stop the test here, since the checks below dereference the row.
    ASSERT_TRUE(row);
    EXPECT_EQ(text(*row, "CODIGO_OCORRENCIA"), c.occurrence);
    EXPECT_EQ(text(*row, "DATA_MOVIMENTO"), c.movement);
    EXPECT_EQ(text(*row, "VALOR_PAGO"), c.paid);
    EXPECT_EQ(text(*row, "EXECUTA_RET_INSTRUCAO"), "1");
  }
}

// ---- Banco do Brasil ----

// A type-7 detail: account number 12345 (23-30), title key candidate (49-63), nosso número
// (64-80), charge types, motive, occurrence, dates and amounts.
Line brasil_detail(std::string_view occurrence, std::string_view nosso, std::string_view title_key,
                   std::string_view movement, int number) {
  Line l('7');
  // Positions are 1-based and inclusive, as in the bank's layout. The "12" at 81 is two
  // one-character charge types and comes back as TIPO_COBRANCA1 = 1 and TIPO_COBRANCA2 = 2.
  l.num(23, 30, "12345").num(49, 63, title_key).at(64, nosso).at(81, "12").at(109, occurrence);
  // Dates are ddmmyy and amounts are in cents: 170127 is read as 17/01/2027, 250 as 2.5 and 10000
  // as 100.
  l.at(111, movement).at(176, "170127").num(189, 201, "250").num(254, 266, "10000");
  // The sequence number at 395-400 is what the import reports as LINHA, so it should differ
  // between the lines of a run.
  l.num(395, 400, std::to_string(number));
  return l;
}

TEST_F(RetailReturn, BrasilDetailPositionsAndTitleSearches) {
  add_bank(1, 11, "12345", "0", "1234567", "");
  // The stored number has 18 digits once the slash is dropped, one more than the line's field, so
  // comparing all its digits would miss it. Only its last 17 equal what the line carries.
  add_title(1101, 1, 11, "9/00000000000000077");  // found only by the 17-digit number
  // Matched by value: the line carries 00000000000000555, and the leading zeros must not prevent
  // the match with 555.
  add_title(1102, 1, 11, "555");                  // found by its digits
  Line header('0');
  // The file date, 16/01/2027, differs from both the movement and the credit date of the details,
  // so a column filled from the wrong source shows up.
  header.at(1, "02RETORNO").at(95, "160127");
  Line rejected = brasil_detail("03", "00000000000000555", "", "100127", 4);
  rejected.at(87, "33");
  // Header and trailer post no row, so five lines give three rows, in file order.
  run(retail::import_brasil,
      {header, brasil_detail("06", "00000000000000077", "", "100127", 2),
       brasil_detail("06", "", "1001", "100127", 3), rejected, Line('9')});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1101");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "11");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "11");
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "00000000000000077");
  EXPECT_EQ(text(0, "TIPO_COBRANCA1"), "1");
  EXPECT_EQ(text(0, "TIPO_COBRANCA2"), "2");
  EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "10/01/2027");
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  // This account is not pledged, so the line's own credit date at 176-181 is used, not the
  // movement date.
  EXPECT_EQ(text(0, "DATA_CREDITO"), "17/01/2027");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "2.5");
  EXPECT_EQ(text(0, "VALOR_PAGO"), "100");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(0, "DESCRICAO_OCORRENCIA"), "Liquidação normal");
  EXPECT_EQ(text(0, "LINHA"), "2");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "1001");  // by the key the line carries
  EXPECT_EQ(text(2, "SEQUENCIAL_TITULO_RECEBER"), "1102");
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"), "Nosso numero já existente");
  // The rejection must not trigger a bank movement, unlike the settlement with occurrence 06 in
  // row 0.
  EXPECT_EQ(text(2, "EXECUTA_MOV_BANCARIO"), "");
}

TEST_F(RetailReturn, BrasilPledgedAccountTakesTheMovementElseTheFileDate) {
  add_bank(1, 11, "12345", "0", "1234567", "");
  // The pledged flag changes where the credit date comes from: both details carry 170127 at 176,
  // yet neither row may show it.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 11");
  Line header('0');
  header.at(1, "02RETORNO").at(95, "160127");
  // The first detail has a movement date, so it is credited on 10/01/2027. The second has six
  // blanks there and falls back to the header's 160127, giving 16/01/2027.
  run(retail::import_brasil, {header, brasil_detail("06", "", "", "100127", 2),
                              brasil_detail("06", "", "", "      ", 3)});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  EXPECT_EQ(text(1, "DATA_CREDITO"), "16/01/2027");
  // The fallback fills the credit date only; the missing movement date stays null instead of
  // borrowing the file date.
  EXPECT_TRUE(is_null(cell(1, "DATA_MOVIMENTO")));
}

// ---- Caixa ----

Line caixa_header(int from, std::string_view account) {
  Line h('0');
  h.at(2, "2RETORNO");
  // The start column is a parameter because the two Caixa routines read the account from different
  // places: import_caixa at 6, import_caixav2 at 31.
  h.at(from, account);
  return h;
}

Line caixa_detail(std::string_view occurrence, std::string_view motives, int number,
                  std::string_view key = "0000001001") {
  Line l('1');
  // The number at 57 belongs to no stored title, so a title can be found only through the key at
  // 117.
  l.at(57, "14000000000000555").at(80, motives).at(109, occurrence).at(111, "100127");
  l.at(117, key).num(176, 188, "120").num(241, 253, "300").num(254, 266, "9700");
  l.at(294, "130127").num(395, 400, std::to_string(number));
  return l;
}

TEST_F(RetailReturn, CaixaReadsTheAccountFromTheLastHeaderAndMotivesInGroupsOfThree) {
  add_bank(104, 12, "12345", "0", "", "");
  // The account number of the last header is the one every detail uses, even those before it.
  run(retail::import_caixa, {caixa_header(6, "99999"), caixa_detail("03", "001", 2),
                             caixa_header(6, "12345"), caixa_detail("02", "", 3, "0000009999")});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "12");
  EXPECT_EQ(text(1, "SEQUENCIAL_CONTA_CORRENTE"), "12");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1001");  // key in 117-126
  EXPECT_EQ(text(0, "SEU_NUMERO"), "0000001001");
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "14000000000000555");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Movimento sem Beneficiário Correspondente");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.2");
  // Neither the key 9999 nor the nosso número matches a stored title, and the line is still
  // posted, with 0 as its title.
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(1, "VALOR_DESCONTO"), "3");  // as read: no title to settle it against
  EXPECT_EQ(text(0, "DATA_CREDITO"), "13/01/2027");
  // import_caixa leaves the operation date empty, while import_caixav2 below fills it with the
  // movement date.
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "");
  EXPECT_EQ(text(0, "TIPO_COBRANCA1"), "");

  fresh_screen();
  // The account is written with leading zeros here and must still match the stored 12345.
  run(retail::import_caixav2, {caixa_header(31, "0012345"), caixa_detail("02", "", 2)});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "12");
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
}

// Motives are cut into groups of three digits and joined with a comma. A code without text adds
// nothing but keeps its separator, so 001099 ends in ", " while 099 alone gives an empty text.
// Leading blanks do not shift the groups: "  001" still reads as 001.
TEST_F(RetailReturn, CaixaMotiveGroups) {
  struct Case {
    const char* motives;
    const char* expected;
  } cases[] = {
      {"001", "Movimento sem Beneficiário Correspondente"},
      {"082", "CNPJ/CPF do Pagador inválido (dígito não confere)"},
      {"099", ""},
      {"001099", "Movimento sem Beneficiário Correspondente, "},
      {"  001", "Movimento sem Beneficiário Correspondente"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(retail::CaixaMotiveText(2, c.motives), c.expected) << c.motives;
}

// ---- Santander and Banespa ----

// Company identification 18-37 with the account number 00012345 at 22-29.
Line santander_detail(std::string_view occurrence, std::string_view title_key, int number) {
  Line l('1');
  // The account number lies inside the company identification: skipping the first four characters
  // of the field leaves 00012345 at 22-29.
  l.at(18, "00000001234567890123").num(48, 62, title_key).at(63, "00000555").at(109, occurrence);
  // The two charges at 176 and 189 are added up in VALOR_DESPESA: 100 and 50 cents give 1.5.
  l.at(111, "100127").num(176, 188, "100").num(189, 201, "50").num(254, 266, "10000");
  l.at(296, "120127").num(395, 400, std::to_string(number));
  return l;
}

TEST_F(RetailReturn, SantanderAndBanespa) {
  // The trailing pairs set up occurrences 2 and 7 for this bank and leave out 8 and 15, which the
  // second half of the test relies on.
  add_bank(33, 13, "12345", "0", "", "", {{2, 101}, {7, 115}});
  add_title(1301, 33, 13, "555");
  // The same lines go through both routines on one screen, so rows 0 and 1 come from Santander and
  // rows 2 and 3 from Banespa.
  const std::vector<Line> lines{santander_detail("07", "", 2), santander_detail("02", "1001", 3)};
  run(retail::import_santander, lines);
  run(retail::import_banespa, lines);
  ASSERT_EQ(posted(), 4u);
  // Rows 0 and 2 are the occurrence 07 line as each routine posted it. Its title key is blank, so
  // title 1301 is found by the number, 00000555 against the stored 555.
  for (std::size_t i : {0u, 2u}) {
    EXPECT_EQ(text(i, "SEQUENCIAL_TITULO_RECEBER"), "1301");
    EXPECT_EQ(text(i, "IDENTIFICACAO_EMPRESA"), "00000001234567890123");
    EXPECT_EQ(text(i, "CODIGO_EMPRESA_BANCO"), "");
    // The column must hold an empty text, not null; comparing the text alone does not pin that
    // difference.
    EXPECT_FALSE(is_null(cell(i, "CODIGO_EMPRESA_BANCO")));
    EXPECT_EQ(text(i, "MOTIVO_REJEICAO"), "");
    EXPECT_FALSE(is_null(cell(i, "MOTIVO_REJEICAO")));
    EXPECT_EQ(text(i, "VALOR_DESPESA"), "1.5");
    EXPECT_EQ(text(i, "DATA_CREDITO"), "12/01/2027");
    EXPECT_EQ(text(i, "EXECUTA_MOV_BANCARIO"), "1");  // the database, then Banespa's own codes
  }
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "1001");
  // Santander finds the account by its number; Banespa passes no number.
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "13");
  EXPECT_EQ(text(2, "SEQUENCIAL_CONTA_CORRENTE"), "0");
  // The operation date is the movement date for Santander, while Banespa leaves it empty.
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  EXPECT_EQ(text(2, "DATA_OPERACAO"), "");

  // Banespa settles 6, 7, 8 and 15 whatever the database says; Santander asks it.
  fresh_screen();
  const std::vector<Line> settling{santander_detail("08", "", 2), santander_detail("15", "", 3)};
  run(retail::import_santander, settling);
  run(retail::import_banespa, settling);
  ASSERT_EQ(posted(), 4u);
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "");
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "");
  EXPECT_EQ(text(2, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(3, "EXECUTA_MOV_BANCARIO"), "1");
}

// ---- Unibanco, HSBC ----

TEST_F(RetailReturn, UnibancoFindsTitlesByItsTenDigitNumber) {
  // The last code is the company identification the line repeats at 18-28. The account number 777
  // appears nowhere on the line, so the account can be found only by that code.
  add_bank(409, 14, "777", "0", "", "12345678901");
  add_title(1401, 409, 14, "9/0000000555");  // digits worth 90000000555; the bank returns 0000000555
  Line l('1');
  // The motives at 380 are read in pairs, 08 and 98. The second has no text under occurrence 03,
  // which leaves the trailing separator expected below.
  l.at(18, "12345678901").at(63, "0000000555").at(109, "03").at(111, "100127").at(380, "0898");
  l.num(176, 188, "100").num(189, 201, "50").num(395, 400, "2");
  run(retail::import_unibanco, {l});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1401");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "14");  // by the company identification 18-28
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Nosso número inválido, ");
  // The line gives no date but the movement date at 111, and the credit takes it.
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.5");
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "");
}

TEST_F(RetailReturn, HsbcMotivesOnlyForSettlementsAndNoAccountByCodeZero) {
  // An account whose code at the bank is 0 is not taken for HSBC's fixed identification "0".
  add_bank(399, 15, "888", "0", "0", "0");
  add_title(1501, 399, 15, "12345000010");
  auto line = [](std::string_view occurrence, int number) {
    Line l('1');
    l.at(63, "12345000010").at(109, occurrence).at(111, "100127").at(302, "50");
    l.num(176, 188, "80").num(395, 400, std::to_string(number));
    return l;
  };
  // Both lines carry motive 50. Only the settlement, occurrence 06, gets its text; for occurrence
  // 02 the column stays null.
  run(retail::import_hsbc, {line("06", 2), line("02", 3)});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1501");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "0");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"),
            "Título liquidado em..../..../... .(Vide data nas posições 111 a 116).");
  EXPECT_TRUE(is_null(cell(1, "MOTIVO_REJEICAO")));
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "0.8");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
}

// ---- Citibank ----

TEST_F(RetailReturn, CitibankDetailTypesIdentificationAndDirectTitleKey) {
  add_bank(745, 16, "999", "0", "", "");
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 16");
  auto line = [](char type, std::string_view title_key, std::string_view occurrence,
                 std::string_view motives, int number) {
    Line l(type);
    // The account's own key, 16, travels at 38-47 and identifies the account directly; its number
    // 999 is not on the line.
    l.at(18, "12345678901234567890").num(38, 47, "16").num(48, 62, title_key).at(65, "000000000555");
    l.at(109, occurrence).at(111, "100127").num(176, 188, "100").num(189, 201, "20");
    l.at(296, "120127").at(302, motives).num(395, 400, std::to_string(number));
    return l;
  };
  // Record types 1, 7 and 8 are imported as details and type 2 is skipped, so four lines post
  // three rows.
  run(retail::import_citibank,
      {line('1', "1001", "06", "0107", 2), line('7', "999", "17", "0405", 3),
       line('8', "", "03", "2299", 4), line('2', "1001", "06", "", 5)});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "12345678901234567890");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1001");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "16");
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "000000000555");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Por saldo, Após feriado local");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");  // pledged: the movement date
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.2");
  // The key is written as read, without a search: a key no title has stays.
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "999");
  // The unknown key is kept in the row, and this note is what tells the user that no title has it.
  EXPECT_EQ(text(1, "OBS_IMPORTACAO"), "Chave Tít(999) não encontrado!");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "Compensação Eletrônica (CEL), ");
  // A blank key is posted as 0, even though the line has a nosso número.
  EXPECT_EQ(text(2, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"), "Número bancário inválido (pos.63), ");
}

// ---- Itaú ----

TEST_F(RetailReturn, ItauPaidWithExpenseAndTheRejectedInstructionLog) {
  add_bank(341, 17, "12345", "6", "", "", {{6, 106}, {16, 132}});
  add_title(1701, 341, 17, "00000555");
  // This id must come back in the log row checked at the end, tying the entry to its import.
  screen_->set_log_id(88);
  auto line = [](std::string_view occurrence, std::string_view motives, std::string_view expense,
                 int number) {
    Line l('1');
    l.num(24, 28, "12345").at(63, "00000555").at(109, occurrence).at(111, "100127");
    l.at(117, "DOC-1").num(176, 188, expense).num(241, 253, "40").num(254, 266, "10000");
    l.at(296, "120127").at(378, motives).num(395, 400, std::to_string(number));
    return l;
  };
  // The last three lines all carry motive 21, "not registered": first under occurrence 16, second
  // under 16, and first under 03. This separates the log's two conditions, the occurrence and the
  // position of the motive.
  run(retail::import_itau_jan00, {line("06", "", "250", 2), line("16", "2122", "0", 3),
                                  line("16", "2221", "0", 4), line("03", "21", "0", 5)});
  ASSERT_EQ(posted(), 4u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1701");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "17");
  EXPECT_EQ(text(0, "SEU_NUMERO"), "DOC-1");
  // The expense is added back to the amount credited: 10000 and 250 cents give 102.5. Row 1 has no
  // expense and stays at 100.
  EXPECT_EQ(text(0, "VALOR_PAGO"), "102.5");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "2.5");
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "12/01/2027");
  EXPECT_EQ(text(1, "VALOR_PAGO"), "100");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "TÍTULO NÃO REGISTRADO NO SISTEMA, TÍTULO BAIXADO OU LIQUIDADO");
  // Only the occurrence 16 whose first motive is "not registered" is logged.
  const auto& log = screen_->cdsLogRetornoErro.rows();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0][1], Value(std::int64_t{88}));
  // Column 2 holds the sequence number from 395-400, pointing the user to the rejected line.
  EXPECT_EQ(value_text(log[0][2]), "3");
  EXPECT_EQ(log[0][3], Value(std::string("Instrução Rejeitada! Verifique se ela foi registrada no Banco e em "
                                         "caso afirmativo, corrija antes de Processar! ")));
}

// ---- Messages, layout indexes, motive tables ----

TEST_F(RetailReturn, MessagesAndLayoutIndexes) {
  struct Case {
    void (*routine)(ReturnRequest&, Session&);
    int bank;
    const char* name;
    const char* cnab240;
    char type;
  } cases[] = {
      {retail::import_brasil, 1, "do Brasil", "o Banco do Brasil", '7'},
      {retail::import_caixa, 104, "Caixa", "o banco Caixa", '1'},
      {retail::import_caixav2, 104, "Caixa", "o banco Caixa", '1'},
      {retail::import_santander, 33, "Santander", "o Santander", '1'},
      {retail::import_banespa, 33, "Santander Banespa", "o Santander Banespa", '1'},
      {retail::import_unibanco, 409, "Unibanco", "o Unibanco", '1'},
      {retail::import_hsbc, 399, "HSBC", "o HSBC", '1'},
      {retail::import_citibank, 745, "CitiBank", "o CitiBank", '1'},
      {retail::import_itau_jan00, 341, "Itaú", "o Itaú", '1'},
  };
  // Without a WHERE clause this switches the file name check on for all stored accounts, including
  // account 10, which the loop selects.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET VALIDA_PREFIXO_EXT_RETORNO = 1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The box counts below are per bank, so boxes from the previous case must go first.
    ui_.boxes.clear();
    Line detail(c.type);
    detail.at(109, "02").num(395, 400, "2");
    const std::vector<Line> lines{detail};
    // With an account selected and layout 1, the name check runs first: it shows one box and
    // aborts the import by exception before a row is posted.
    screen_->set_header(c.bank, 10);
    screen_->layout = 1;
    EXPECT_THROW(run(c.routine, lines, "XX010124.RET"), SilentAbort);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, "Nome do arquivo fora do padrão para o Banco " + std::string(c.name) +
                                     ".\rVerifique os prefixos e extensões de retorno, cadastrados no Banco.");
    screen_->set_header(c.bank, 0);
    // Layout index 0 is CNAB 240, which these routines do not offer. They show a message and
    // return normally instead of throwing.
    screen_->layout = 0;
    run(c.routine, lines);
    ASSERT_EQ(ui_.boxes.size(), 2u);
    EXPECT_EQ(ui_.boxes[1].text, "Layout \"CNAB240\" não disponível para " + std::string(c.cnab240) + ".");
    // Indexes 2 and 3 import nothing either. The count of 0 after the loop also covers the aborted
    // run and the CNAB 240 run, as the screen has not been renewed since.
    for (int index : {2, 3}) {
      screen_->layout = index;
      run(c.routine, lines);
    }
    EXPECT_EQ(posted(), 0u);
    // Index 1 accepts the very same line, which proves that the earlier runs posted nothing
    // because of the name or layout, not because of the data.
    screen_->layout = 1;
    run(c.routine, lines);
    EXPECT_EQ(posted(), 1u);
    // Renewed at the end so that the next bank starts with no rows; otherwise its check for 0
    // posted rows would fail.
    fresh_screen();
  }
}

// A motive has meaning only together with its occurrence: for Banco do Brasil, 52 is an excessive
// rebate under occurrence 3 but a refund under 72. Codes are read in pairs of digits and their
// texts joined in the order given, so 6399 yields the texts of 63 and 99. A combination the table
// lacks, such as occurrence 4 with 01, gives an empty text.
TEST_F(RetailReturn, MotiveTables) {
  struct Case {
    ReturnImport::MotiveTable table;
    int occurrence;
    const char* motives;
    const char* expected;
  } cases[] = {
      {retail::MotiveBrasil, 2, "00", "Por meio Magnético/Teletransmissao"},
      {retail::MotiveBrasil, 3, "01", "Identificacao invalida"},
      {retail::MotiveBrasil, 3, "52", "Abatimento igual ou maior que o valor do título"},
      {retail::MotiveBrasil, 3, "6399", "DV do nosso número inválido, Outros motivos"},
      {retail::MotiveBrasil, 5, "01", "Liquidação Normal"},
      {retail::MotiveBrasil, 15, "09", "Liquidação em Cartório"},
      {retail::MotiveBrasil, 20, "90", "Automática"},
      {retail::MotiveBrasil, 72, "52", "Reembolso de titulo Vendor ou Descontado"},
      {retail::MotiveBrasil, 4, "01", ""},
      {retail::MotiveUnibanco, 40, "6099", "Movimento pata título não cadastrado, Outros Motivos"},
      {retail::MotiveHsbc, 6, "9299", "Liquidação Auto Atendimento., Bancos Correspondentes"},
      {retail::MotiveHsbc, 2, "01", ""},
      {retail::MotiveCitibank, 10, "14", "Protestado"},
      {retail::MotiveCitibank, 15, "08", "Em cartório"},
      {retail::MotiveCitibank, 17, "04", "Compensação Eletrônica (CEL)"},
      {retail::MotiveCitibank, 3, "0927", "Nosso Número duplicado, Data de vencimento inválida (pos. 121)"},
      {retail::MotiveCitibank, 3, "52", "Id.de trailler diferente de 9"},
      {retail::MotiveItau, 3, "1468", "NOSSO NÚMERO JÁ REGISTRADO NO CADASTRO DO BANCO OU FORA DA FAIXA, "
                                      "CARTEIRA INVÁLIDA"},
      {retail::MotiveItau, 17, "61", "TÍTULO JÁ BAIXADO OU LIQUIDADO OU NÃO EXISTE TÍTULO CORRESPONDENTE NO SISTEMA"},
      {retail::MotiveItau, 6, "21", ""},
  };
  // The occurrence and motives are printed on failure because the cases share one loop and the
  // expected text alone may not tell which one broke.
  for (const auto& c : cases)
    EXPECT_EQ(ReturnImport::MotiveText(c.occurrence, c.motives, c.table), c.expected)
        << c.occurrence << " " << c.motives;
}

}  // namespace
}  // namespace cobranca::testing
