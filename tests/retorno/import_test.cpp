// The Bradesco return import through the frame, on a small ERP database.
#include <gtest/gtest.h>

#include <algorithm>

#include "retorno/fixture.h"

namespace cobranca::testing {
namespace {

using retorno::ReturnImport;

// Imports small return files into a demo ERP database and checks how titles, accounts, amounts,
// dates and messages end up in the posted rows. A test changes the database with sql(), builds
// lines with header_line and detail_line, and import() writes them to a file and runs the Bradesco
// routine on the fixture's screen. Rows land in the screen's cdsRetorno, failed lines in its
// cancelled list and messages in ui_; all three keep growing within a test, so repeated imports
// are checked against running totals. Tests that need a dataset of their own build another screen
// and call the routine directly. The last test calls ReturnImport's functions one by one.
class BradescoImport : public ReturnFixture {};

TEST_F(BradescoImport, TitleFoundByCandidateKeyCompletesTheRow) {
  // Title 1002 named by positions 48-62 although its bank number differs.
  import({header_line("160127"), detail_line("06", "00000009999", "1002", "100127", "28990", 2),
          Line('9')});
  // Three lines give one row, as the header and the trailer post nothing.
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1002");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "10");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "10");
  EXPECT_EQ(text(0, "NUMERO_TITULO"), "000124-1");
  EXPECT_EQ(text(0, "DESCRICAO_OCORRENCIA"), "Liquidação normal");
  EXPECT_EQ(text(0, "EXECUTA_RET_INSTRUCAO"), "1");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "10/01/2027");
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  // From positions 296-301, where detail_line repeats the movement date. The header's 16/01 is not
  // needed.
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  EXPECT_EQ(text(0, "DATA_VENCIMENTO"), "15/01/2027");
  // The due date 15/01 is not before the credit date 10/01.
  EXPECT_EQ(text(0, "VENCIDO"), "0");
  EXPECT_EQ(text(0, "LINHA"), "2");
  // The same digits stand in the line's identification: 0012345 at 30-36 and 6 at 37.
  EXPECT_EQ(text(0, "NUMERO_CONTA_CORRENTE"), "0012345");
  EXPECT_EQ(text(0, "DIGITO_CONTA_CORRENTE"), "6");
  EXPECT_EQ(text(0, "NUMERO_AGENCIA"), "1234");
  EXPECT_EQ(text(0, "DIGITO_AGENCIA"), "5");
  EXPECT_EQ(text(0, "CODIGO_EMPRESA"), "1");
  EXPECT_EQ(text(0, "CONTA_ACRESCIMO1"), "3101");
  EXPECT_EQ(text(0, "CODIGO_ESPECIE_MOVIMENTO"), "CR");
  EXPECT_EQ(text(0, "VALOR_LIQUIDAR_RETORNO"), "VALOR_PAGO");
  // Stays 0 although the returned number is not the one of title 1002. The next test gets 1 for a
  // title whose stored number is a single dot.
  EXPECT_EQ(text(0, "ATUALIZA_NOSSO_NUMERO"), "0");
  EXPECT_EQ(text(0, "CARTEIRA_TITULO"), "1");
  EXPECT_TRUE(is_null(cell(0, "CODIGO_EMPRESA_BANCO")));
  EXPECT_EQ(text(0, "OBS_IMPORTACAO"), "");
  // Progress counts all lines of the file, header and trailer included.
  EXPECT_EQ(ui_.progress_max, 3u);
  EXPECT_EQ(ui_.progress, 3u);
}

TEST_F(BradescoImport, TitleFoundByBankNumberDigitsAndByComputedNumber) {
  // 2001: stored with punctuation, same numeric value as the returned number.
  // 2002: stored as portfolio/number-digit; only the Bradesco number matches the return.
  sql("INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,"
      " SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, DATA_VENCIMENTO, VALOR,"
      " VALOR_ABERTO, CODIGO_BANCO) VALUES"
      " (2001, 1, 'A-1', 10, 1, '123.456-7', '2027-02-01', 10, 10, 237),"
      " (2002, 1, 'A-2', 10, 1, '09/00000000555-P', '2027-02-01', 20, 20, 237),"
      " (2003, 1, 'A-3', 10, 1, '.', '2027-02-01', 30, 30, 237)");
  import({detail_line("02", "00001234567", "", "100127", "0", 1),
          detail_line("02", "00000000555", "", "100127", "0", 2),
          detail_line("02", "00000000777", "000000000002003", "100127", "0", 3),
          detail_line("02", "00000000888", "", "100127", "0", 4)});
  ASSERT_EQ(posted(), 4u);
  // The digits of 123.456-7 make 1234567, the same value as the returned 00001234567.
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "2001");
  // Its digits taken together would be 0900000000555, which is not 555, so comparing digits alone
  // cannot find this title.
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "2002");
  EXPECT_EQ(text(2, "SEQUENCIAL_TITULO_RECEBER"), "2003");
  // Found by the key at 48-62. The stored number "." has no digits, so the flag asks for the
  // returned number to be taken over.
  EXPECT_EQ(text(2, "ATUALIZA_NOSSO_NUMERO"), "1");
  EXPECT_EQ(text(3, "SEQUENCIAL_TITULO_RECEBER"), "0");
  // No key and no number led to a title, so the message shows key 0. The account was found, and
  // the message therefore leaves it out.
  EXPECT_EQ(text(3, "OBS_IMPORTACAO"), "Chave Tít(0) não encontrado!");
  EXPECT_EQ(text(3, "SEQUENCIAL_CONTA_CORRENTE"), "10");
}

