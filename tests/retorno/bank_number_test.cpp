// Bank numbers as the banks return them, and the search keys kept on titles and accounts.
#include <gtest/gtest.h>

#include "retorno/fixture.h"
#include "session/bank_numbers.h"

namespace cobranca::testing {
namespace {

// digits_value gathers the digits from anywhere in the text and drops leading zeros; number_value
// trims blanks and gives nothing unless the rest is all digits. So 42-1 holds digits for the first
// but is no number for the second. Null means that no digit was found, which is why 000 has to
// stay 0 and not become empty. The 30-digit case needs a key held as text, since it does not fit a
// 64-bit integer.
TEST(BankNumbers, KeysOfDigits) {
  EXPECT_EQ(digits_value("09/0000012-3"), "900000123");
  EXPECT_EQ(digits_value("000"), "0");
  EXPECT_EQ(digits_value("ABC"), std::nullopt);
  EXPECT_EQ(digits_value("123456789012345678901234567890"), "123456789012345678901234567890");
  EXPECT_EQ(number_value(" 0042 "), "42");
  EXPECT_EQ(number_value("42-1"), std::nullopt);
  EXPECT_EQ(number_value(""), std::nullopt);
}

TEST(BankNumbers, ComputedNumberByBank) {
  using bank_number::TitleNumberInput;
  // The account data is the same for each bank, so results differ only through the bank and the
  // stored number. portfolio_code and print_code differ, 09 against 19, so that a mix-up shows:
  // bank 104 turns 5 into 09 followed by 000000000000005.
  auto input = [](std::int64_t bank, std::string stored) {
    TitleNumberInput in;
    in.bank = bank;
    in.stored = std::move(stored);
    in.prints_boleto = true;
    in.portfolio_code = "09";
    in.print_code = "19";
    in.agency = "1234";
    in.post = "02";
    in.beneficiary = "12345";
    in.identification = "ID-77";
    in.company_code_at_bank = "1234567";
    return in;
  };
  struct Case {
    std::int64_t bank;
    const char* stored;
    const char* expected;
  } cases[] = {
      {237, "09/00000000555-P", "00000000555"}, {237, "1234", "00000001234"},
      {1, "77", "00000000000000077"},           {104, "5", "09000000000000005"},
      {399, "5", "00000000005"},                {745, "5", "000000000005"},
      {33, "5", "00000005"},
      // Each as its bank's return field carries it: Voiter 63-70, Daycoval 63-70, Sifra 127-141,
      // Rendimento 95-107, Cruzeiro do Sul 63-74, Sofisa 95-107, BIC 127-134, Unibanco 63-72,
      // Safra 63-70, Rural 63-69.
      {653, "09/1234-P", "00001234"},           {707, "1234", "00001234"},
      {348, "1234", "000000000001234"},         {633, "1234", "0000000001234"},
      {229, "1234", "000000001234"},            {637, "5", "0000000000005"},
      {320, "5", "00000005"},                   {409, "5", "0000000005"},
      {422, "5", "00000005"},                   {453, "ABC1234567", "1234567"},
      {748, "5", "000000056"},                  {246, "5", ""},
      {224, " 77 ", "77"},                      {999, " X-1 ", "X-1"},
  };
  // value_or folds null into an empty text, so the row of bank 246 accepts either. The result for
  // 748 is the number on 8 digits and a modulo 11 digit over 1234 02 12345 00000005: with weights
  // 2 to 9 from the right the sum is 126, the remainder 5 and the digit 11 - 5 = 6.
  for (const auto& c : cases) {
    const auto out = bank_number::computed(input(c.bank, c.stored));
    EXPECT_EQ(out.value_or(""), c.expected) << c.bank << " " << c.stored;
  }
  // Banco do Brasil: 17 digits for agreements of 7 characters or more, else 11.
  for (const auto& [agreement, expected] :
       {std::pair{"123456", "00000000077"}, std::pair{"1234567", "00000000000000077"},
        std::pair{"12345678", "00000000000000077"}}) {
    // The common input carries a 7-character code, so it has to be replaced in each round; 6
    // against 7 characters is the boundary between the two widths.
    auto in = input(1, "77");
    in.company_code_at_bank = agreement;
    EXPECT_EQ(bank_number::computed(in), expected) << agreement;
  }
  // Without a number, or when the portfolio does not print the boleto.
  EXPECT_EQ(bank_number::computed(input(237, ".")), std::nullopt);
  // This result is not null: with the flag off the stored text comes back trimmed, with its slash
  // and without padding to 11 digits.
  auto plain = input(237, " 09/5 ");
  plain.prints_boleto = false;
  EXPECT_EQ(bank_number::computed(plain), "09/5");
}

class SearchKeys : public ReturnFixture {};

TEST_F(SearchKeys, TriggersKeepTheKeysCurrent) {
  // Reads the column from the row again at each call, so the checks see what the database itself
  // keeps after an UPDATE that names neither key.
  auto key = [&](const char* column) {
    auto q = session_->db().query(std::string("SELECT ") + column +
                                  " FROM QUIBA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 1001");
    q->next();
    return value_text(q->get(0));
  };
  EXPECT_EQ(key("NUMERO_BANCO_VALOR"), "11");
  EXPECT_EQ(key("NOSSO_NUMERO_CALCULADO"), "00000000011");
  sql("UPDATE QUIBA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '09/777-1' WHERE SEQUENCIAL_TITULO_RECEBER = 1001");
  // The two keys read the same text differently. NUMERO_BANCO_VALOR joins all the digits, 09 777
  // 1, and drops the leading zero. NOSSO_NUMERO_CALCULADO takes the part between slash and dash,
  // 777, and pads it to 11 digits.
  EXPECT_EQ(key("NUMERO_BANCO_VALOR"), "97771");
  EXPECT_EQ(key("NOSSO_NUMERO_CALCULADO"), "00000000777");
  // The portfolio stops printing the boleto: the stored number is returned as it is.
  sql("UPDATE QUIBA_FIN.CARTEIRA_COBRANCA SET IMPRIME_BOLETO = 0 WHERE CODIGO_CARTEIRA = 1");
  // The last statement changed the portfolio and not the title, so a new IMPRIME_BOLETO has to
  // reach the titles that use the portfolio; otherwise 00000000777 would remain here.
  EXPECT_EQ(key("NOSSO_NUMERO_CALCULADO"), "09/777-1");
}

TEST_F(SearchKeys, StandInRoutines) {
  auto one = [&](const std::string& q) { return value_text(scalar(session_->db(), q)); };
  EXPECT_EQ(one("SELECT QUIBA_FIN.PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA(237, 6, 'RET') FROM DUAL"), "106");
  EXPECT_EQ(one("SELECT QUIBA_FIN.PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA(237, 2, 'REM') FROM DUAL"), "2");
  EXPECT_EQ(one("SELECT QUIBA_FIN.PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA(237, 106, 'REM') FROM DUAL"), "");
  // A null number is padded like any other and gives eleven zeros, not null.
  EXPECT_EQ(one("SELECT QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_BRADESCO('09', NULL) FROM DUAL"), "00000000000");
  // The row with 0 in its second column is the default for account 10: 9 has a row of its own and
  // gives 31, while 5 has none and falls back to 30. Account 11 has no row, not even a default, so
  // its result is empty.
  sql("INSERT INTO QUIBA_FIN.CONTA_LIQUIDACAO_RETORNO VALUES (10, 0, 30), (10, 9, 31)");
  EXPECT_EQ(one("SELECT QUIBA_FIN.PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO(10, 1, 9) FROM DUAL"), "31");
  EXPECT_EQ(one("SELECT QUIBA_FIN.PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO(10, 1, 5) FROM DUAL"), "30");
  EXPECT_EQ(one("SELECT QUIBA_FIN.PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO(11, 1, 5) FROM DUAL"), "");
}

TEST_F(SearchKeys, SearchesUseIndexes) {
  // The title and account searches of the frame and the host's title query are answered
  // through indexes, never by a scan.
  if (database_->server())
    GTEST_SKIP() << "query plans of the embedded database (the server has the same indexes)";
  // EXPLAIN QUERY PLAN does not run the statement, so the literals need not match any row. Apart
  // from kLocalizaTituloSql the texts are written out here, and a search changed elsewhere has to
  // be changed here too.
  const std::string searches[] = {
      host::kLocalizaTituloSql,
      "SELECT C.SEQUENCIAL_CONTA_CORRENTE FROM QUIBA_FIN.CONTA_CORRENTE C JOIN QUIBA_FIN.AGENCIA A "
      "ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA WHERE A.CODIGO_BANCO = 237 AND C.ATIVA = 'S' "
      "AND (C.CODIGO_EMPRESA_BANCO_VALOR = '1' OR C.IDENTIFICACAO_EMPRESA_VALOR = '1')",
      "SELECT C.SEQUENCIAL_CONTA_CORRENTE FROM QUIBA_FIN.CONTA_CORRENTE C JOIN QUIBA_FIN.AGENCIA A "
      "ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA WHERE A.CODIGO_BANCO = 237 AND C.ATIVA = 'S' "
      "AND C.NUMERO_CONTA_DIGITO_VALOR = '1'",
      "SELECT SEQUENCIAL_TITULO_RECEBER FROM QUIBA_FIN.TITULO_RECEBER WHERE NUMERO_BANCO_VALOR = '1' "
      "AND (CODIGO_BANCO = 237 OR BANCO_CORRESPONDENTE = 237) ORDER BY SEQUENCIAL_TITULO_RECEBER LIMIT 1",
      "SELECT SEQUENCIAL_TITULO_RECEBER FROM QUIBA_FIN.TITULO_RECEBER WHERE NOSSO_NUMERO_CALCULADO = '1' "
      "AND CODIGO_BANCO = 237 AND DATA_BAIXA IS NULL ORDER BY SEQUENCIAL_TITULO_RECEBER LIMIT 1",
      "SELECT SEQUENCIAL_TITULO_RECEBER FROM QUIBA_FIN.TITULO_RECEBER WHERE IDENTIFICADOR_TITULO_BANCO = 1",
  };
  for (const std::string& s : searches) {
    auto q = session_->db().query("EXPLAIN QUERY PLAN " + s);
    std::string plan;
    while (q->next()) {
      // Column 3 of SQLite's plan rows holds the readable step. SEARCH visits a subset of the
      // rows, SCAN walks a whole table or index.
      const std::string step = value_text(q->get(3));
      if (step.find("DUAL") == std::string::npos) plan += step + "\n";  // the one-row table
    }
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << s << "\n" << plan;
    // Needed beside the check for SCAN, which an empty plan would also pass.
    EXPECT_NE(plan.find("SEARCH"), std::string::npos) << s << "\n" << plan;
  }
}

}  // namespace
}  // namespace cobranca::testing

