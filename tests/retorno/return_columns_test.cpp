// Return columns whose form is easy to get wrong: company codes and identifications that the
// importers write as numbers of up to twenty digits (kept exactly, in the rows, the result files
// and the database), the account number of twenty digits that Indusval searches by, and the
// credit date of pledged-collection accounts when the file's or batch's date is zeros.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/erp_database.h"
#include "retorno/banks_fixture.h"
#include "retorno/cnab240.h"
#include "retorno/coop_fixture.h"
#include "retorno/cooperativas.h"
#include "retorno/fibra_sofisa.h"
#include "retorno/fidc_cnab400.h"
#include "retorno/retail.h"
#include "retorno/safra_daycoval.h"

namespace cobranca::testing {
namespace {

using Routine = void (*)(ReturnRequest&, Session&);

// A cell as these tests compare it: numbers as their digits, a text marked as one, "null".
std::string shown(const Value& v) {
  if (is_null(v)) return "null";
  if (const auto* s = std::get_if<std::string>(&v)) return "text \"" + *s + "\"";
  if (const auto* d = std::get_if<DateTime>(&v)) return d->iso_date();
  return value_text(v);
}

class ReturnColumns : public BankReturn {
 protected:
  std::string written(void (*writer)(std::FILE*, const host::ReturnScreen&)) {
    const std::string path = (dir_ / "rows.out").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    writer(out, *screen_);
    std::fclose(out);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// The identification of 18-37 as each layout writes it: a number, exact to the last of twenty
// digits, 0 or left null when it is not one; the account search still gets the text (account
// 71 of Daycoval and 72 of Sofisa have the code "09999999999999999999", whose number is beyond
// 64 bits, so only the text finds them).
TEST_F(ReturnColumns, CompanyNumbersKeepEveryDigit) {
  namespace sd = retorno::safra_daycoval;
  add_bank(745, 70, "7450", "0", "", "");
  add_bank(707, 71, "7070", "0", "09999999999999999999", "");
  add_bank(637, 72, "6370", "0", "09999999999999999999", "");
  struct Case {
    const char* layout;
    Routine routine;
    int bank;
    const char* at_18;  // positions 18-37
    const char* column;
    const char* expected;
    const char* account;
  } cases[] = {
      {"citibank", retorno::retail::import_citibank, 745, "00000000874021819774", "CODIGO_EMPRESA_BANCO",
       "874021819774", "0"},
      {"citibank", retorno::retail::import_citibank, 745, "43880173143270479678", "CODIGO_EMPRESA_BANCO",
       "43880173143270479678", "0"},
      {"citibank", retorno::retail::import_citibank, 745, "CITI-76185", "CODIGO_EMPRESA_BANCO", "0", "0"},
      {"citibank", retorno::retail::import_citibank, 745, "", "CODIGO_EMPRESA_BANCO", "0", "0"},
      {"daycoval", sd::import_daycoval, 707, "00000003420448769366", "CODIGO_EMPRESA_BANCO", "3420448769366",
       "0"},
      {"daycoval_102018", sd::import_daycoval_102018, 707, "00000003420448769366", "CODIGO_EMPRESA_BANCO",
       "3420448769366", "0"},
      {"daycoval", sd::import_daycoval, 707, "09999999999999999999", "CODIGO_EMPRESA_BANCO",
       "9999999999999999999", "71"},
      {"daycoval", sd::import_daycoval, 707, "ABC08995379698390062", "CODIGO_EMPRESA_BANCO", "null", "0"},
      {"daycoval_102018", sd::import_daycoval_102018, 707, "BR-719", "CODIGO_EMPRESA_BANCO", "null", "0"},
      {"daycoval", sd::import_daycoval, 707, "72.599.643.114", "CODIGO_EMPRESA_BANCO", "null", "0"},
      {"daycoval_102018", sd::import_daycoval_102018, 707, "", "CODIGO_EMPRESA_BANCO", "null", "0"},
      {"sofisa", retorno::sofisa::import, 637, "00000000000000004795", "IDENTIFICACAO_EMPRESA", "4795", "0"},
      {"sofisa_v2", retorno::sofisa::import_v2, 637, "99999999999999999999", "IDENTIFICACAO_EMPRESA",
       "99999999999999999999", "0"},
      {"sofisa_v2", retorno::sofisa::import_v2, 637, "09999999999999999999", "IDENTIFICACAO_EMPRESA",
       "9999999999999999999", "72"},
      {"sofisa", retorno::sofisa::import, 637, "BR-586", "IDENTIFICACAO_EMPRESA", "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " '" + c.at_18 + "'");
    fresh_screen();
    screen_->set_header(c.bank, 0);
    Line l('1');
    l.at(18, c.at_18).at(109, "02").at(111, "100127").num(395, 400, "2");
    run(c.routine, {l});
    ASSERT_EQ(posted(), 1u);
    EXPECT_EQ(shown(cell(0, c.column)), c.expected);
    EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), c.account);
  }
}

// The result files write the numbers as JSON numbers and CSV cells, every digit kept, and the
// database stores them exactly.
TEST_F(ReturnColumns, LongNumbersReachTheResultFilesAndTheDatabaseExactly) {
  Line citi('1');
  citi.at(18, "43880173143270479678").at(109, "02").num(395, 400, "2");
  Line sofisa('1');
  sofisa.at(18, "99999999999999999999").at(109, "02").num(395, 400, "3");
  screen_->set_header(745, 0);
  run(retorno::retail::import_citibank, {citi});
  run(retorno::sofisa::import, {sofisa});
  ASSERT_EQ(posted(), 2u);

  const std::string json = written(&host::write_return_json);
  EXPECT_NE(json.find("\"CODIGO_EMPRESA_BANCO\": 43880173143270479678,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"IDENTIFICACAO_EMPRESA\": 99999999999999999999,"), std::string::npos) << json;
  const std::string csv = written(&host::write_return_csv);
  EXPECT_NE(csv.find(",43880173143270479678,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",99999999999999999999,"), std::string::npos) << csv;

  const std::int64_t key = host::save_return_rows(session_->db(), *screen_);
  auto q = session_->db().query(
      "SELECT CODIGO_EMPRESA_BANCO, IDENTIFICACAO_EMPRESA FROM QUIBA_FIN.ARQUIVO_RETORNO "
      "WHERE SEQUENCIAL_RETORNO = :retorno ORDER BY LINHA");
  q->bind("retorno", Value(key));
  ASSERT_TRUE(q->next());
  EXPECT_EQ(value_text(q->get(0)), "43880173143270479678");
  ASSERT_TRUE(q->next());
  EXPECT_EQ(value_text(q->get(1)), "99999999999999999999");
}

// Indusval searches the account by the number of 63-82: twenty nines are that number, not 0, so
// the account whose number is "0" is not credited; an account of that very number is.
TEST_F(ReturnColumns, IndusvalAccountNumberOfTwentyDigits) {
  sql("INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (653, 'INDUSVAL');"
      "INSERT INTO QUIBA_FIN.AGENCIA VALUES (1653, 653, '0653', '0', 'AG', NULL);"
      "UPDATE QUIBA_FIN.CONTA_CORRENTE SET SEQUENCIAL_AGENCIA = 1653, NUMERO_CONTA = '0'"
      " WHERE SEQUENCIAL_CONTA_CORRENTE = 10;");
  screen_->set_header(653, 0);
  Line l('1');
  l.at(39, std::string(24, '0')).at(63, std::string(20, '9')).at(109, "06").at(111, "100127");
  l.num(395, 400, "2");
  Line zero = l;
  zero.at(63, std::string(20, '0'));
  run(retorno::fidc_cnab400::import_indusval, {l, zero});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "0");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "0");
  EXPECT_EQ(text(1, "SEQUENCIAL_CONTA_CORRENTE"), "10");  // a number worth 0 is the account "0"

  sql("INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, SEQUENCIAL_AGENCIA,"
      " NUMERO_CONTA, DIGITO_CONTA, ATIVA, COBRANCA_CAUCIONADA) VALUES (65, 1, 1653, '" +
      std::string(20, '9') + "', '0', 'S', 0)");
  fresh_screen();
  screen_->set_header(653, 0);
  run(retorno::fidc_cnab400::import_indusval, {l});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "65");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "65");
}

// A pledged account is credited on the movement date, else on the file's (batch's) date; a date
// of zeros there leaves the line's own credit date, a blank one leaves none.
TEST_F(ReturnColumns, PledgedAccountsKeepTheLineDateWhenTheFileDateIsZeros) {
  add_bank(1, 81, "12345", "0", "", "");
  add_bank(756, 82, "48981", "6", "", "");
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE IN (81, 82)");

  auto header400 = [](std::string_view date) {
    Line h('0');
    h.at(1, "02RETORNO").at(95, date);
    return h;
  };
  // Banco do Brasil type 7 (account number 23-30) and Sicoob type 1 (32-37): no movement date,
  // the line's credit date at 176-181.
  auto brasil = [](std::string_view credit) {
    Line l('7');
    l.num(23, 30, "12345").at(109, "06").at(111, "000000").at(176, credit).num(395, 400, "2");
    return l;
  };
  auto sicoob = [](std::string_view credit) {
    Line l('1');
    l.num(32, 37, "48981").at(109, "06").at(111, "000000").at(176, credit).num(395, 400, "2");
    return l;
  };
  // CNAB 240: the batch header's date at 200-207, segment U without movement date.
  auto cnab240 = [](std::string_view bank, std::string_view account, std::string_view batch_date) {
    Line batch = line240(bank, '1');
    batch.at(200, batch_date);
    return std::vector<Line>{batch, segment_t(bank, "06", "", "", account),
                             segment_u(bank, "10000", "0", "00000000", "20012024")};
  };
  struct Case {
    const char* what;
    Routine routine;
    int bank;
    int layout;
    std::vector<Line> lines;
    const char* expected;
  } cases[] = {
      {"brasil, file date zeros", retorno::retail::import_brasil, 1, 1,
       {header400("000000"), brasil("200124")}, "2024-01-20"},
      {"brasil, file date blank", retorno::retail::import_brasil, 1, 1,
       {header400("      "), brasil("200124")}, "null"},
      {"brasil, no header", retorno::retail::import_brasil, 1, 1, {brasil("200124")}, "null"},
      {"brasil, file date", retorno::retail::import_brasil, 1, 1, {header400("160127"), brasil("200124")},
       "2027-01-16"},
      {"sicoob 400, file date zeros", retorno::cooperativas::import_sicoob, 756, 1,
       {header400("000000"), sicoob("200124")}, "2024-01-20"},
      {"sicoob 400, file date blank", retorno::cooperativas::import_sicoob, 756, 1,
       {header400(""), sicoob("200124")}, "null"},
      {"cnab 240, batch date zeros", retorno::cnab240::import, 1, 0, cnab240("001", "12345", "00000000"),
       "2024-01-20"},
      {"cnab 240, batch date blank", retorno::cnab240::import, 1, 0, cnab240("001", "12345", "        "),
       "null"},
      {"cnab 240, batch date", retorno::cnab240::import, 1, 0, cnab240("001", "12345", "16012027"),
       "2027-01-16"},
      {"sicoob 240, batch date zeros", retorno::cooperativas::import_sicoob, 756, 0,
       cnab240("756", "48981", "00000000"), "2024-01-20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_screen();
    screen_->set_header(c.bank, 0);
    screen_->layout = c.layout;
    run(c.routine, c.lines);
    ASSERT_EQ(posted(), 1u);
    EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), c.bank == 1 ? "81" : "82");
    EXPECT_TRUE(is_null(cell(0, "DATA_MOVIMENTO")));
    EXPECT_EQ(shown(cell(0, "DATA_CREDITO")), c.expected);
  }
}

}  // namespace
}  // namespace cobranca::testing