TEST_F(BradescoImport, WrittenOffTitlesAreNotFoundByComputedNumber) {
  // The same title 2002 that the previous test finds, now with DATA_BAIXA filled: the write-off is
  // what makes the result 0.
  sql("INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,"
      " SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, VALOR, VALOR_ABERTO,"
      " CODIGO_BANCO, DATA_BAIXA) VALUES (2002, 1, 'A-2', 10, 1, '09/00000000555-P', 20, 20, 237,"
      " '2027-01-02')");
  import({detail_line("02", "00000000555", "", "100127", "0", 1)});
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "0");
}

TEST_F(BradescoImport, NeitherTitleNorAccountFound) {
  Line l = detail_line("02", "00000000888", "99999", "100127", "0", 1);
  l.at(21, "00990999909999999");  // an identification no account has
  import({l});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "0");
  // The message shows the key that was found, 0, and not the candidate 99999 the line carried.
  EXPECT_EQ(text(0, "OBS_IMPORTACAO"), "Chave Tít(0) Chave Conta Corrente(0) não encontrados!");
  // The occurrence is described even when neither the title nor the account is known.
  EXPECT_EQ(text(0, "DESCRICAO_OCORRENCIA"), "Entrada confirmada");
}

TEST_F(BradescoImport, OccurrenceWithoutInstructionIsExplained) {
  import({detail_line("44", "00000000011", "", "100127", "0", 1)});
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1001");
  // The title is found, so its key 1001 appears. What is missing is an instruction of the bank for
  // occurrence 44.
  EXPECT_EQ(text(0, "OBS_IMPORTACAO"),
            "Chave Tít(1001) - Código Instrução (44) Não Cadastrado para esse Banco. Por favor "
            "Verifique no cadasro de Instrução Cobrança, Grade Instrução Banco !");
  EXPECT_EQ(text(0, "DESCRICAO_OCORRENCIA"), "");
  // Null and not 0: without an instruction nothing decides whether the line settles.
  EXPECT_TRUE(is_null(cell(0, "EXECUTA_MOV_BANCARIO")));
}

TEST_F(BradescoImport, EmptyOrZeroCompanyIdentificationNamesNoAccount) {
  // 30: active account of the bank whose code at the bank and identification are worth 0.
  sql("INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA,"
      " SEQUENCIAL_AGENCIA, NUMERO_CONTA, DIGITO_CONTA, CODIGO_EMPRESA_BANCO,"
      " IDENTIFICACAO_EMPRESA_COBRANCA, ATIVA, COBRANCA_CAUCIONADA) VALUES"
      " (30, 1, 1, '31', '1', '0', '0000', 'S', 0)");
  // Blanks the whole 17-position field before writing, since a shorter identification would
  // otherwise keep the tail of the demo one.
  auto line = [](std::string_view ident, int n) {
    Line l = detail_line("02", "00000000011", "", "100127", "0", n);
    l.at(21, std::string(17, ' ')).at(21, ident);
    return l;
  };
  import({line("", 1), line("00000000000000000", 2), line("0", 3), line("   0000", 4)});
  ASSERT_EQ(posted(), 4u);
  // Compared as numbers, blanks and zeros would all be worth 0 and match account 30. They must be
  // taken as no identification at all.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(text(i, "SEQUENCIAL_CONTA_CORRENTE"), "0") << "line " << i + 1;
    EXPECT_EQ(text(i, "SEQUENCIAL_CONTA_ORIGINAL"), "0") << "line " << i + 1;
  }
}