namespace cobranca::testing {
namespace {

class TitleSearch : public ReturnFixture {};

TEST_F(TitleSearch, ComputedNumberOfOtherBanks) {
  // Santander keeps the last 8 digits: only the computed number finds this title.
  sql("INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,"
      " SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, VALOR, VALOR_ABERTO,"
      " CODIGO_BANCO, BANCO_CORRESPONDENTE) VALUES"
      " (3001, 1, 'S-1', 10, 1, '1234567890', 1, 1, 33, NULL),"
      " (3002, 1, 'C-1', 10, 1, '0042', 1, 1, 1, 33)");
  retorno::ReturnImport r(*screen_, *session_);
  // The arguments are number, account, candidate title key and bank, with 0 for one not given; a
  // result of 0 means no title. Bank 237 finds nothing for the same number because neither bank
  // column of 3001 holds 237.
  EXPECT_EQ(r.FindTitleByNossoNumero("34567890", 0, 0, 33), 3001);
  EXPECT_EQ(r.FindTitleByNossoNumero("34567890", 0, 0, 237), 0);
  // Step 2 also accepts a title of a correspondent bank; the account narrows it.
  EXPECT_EQ(r.FindTitleByNossoNumero("42", 0, 0, 33), 3002);
  // Title 3002 is of bank 1 with 33 as correspondent. Its text 0042 has the digits key 42, and
  // that is what matches.
  EXPECT_EQ(r.FindTitleByNossoNumero("42", 10, 0, 33), 3002);
  EXPECT_EQ(r.FindTitleByNossoNumero("42", 11, 0, 33), 3002);  // step 4 drops the account
  EXPECT_EQ(r.FindTitleByNossoNumero("", 0, 999, 33), 0);
  // Title 3001 is of bank 33, yet it is returned for bank 999: a candidate key that exists is not
  // held against the bank.
  EXPECT_EQ(r.FindTitleByNossoNumero("", 0, 3001, 999), 3001);  // the candidate key wins
}

TEST_F(TitleSearch, SicrediNumberTakesTheAccountNumberWhenTheBeneficiaryCodeIsEmpty) {
  // Agency 1234, no post, beneficiary: the account number 0012345 (the code is empty), number 5.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET CODIGO_CEDENTE = '', POSTO_AGENCIA = NULL"
      " WHERE SEQUENCIAL_CONTA_CORRENTE = 10;"
      "INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,"
      " SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, VALOR, VALOR_ABERTO,"
      " CODIGO_BANCO) VALUES (3003, 1, 'K-1', 10, 1, '5', 1, 1, 748)");
  const std::string expected = bank_number::sicredi("1234", "", "0012345", "5");
  // Shows that the beneficiary changes the number. If both were equal, the search below would
  // succeed even without the fallback to the account number.
  EXPECT_NE(expected, bank_number::sicredi("1234", "", "", "5"));
  retorno::ReturnImport r(*screen_, *session_);
  // The title's key was set when the row was inserted, the expected one by a direct call, so both
  // ways must agree on padding, check digit and fallback.
  EXPECT_EQ(r.FindTitleByNossoNumero(expected, 0, 0, 748), 3003);
}

}  // namespace
}  // namespace cobranca::testing