TEST_F(BradescoImport, AccountSteps) {
  // 20: active, its own code at the bank; credited to 21. 22: inactive with the demo number.
  // 23: settled to 24 for any portfolio. 25: code at the bank that is text only.
  sql("INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA,"
      " SEQUENCIAL_AGENCIA, NUMERO_CONTA, DIGITO_CONTA, CODIGO_EMPRESA_BANCO, SEQ_CONTA_CREDITO,"
      " ATIVA, COBRANCA_CAUCIONADA) VALUES"
      " (20, 1, 1, '777', '1', '0000000000000000055', 21, 'S', 0),"
      " (21, 1, 1, '778', '2', NULL, NULL, 'S', 0),"
      " (22, 1, 1, '0555', '3', NULL, NULL, 'N', 0),"
      " (23, 1, 1, '999', '4', NULL, NULL, 'S', 0),"
      " (24, 1, 1, '998', '5', NULL, NULL, 'S', 0),"
      " (25, 1, 1, '996', '7', 'EMP-X', NULL, 'S', 0);"
      "INSERT INTO QUIBA_FIN.CONTA_LIQUIDACAO_RETORNO VALUES (23, 0, 24);");
  // The account key fills 38-47, ten digits; an empty one becomes zeros and names no account. The
  // number of the title is the same in all lines, so the account is the thing that varies.
  auto line = [](std::string_view ident, std::string_view account_key, int n) {
    Line l = detail_line("02", "00000000011", "", "100127", "0", n);
    l.at(21, std::string(17, ' ')).at(21, ident).num(38, 47, account_key);
    return l;
  };
  import({
      line("00000000000000055", "", 1),    // 3: identification as a number -> 20, credit 21
      line("00000000000999", "", 2),       // 2: account number 999 (positions 31-36) -> 23, settled to 24
      line("EMP-X", "", 3),                // 4: identification as text -> 25
      line("", "20", 4),                   // 1: the account key the line carries
      line("00000000000005553", "", 5),    // 2: 22 has number 555 but is inactive -> none
      line("00000000000077820", "", 6),    // 6: number and digit 778-2 -> 21
  });
  ASSERT_EQ(posted(), 6u);
  const char* expected[][2] = {{"21", "20"}, {"24", "23"}, {"25", "25"},
                               {"21", "20"}, {"0", "0"},   {"21", "21"}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(text(i, "SEQUENCIAL_CONTA_CORRENTE"), expected[i][0]) << "line " << i + 1;
    EXPECT_EQ(text(i, "SEQUENCIAL_CONTA_ORIGINAL"), expected[i][1]) << "line " << i + 1;
  }
}

TEST_F(BradescoImport, AmountRules) {
  // Title 1002: open 289.90, 2% discount until 2027-01-05.
  struct Case {
    const char* title;
    const char* paid_cents;
    const char* movement;
    // The three are tied together: gross = paid + discount - surcharge. For the first case 1575 +
    // 0 - 75 = 1500, for the last 280 + 5.80 - 0 = 285.80.
    const char* discount, *surcharge, *gross;
  } cases[] = {
      {"1001", "157500", "100127", "0", "75", "1500"},       // paid more: surcharge
      {"1001", "145000", "100127", "50", "0", "1500"},       // paid less
      {"1001", "0", "100127", "0", "0", "0"},                // paid nothing
      {"1001", "150000", "100127", "0", "0", "1500"},        // paid exactly
      {"1002", "28410", "040127", "5.8", "0", "289.9"},      // discount rule: 289.90 x 2% = 5.798
      {"1002", "28410", "060127", "5.8", "0", "289.9"},      // after the date: paid less
      {"1002", "28000", "050127", "5.8", "0", "285.8"},      // on the date: the rate, not the gap
  };
  std::vector<Line> lines;
  int n = 0;
  // All cases go into one file, and row i is checked against case i. The nosso número is empty, so
  // the title is found by its key.
  for (const auto& c : cases) lines.push_back(detail_line("06", "", c.title, c.movement, c.paid_cents, ++n));
  import(lines);
  // Must hold before the loop, since a missing row would shift every later case against its
  // expected values.
  ASSERT_EQ(posted(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i + 1));
    EXPECT_EQ(text(i, "VALOR_DESCONTO"), cases[i].discount);
    EXPECT_EQ(text(i, "VALOR_ACRESCIMO"), cases[i].surcharge);
    EXPECT_EQ(text(i, "VALOR_BRUTO"), cases[i].gross);
    // Compared as a Value and not as text, so the type in the cell counts too. 157500 cents are
    // 1575.
    EXPECT_EQ(cell(i, "VALOR_PAGO"), Value(retorno::ReturnAmount(cases[i].paid_cents)));
  }
  // The title's own amounts are not changed by the 1575 paid on it.
  EXPECT_EQ(text(0, "VALOR_TITULO"), "1500");
  EXPECT_EQ(text(0, "VALOR_ABERTO"), "1500");
}

TEST_F(BradescoImport, DiscountRuleNeedsNoEarlierReceipt) {
  // The receipt count is the sole difference from a title that qualifies: the date 04/01 is before
  // the discount limit of 05/01.
  sql("UPDATE QUIBA_FIN.TITULO_RECEBER SET QTD_RECEBIMENTO = 1 WHERE SEQUENCIAL_TITULO_RECEBER = 1002");
  import({detail_line("06", "", "1002", "040127", "28000", 1)});
  // 289.90 - 280.00 = 9.90; the 2% rate would give 5.80.
  EXPECT_EQ(text(0, "VALOR_DESCONTO"), "9.9");  // the gap, not the rate
}

TEST_F(BradescoImport, InvalidDatesStayNull) {
  // detail_line writes this date at 111 and at 296, so the movement date and the credit date are
  // both invalid.
  Line zeros = detail_line("06", "", "1001", "000000", "150000", 1);
  // Six good digits for a day the calendar does not have: the date must be checked, not just its
  // characters.
  Line feb31 = detail_line("06", "", "1001", "310227", "150000", 2);
  import({zeros, feb31});
  ASSERT_EQ(posted(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(is_null(cell(i, "DATA_MOVIMENTO")));
    EXPECT_TRUE(is_null(cell(i, "DATA_OPERACAO")));
    // The file has no header, so there is no other date to fall back on.
    EXPECT_TRUE(is_null(cell(i, "DATA_CREDITO")));
    // A definite 0 and not null: without a credit date the title does not count as overdue.
    EXPECT_EQ(text(i, "VENCIDO"), "0");
  }
}

TEST_F(BradescoImport, CreditDateRuleAndOverdue) {
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 10");
  // The blanks go to 296-301 too, so the line has neither of its dates and the header's must
  // serve.
  Line blank_movement = detail_line("06", "", "1001", "      ", "150000", 2);
  Line pledged = detail_line("06", "", "1001", "200127", "150000", 3);
  pledged.at(296, "250127");  // ignored for a pledged account
  Line zeros = detail_line("06", "", "1001", "200127", "150000", 4);
  zeros.at(21, "00000000000000000").at(296, "000000");  // no account: not pledged
  import({header_line("150124"), blank_movement, pledged, zeros});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "DATA_CREDITO"), "15/01/2024");  // header's date
  EXPECT_EQ(text(0, "VENCIDO"), "0");               // 2027-01-10 is not before 2024-01-15
  EXPECT_EQ(text(1, "DATA_CREDITO"), "20/01/2027");
  // Due on 10/01/2027 and credited on 20/01/2027, so overdue.
  EXPECT_EQ(text(1, "VENCIDO"), "1");
  // Zeros are not treated like blanks: they give null although the header has a date. As no
  // account is found, the rule for pledged accounts does not supply the movement date either.
  EXPECT_TRUE(is_null(cell(2, "DATA_CREDITO")));
}

TEST_F(BradescoImport, MissingDatesNeitherMakeOverdueNorGrantTheRateDiscount) {
  // A title without a due date is not overdue, nor is a line whose title is not found; a line
  // without a movement date cannot tell whether the discount date was kept: the gap rule applies.
  sql("UPDATE QUIBA_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 1001");
  import({detail_line("06", "", "1001", "100127", "150000", 1),
          detail_line("06", "00000000888", "", "100127", "150000", 2),
          detail_line("06", "", "1002", "000000", "28000", 3)});
  // All three lines must post: a missing date or an unknown title leaves cells empty but does not
  // cancel the line.
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "VENCIDO"), "0");
  EXPECT_TRUE(is_null(cell(0, "DATA_VENCIMENTO")));
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "0");
  // The credit date is there, but without a title there is no due date to compare it with.
  EXPECT_EQ(text(1, "VENCIDO"), "0");
  EXPECT_EQ(text(2, "VALOR_DESCONTO"), "9.9");
  // 280.00 + 9.90, so the gap rule brings the gross back to the open amount.
  EXPECT_EQ(text(2, "VALOR_BRUTO"), "289.9");
}

TEST_F(BradescoImport, ExpensesAreTheSumOfBothParts) {
  Line l = detail_line("28", "", "1001", "100127", "0", 1);
  // Amounts are in cents: 1.50 and 0.50. The motives at 319 are the codes 03 and 04, looked up
  // under occurrence 28, where they are charges.
  l.num(176, 188, "150").num(189, 201, "50").at(319, "0304");
  import({l});
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "2");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Tarifa de sustação, Tarifa de protesto");
}

// A host dataset that refuses one value, to fail a line in the middle of its filling.
class FailingRows : public host::RowTable {
 public:
  using RowTable::RowTable;
  // Refuses a string that is exactly FAIL and passes everything else on to the table. get_if gives
  // null for a value of another type, so numbers and dates are not touched.
  void set_value(Field f, Value v) override {
    if (const auto* s = std::get_if<std::string>(&v); s && *s == "FAIL")
      throw DataError("cdsRetorno: value refused");
    RowTable::set_value(f, std::move(v));
  }
};

struct FailingScreen : host::ReturnScreen {
  using ReturnScreen::ReturnScreen;
  // Has the importer's full column list, so no line can fail for a missing column.
  FailingRows rows{"cdsRetorno", {std::begin(retorno::kColumnNames), std::end(retorno::kColumnNames)}};
  // The importer asks for its dataset by name, so this override puts the refusing table in place
  // of the normal one. Rows then arrive in rows and not in the base's cdsRetorno, and the test
  // must count them there.
  Dataset& dataset(std::string_view name) override {
    if (name == "cdsRetorno") return rows;
    return ReturnScreen::dataset(name);
  }
};

TEST_F(BradescoImport, AFailingLineIsCancelledAndTheOthersPost) {
  FailingScreen screen(session_->db(), ui_);
  screen.set_header(237, 0);
  Line bad = detail_line("02", "", "1002", "100127", "0", 3);
  // Fills 38-62, 25 characters, and so replaces the title key as well. The dataset refuses the
  // exact word FAIL, so the importer must have cut the blanks after it.
  bad.at(38, "FAIL" + std::string(21, ' '));  // SEU_NUMERO
  screen.input_file = write_file({header_line(), detail_line("02", "", "1001", "100127", "0", 2), bad,
                                  detail_line("02", "", "1003", "100127", "0", 4)});
  // Called directly because the fixture's import() works on screen_ and not on this screen.
  retorno::bradesco::import(screen, *session_);
  ASSERT_EQ(screen.rows.row_count(), 2u);
  ASSERT_EQ(screen.cancelled.size(), 1u);
  EXPECT_EQ(screen.cancelled[0].line, 3u);
  EXPECT_EQ(screen.cancelled[0].error, "cdsRetorno: value refused");
  // A failed line is reported in the cancelled list alone, without stopping the user with a
  // message.
  EXPECT_TRUE(ui_.boxes.empty());
}

// A return dataset with its own column list.
struct OwnRowsScreen : host::ReturnScreen {
  // Takes the columns by value and moves them into the table, so the caller's list stays as it
  // was.
  OwnRowsScreen(Database& db, Ui& ui, std::vector<std::string> columns)
      : ReturnScreen(db, ui), rows("cdsRetorno", std::move(columns)) {}
  host::ReturnRows rows;
  // Any name but cdsRetorno still reaches the datasets of the base screen.
  Dataset& dataset(std::string_view name) override {
    if (name == "cdsRetorno") return rows;
    return ReturnScreen::dataset(name);
  }
};

TEST_F(BradescoImport, ColumnsMatchWithoutCaseAndAMissingColumnFailsTheLines) {
  // The same columns in small letters: if names were compared by case, every line would fail.
  std::vector<std::string> lower;
  for (const char* c : retorno::kColumnNames) {
    std::string l(c);
    for (char& ch : l) ch = ascii_lower(ch);
    lower.push_back(l);
  }
  // Written once and imported by both screens, so the column list is the one thing that differs.
  const std::string file = write_file({detail_line("06", "", "1001", "100127", "150000", 1),
                                       detail_line("06", "", "1002", "100127", "28990", 2)});
  OwnRowsScreen lower_case(session_->db(), ui_, lower);
  lower_case.set_header(237, 0);
  lower_case.input_file = file;
  retorno::bradesco::import(lower_case, *session_);
  EXPECT_EQ(lower_case.rows.row_count(), 2u);
  EXPECT_TRUE(lower_case.cancelled.empty());

  std::vector<std::string> without_motives;
  for (const char* c : retorno::kColumnNames)
    if (std::string_view(c) != "MOTIVO_REJEICAO") without_motives.emplace_back(c);
  // The list lacks a single column, MOTIVO_REJEICAO, though neither line carries a motive: the
  // column is needed all the same.
  OwnRowsScreen missing(session_->db(), ui_, without_motives);
  missing.set_header(237, 0);
  missing.input_file = file;
  retorno::bradesco::import(missing, *session_);
  EXPECT_EQ(missing.rows.row_count(), 0u);
  // The missing column does not throw out of the import. Each of the two lines fails and is
  // cancelled by itself.
  ASSERT_EQ(missing.cancelled.size(), 2u);
  EXPECT_EQ(missing.cancelled[1].line, 2u);
  EXPECT_EQ(missing.cancelled[1].error, "cdsRetorno: Field 'MOTIVO_REJEICAO' not found");
}

TEST_F(BradescoImport, MissingAbatementInstructionCancelsEveryDetailWithOneBox) {
  // With type 'I' an abatement instruction must be set in the same parameters, and here it is not.
  sql("UPDATE QUIBA_FIN.PARAMETRO_FINANCEIRO SET TIPO_DESCONTO_COBRANCA = 'I'");
  import({header_line(), detail_line("06", "", "1001", "100127", "0", 2),
          detail_line("06", "", "1002", "100127", "0", 3),
          detail_line("06", "", "1002", "100127", "0", 4)});
  EXPECT_EQ(posted(), 0u);
  // Three and not four: the header is not a detail and is not cancelled.
  ASSERT_EQ(screen_->cancelled.size(), 3u);
  // The warning comes once for the import, not once for each of the three lines.
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].kind, BoxKind::warning);
  // Compares the first 40 bytes. They are plain ASCII, so the cut cannot split an accented letter.
  EXPECT_EQ(ui_.boxes[0].text.substr(0, 40), "Nos parametros financeiros foi informado");
  sql("UPDATE QUIBA_FIN.PARAMETRO_FINANCEIRO SET INSTRUCAO_ABATIMENTO_COBRANCA = 4");
  screen_->cancelled.clear();
  import({detail_line("06", "", "1001", "100127", "0", 2)});
  // Setting the instruction is enough; the type is still 'I'.
  EXPECT_EQ(posted(), 1u);
}

TEST_F(BradescoImport, FileNameCheck) {
  const std::vector<Line> lines{detail_line("02", "", "1001", "100127", "0", 1)};
  // No account on the return header: any name passes.
  import(write_file(lines, "xx120101.ret"));
  // SetUp puts account 0 on the return header, so nothing is compared with the name xx120101.ret.
  EXPECT_EQ(posted(), 1u);
  // The account demands the check (demo account: prefix CB, extension RET).
  screen_->set_header(237, 10);
  import(write_file(lines, "cb120101.ret"));
  // Small letters pass against the prefix CB and the extension RET: case does not count.
  EXPECT_EQ(posted(), 2u);
  EXPECT_THROW(import(write_file(lines, "xx120101.ret")), SilentAbort);
  // The refusal comes before any line is read, so the count stays at 2.
  EXPECT_EQ(posted(), 2u);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].title, ".:: Advertência ::.");
  EXPECT_EQ(ui_.boxes[0].text,
            "Nome do arquivo fora do padrão para o Banco Bradesco.\rVerifique os prefixos e "
            "extensões de retorno, cadastrados no Banco.");
  // The prefix is right here and the extension is wrong; either one alone refuses the file.
  EXPECT_THROW(import(write_file(lines, "cb120101.txt")), SilentAbort);
  // An account that does not demand it.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET VALIDA_PREFIXO_EXT_RETORNO = 0");
  import(write_file(lines, "xx120101.ret"));
  // The name refused above now passes, with the same account still on the header.
  EXPECT_EQ(posted(), 3u);
}

TEST_F(BradescoImport, FileNamePrefixIsALikePattern) {
  // The prefix is matched with LIKE: "_" stands for any one character, "%" for any run.
  screen_->set_header(237, 10);
  const std::vector<Line> lines{detail_line("02", "", "1001", "100127", "0", 1)};
  struct Case {
    const char* prefix;
    const char* name;
    // The pattern has to fit the start of the name. "C_2" fails on cb120101 because the third
    // character is 1; "C%1" fits cb1, and "C%9" fails as the name has no 9. An empty prefix
    // accepts everything.
    bool passes;
  } cases[] = {
      {"C_", "cb120101.ret", true}, {"C_", "c_120101.ret", true}, {"C_2", "cb120101.ret", false},
      {"C%1", "cb120101.ret", true}, {"C%9", "cb120101.ret", false}, {"", "zz.ret", true},
  };
  // Rows of all accepted files add up on one screen, so the expected count rises by one for each
  // case that passes.
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.name);
    // Sets the account's prefix and the bank's together, so the result does not depend on which of
    // the two is used.
    sql(std::string("UPDATE QUIBA_FIN.CONTA_CORRENTE SET PREFIXO_RETORNO = '") + c.prefix + "'; " +
        "UPDATE QUIBA_FIN.BANCO SET PREFIXO_RETORNO = '" + c.prefix + "'");
    if (c.passes) {
      import(write_file(lines, c.name));
      EXPECT_EQ(posted(), ++expected);
    } else {
      EXPECT_THROW(import(write_file(lines, c.name)), SilentAbort);
    }
  }
  // A prefix that is not set accepts any name.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET PREFIXO_RETORNO = NULL; "
      "UPDATE QUIBA_FIN.BANCO SET PREFIXO_RETORNO = NULL");
  import(write_file(lines, "zz.ret"));
  // Null in both tables behaves like the empty prefix of the last case.
  EXPECT_EQ(posted(), ++expected);
}

TEST_F(BradescoImport, LayoutIndexZeroWarnsAndOtherIndexesReadNothing) {
  const std::vector<Line> lines{header_line(), detail_line("02", "", "1001", "100127", "0", 2)};
  screen_->layout = 0;
  import(lines);
  EXPECT_EQ(posted(), 0u);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Layout \"CNAB240\" não disponível para o Bradesco.");
  // The lines are counted even though this layout reads none of them.
  EXPECT_EQ(ui_.progress_max, 2u);
  screen_->layout = 3;
  import(lines);
  EXPECT_EQ(posted(), 0u);
  // Still the one box from index 0: index 3 does nothing and says nothing.
  EXPECT_EQ(ui_.boxes.size(), 1u);
  screen_->layout = 2;
  import(lines);
  // Index 2 reads this file as an ordinary one: one detail, one row.
  EXPECT_EQ(posted(), 1u);
}

TEST_F(BradescoImport, OnlyHeaderAndTrailer) {
  import({header_line("150124"), Line('9')});
  EXPECT_EQ(posted(), 0u);
  // Progress reaches its maximum although no row is posted.
  EXPECT_EQ(ui_.progress, 2u);
  EXPECT_EQ(ui_.progress_max, 2u);
}

TEST_F(BradescoImport, LineEndsAndShortLines) {
  // CR, LF and CR LF line ends; the last line without line end and its trailing blanks trimmed.
  Line detail = detail_line("02", "00000000011", "", "100127", "0", 3);
  // Leaves the paid amount at 254-266 as the last field with a value, so trimming cuts the line to
  // 266 characters, before the credit date and the line number.
  detail.at(296, "      ").at(395, "      ");
  // Joined by hand because write_file puts the same line end after every line.
  const std::string content = header_line().text + "\r" +
                              detail_line("02", "00000000029", "", "100127", "0", 2).text + "\n" +
                              detail_line("02", "", "1003", "100127", "0", 4).text + "\r\n" +
                              std::string(cobranca::trim(detail.text));
  const std::string path = (dir_ / "short.ret").string();
  // The stream is a temporary that closes at the end of this statement, so the content is on disk
  // before the import reads it.
  std::ofstream(path, std::ios::binary) << content;
  import(path);
  // CR LF counts as one line end, not two, and the last line counts without any.
  EXPECT_EQ(ui_.progress_max, 4u);
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1002");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "1003");
  EXPECT_EQ(text(2, "SEQUENCIAL_TITULO_RECEBER"), "1001");
  // Positions past the end of a short line read as blanks, and a blank line number becomes 0.
  EXPECT_EQ(text(2, "LINHA"), "0");
  // Neither the short line nor the header has a credit date.
  EXPECT_TRUE(is_null(cell(2, "DATA_CREDITO")));
  EXPECT_TRUE(screen_->cancelled.empty());
}

TEST_F(BradescoImport, MissingFileFailsBeforeTheLoop) {
  screen_->input_file = (dir_ / "none.ret").string();
  // A file that cannot be opened throws out of the import, unlike a bad line, which is cancelled.
  EXPECT_THROW(retorno::bradesco::import(*screen_, *session_), IoError);
}

TEST_F(BradescoImport, SampleFilesImportEveryDetailLine) {
  const std::filesystem::path samples = std::string(COBRANCA_SOURCE_DIR) + "/tests/data/samples/retorno/bradesco400";
  ASSERT_TRUE(std::filesystem::exists(samples)) << samples;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::size_t details = 0;
    // Looks at the first character alone, so a CR that getline leaves at the end does no harm.
    // Empty lines are excluded before the character is read.
    for (std::string l; std::getline(in, l);) details += !l.empty() && l[0] == '1';
    // Rows of all the sample files stay on one screen, so each file is measured by the difference.
    const std::size_t before = posted();
    import(entry.path().string());
    EXPECT_EQ(posted() - before, details);
    EXPECT_TRUE(screen_->cancelled.empty());
    ++files;
  }
  // Guards against a nearly empty folder, where the loop would check little or nothing and still
  // pass.
  EXPECT_GE(files, 4u);
  // peer-a, first detail: nosso número, occurrence, dates and amounts at their positions.
  bool seen = false;
  // The order of a directory listing is not fixed, so the row is searched by its number and not by
  // an index.
  for (std::size_t i = 0; i < posted(); ++i) {
    if (text(i, "NOSSO_NUMERO") != "00000000030") continue;
    seen = true;
    EXPECT_EQ(text(i, "CODIGO_OCORRENCIA"), "2");
    EXPECT_EQ(text(i, "DATA_MOVIMENTO"), "15/05/2015");
    EXPECT_EQ(text(i, "VALOR_PAGO"), "1450");
    EXPECT_EQ(text(i, "VALOR_DESPESA"), "1.6");
  }
  // Without this the test would pass when the row is not there, as the checks inside the loop
  // would not run.
  EXPECT_TRUE(seen);
}

// Frame functions used by other importers.
TEST_F(BradescoImport, BankIdSettingsAndErrorLog) {
  sql("UPDATE QUIBA_FIN.TITULO_RECEBER SET IDENTIFICADOR_TITULO_BANCO = 4455 "
      "WHERE SEQUENCIAL_TITULO_RECEBER = 1003");
  // Built directly on the screen and the session, without a file: the functions below need just
  // the database and the datasets.
  ReturnImport r(*screen_, *session_);
  EXPECT_EQ(r.FindTitleByBankId(4455), 1003);
  // 0 means that no identifier was returned, so it must not match a title.
  EXPECT_EQ(r.FindTitleByBankId(0), 0);
  EXPECT_EQ(r.FindTitleByBankId(1), 0);

  // Starts at a value the function would not return, so that the 10 below is known to have been
  // written.
  std::int64_t account = -1;
  std::string layout;
  r.LoadReturnBankSettings(account, layout, 12345, 237);
  EXPECT_EQ(account, 10);
  // No layout name has been set for the account yet, and the result is still "bradesco".
  EXPECT_EQ(layout, "bradesco");
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET RETORNO_COBRANCA_ELETRONICA = ' bradesco_fidc '");
  r.LoadReturnBankSettings(account, layout, 0, 237);
  // The stored name has a blank on either side, which is removed before it is returned.
  EXPECT_EQ(layout, "bradesco_fidc");

  // From the bank's occurrence 6 to the instruction 106 of the ERP; an occurrence without an
  // instruction gives 0.
  EXPECT_EQ(r.ReturnOccurrenceCode(6, 237), 106);
  EXPECT_EQ(r.ReturnOccurrenceCode(99, 237), 0);
  EXPECT_EQ(r.OccurrenceSettlesTitle(6, 237), 1);
  EXPECT_EQ(r.OccurrenceSettlesTitle(2, 237), 0);
  // The same occurrence settles at bank 237 and not at bank 0, so the answer depends on the bank
  // as well.
  EXPECT_EQ(r.OccurrenceSettlesTitle(6, 0), 0);
  EXPECT_TRUE(r.ChecksPrefixAndExtension(10));
  EXPECT_TRUE(r.ChecksPrefixAndExtension(555));  // an unknown account demands it
  // 0 is no account, as on the return header after SetUp, and is not the same as an unknown one.
  EXPECT_FALSE(r.ChecksPrefixAndExtension(0));

  screen_->set_log_id(77);
  // A row must be open first: the log takes its line number from LINHA of the current row.
  r.rows().append();
  r.set_number(retorno::Col::LINHA, Decimal(12));
  r.AppendReturnErrorLog("Instrução rejeitada");
  r.AppendReturnErrorLog("Outra");
  // Cancelling the row does not take back the log entries written while it was open.
  r.rows().cancel();
  const auto& log = screen_->cdsLogRetornoErro.rows();
  ASSERT_EQ(log.size(), 2u);
  // The log id set on the screen above, followed by the line number 12 and the text.
  EXPECT_EQ(log[0][1], Value(std::int64_t{77}));
  EXPECT_EQ(log[0][2], Value(Decimal(12)));
  EXPECT_EQ(log[0][3], Value(std::string("Instrução rejeitada")));
  // Keys run on by one, so two errors of the same line stay apart and in order.
  EXPECT_EQ(std::get<std::int64_t>(log[1][0]), std::get<std::int64_t>(log[0][0]) + 1);
}

}  // namespace
}  // namespace cobranca::testing
