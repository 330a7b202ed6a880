// Returns of the funds and factoring companies on the Bradesco model.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "library/layouts.h"
#include "retorno/banks_fixture.h"
#include "retorno/fidc_bradesco.h"

namespace cobranca::testing {
namespace {

namespace fidc = retorno::fidc_bradesco;
using retorno::ReturnImport;

// Runs the import routines of the funds on lines built by fund_header and fund_detail and compares
// the posted rows, the messages and the motive texts with tables of expected values. A routine
// gets the screen and the session, fills the screen's return dataset, and the test reads it back
// by row and column through text() and cell(). Rows pile up on one screen until fresh_screen(), so
// a test that runs several routines without it addresses their rows by a running index. The last
// test takes the other way in, through the exported function of the plugin library.
class FidcBradesco : public BankReturn {
 protected:
  // The base set-up must come first, since it creates the database the accounts go into. Each
  // account gets the number of its bank as its key, which is why the tests expect account 329 for
  // QI SCD and 348 for Sifra.
  void SetUp() override {
    BankReturn::SetUp();
    // Accounts numbered 12345 at QI SCD, UY3, Finaxis and Sifra, as the demo's at Bradesco.
    for (int bank : {329, 457, 94, 348}) add_bank(bank, bank, "12345", "1", "", "");
  }
};

// Header with the credit date 15/01/2027 where every member reads it (380-385, Sifra 126-131,
// Factoring NA 296-301).
Line fund_header() {
  // header_line already puts the date at 380-385. Having the same date at all three places lets
  // one header serve every routine in the tables.
  Line h = header_line("150127");
  h.at(126, "150127").at(296, "150127");
  return h;
}

// A detail of title 1001 on the demo account number: expenses 1.50 and 0.50, movement date
// 10/01/2027, credit date (296-301) as given; the Sifra number at 127-141 and 63-70 filled.
Line fund_detail(std::string_view occurrence, std::string_view credit, int number) {
  Line l = detail_line(occurrence, "00000000011", "1001", "100127", "10000", number);
  // 63-70 runs into the number at 71-81, so 63-79 reads 12345678 plus nine zeros: the
  // 12345678000000000 expected for Factoring NA. The two expenses are in cents, 150 and 50.
  l.at(63, "12345678").at(127, "000000000000777").num(176, 188, "150").num(189, 201, "50");
  // detail_line has put the movement date at 296 as well. It is blanked first because an empty
  // credit writes nothing, and the movement date would otherwise pass for the credit date.
  l.at(296, "      ").at(296, credit);
  return l;
}

TEST_F(FidcBradesco, MembersDifferFromTheBaseAsTheirTableSays) {
  struct Case {
    const char* name;
    void (*routine)(ReturnRequest&, Session&);
    const char* nosso;
    // Empty where the routine leaves the operation date unfilled; the others give the movement
    // date, 10/01/2027.
    const char* operation;  // DATA_OPERACAO of line 1
    // 2 is 1.50 + 0.50. Factoring NA takes the first part alone, and Sifra takes neither.
    const char* expense;
    // The lines carry 12/01, blanks and zeros. The usual result is the line's date, then the
    // header's 15/01 for blanks, then null for zeros. Sifra and RedFactoring give the movement
    // date 10/01 for all three, and Factoring NA gives it for the zeros.
    const char* credit[3];   // DATA_CREDITO of the three lines
    // The occurrences are 06, 90 and 05, in that order. Sulinvest also settles on 90, while
    // Factoring NA settles on 05 and not on 06.
    const char* settles[3];  // EXECUTA_MOV_BANCARIO of the three lines
  } cases[] = {
      {"athena", fidc::import_athena, "00000000011", "10/01/2027", "2",
       {"12/01/2027", "15/01/2027", ""}, {"1", "", ""}},
      {"qi_quata", fidc::import_qi_quata, "00000000011", "10/01/2027", "2",
       {"12/01/2027", "15/01/2027", ""}, {"1", "", ""}},
      {"uy3", fidc::import_uy3, "00000000011", "10/01/2027", "2",
       {"12/01/2027", "15/01/2027", ""}, {"1", "", ""}},
      {"finaxis", fidc::import_finaxis, "00000000011", "10/01/2027", "2",
       {"12/01/2027", "15/01/2027", ""}, {"1", "", ""}},
      {"sifra_opiniao", fidc::import_sifra_opiniao, "000000000000777", "", "",
       {"10/01/2027", "10/01/2027", "10/01/2027"}, {"1", "", ""}},
      {"vale_cred", fidc::import_vale_cred, "00000000011", "", "2",
       {"12/01/2027", "15/01/2027", ""}, {"1", "", ""}},
      {"sulinvest", fidc::import_sulinvest, "00000000011", "", "2",
       {"12/01/2027", "15/01/2027", ""}, {"1", "1", ""}},
      {"RedFactoring", fidc::import_red_factoring, "00000000011", "", "2",
       {"10/01/2027", "10/01/2027", "10/01/2027"}, {"1", "", ""}},
      {"factoring_na", fidc::import_factoring_na, "12345678000000000", "", "1.5",
       {"12/01/2027", "15/01/2027", "10/01/2027"}, {"", "", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a new screen the rows of the previous member would stay, and both the count of 3 and
    // the row indexes below would be wrong.
    fresh_screen();
    run(c.routine, {fund_header(), fund_detail("06", "120127", 2), fund_detail("90", "", 3),
                    fund_detail("05", "000000", 4), Line('9')});
    // The header and the trailer post no row. The assertion ends the test here because the checks
    // below read rows 0 to 2.
    ASSERT_EQ(posted(), 3u);
    EXPECT_TRUE(screen_->cancelled.empty());
    EXPECT_EQ(text(0, "NOSSO_NUMERO"), c.nosso);
    EXPECT_EQ(text(0, "SEU_NUMERO"), "000000000001001");
    EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1001");
    EXPECT_EQ(text(0, "CODIGO_OCORRENCIA"), "6");
    EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "10/01/2027");
    EXPECT_EQ(text(0, "DATA_OPERACAO"), c.operation);
    EXPECT_EQ(text(0, "VALOR_DESPESA"), c.expense);
    EXPECT_EQ(text(0, "VALOR_PAGO"), "100");
    EXPECT_EQ(text(0, "LINHA"), "2");
    EXPECT_EQ(text(0, "EXECUTA_RET_INSTRUCAO"), "1");
    // Tested with is_null because the text of a cell does not tell a null from an empty string.
    EXPECT_TRUE(is_null(cell(0, "CODIGO_EMPRESA_BANCO")));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(text(i, "DATA_CREDITO"), c.credit[i]) << "line " << i + 2;
      EXPECT_EQ(text(i, "EXECUTA_MOV_BANCARIO"), c.settles[i]) << "line " << i + 2;
    }
  }
}

TEST_F(FidcBradesco, AccountsAndTitlesAreSearchedWithEachMembersBanks) {
  // QI SCD: the title as Bradesco's (1001 by its number), the account as QI SCD's.
  const Line qi = detail_line("02", "00000000011", "", "100127", "0", 2);
  // The empty title key becomes fifteen zeros at 48-62, so the title has to be found by its bank
  // number 00000000011.
  run(fidc::import_qi_quata, {qi});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1001");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "329");
  EXPECT_EQ(text(0, "OBS_IMPORTACAO"), "");
  EXPECT_EQ(text(0, "DESCRICAO_OCORRENCIA"), "Entrada confirmada");

  // Sifra: a title of bank 348 stored as portfolio/number-digit is found only by the number the
  // bank returns (15 digits at 127-141); the company key is 18-28.
  add_title(3481, 348, 348, "09/555-P");
  // Both the number at 71-81 and the title key are left without a value, so neither can lead to
  // title 3481.
  Line sifra = detail_line("02", "", "", "100127", "0", 3);
  sifra.at(127, "000000000000555");
  run(fidc::import_sifra_opiniao, {sifra});
  // The screen is kept between the runs of this test: the QI SCD row stays at 0 and this one is
  // row 1.
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "3481");
  EXPECT_EQ(text(1, "SEQUENCIAL_CONTA_CORRENTE"), "348");

  // Factoring NA searches accounts without the company key: an account whose code at the bank
  // is the line's identification is not found through it.
  sql("INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA,"
      " SEQUENCIAL_AGENCIA, NUMERO_CONTA, DIGITO_CONTA, CODIGO_EMPRESA_BANCO, ATIVA,"
      " COBRANCA_CAUCIONADA) VALUES (40, 1, 1, '4040', '1', '77', 'S', 0)");
  Line by_code = detail_line("02", "", "", "100127", "0", 4);
  // Overwrites all 17 positions of the demo identification, so account 10 cannot be found in its
  // place. The value 77 equals the code of account 40, whose own number, 4040, does not occur in
  // the line.
  by_code.at(21, "00000000000000077");
  run(fidc::import_athena, {by_code});
  // The same line through both routines: account 40 for Athena and 0 for Factoring NA, so the
  // difference lies in the search and not in the data.
  run(fidc::import_factoring_na, {by_code});
  ASSERT_EQ(posted(), 4u);
  EXPECT_EQ(text(2, "SEQUENCIAL_CONTA_CORRENTE"), "40");
  EXPECT_EQ(text(3, "SEQUENCIAL_CONTA_CORRENTE"), "0");
}

TEST_F(FidcBradesco, PledgedAccountsAreCreditedOnTheMovementDate) {
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 10");
  Line no_movement = fund_detail("06", "120127", 3);
  // Takes away the date a pledged account is credited on, to show what replaces it.
  no_movement.at(111, "      ");
  const std::vector<Line> lines{fund_header(), fund_detail("06", "120127", 2), no_movement};
  run(fidc::import_athena, lines);
  run(fidc::import_factoring_na, lines);
  ASSERT_EQ(posted(), 4u);
  // Rows 0 and 2 are the first detail in either run. The credit date 12/01 that the line carries
  // is passed over for the movement date 10/01.
  for (std::size_t i : {0u, 2u}) EXPECT_EQ(text(i, "DATA_CREDITO"), "10/01/2027") << i;
  // With no movement date the header's 15/01 is used, and still not the line's own 12/01.
  for (std::size_t i : {1u, 3u}) EXPECT_EQ(text(i, "DATA_CREDITO"), "15/01/2027") << i;
}

TEST_F(FidcBradesco, MessagesAndLayoutIndexes) {
  struct Case {
    void (*routine)(ReturnRequest&, Session&);
    int bank;
    const char* file_name;
    const char* cnab240;
    // True where layout index 2 reads the file; for the other members that index posts nothing and
    // shows no message.
    bool cnab444;
  } cases[] = {
      {fidc::import_athena, 237, "Banco Athena", "o Athena", true},
      {fidc::import_qi_quata, 329, "Banco QI SCD", "o Bradesco", true},
      {fidc::import_uy3, 457, "Banco UY3", "o UY3", true},
      {fidc::import_finaxis, 94, "Banco Finaxis", "o Finaxis", true},
      {fidc::import_sifra_opiniao, 348, "Banco Sifra/Opinião", "o Bradesco", false},
      {fidc::import_vale_cred, 237, "Factoring ValeCred", "a ValeCred", false},
      {fidc::import_sulinvest, 237, "Banco Bradesco", "o Bradesco", false},
      {fidc::import_red_factoring, 237, "Banco Bradesco", "o Bradesco", false},
      {fidc::import_factoring_na, 237, "Banco Bradesco", "o Factoring NA", false},
  };
  // Switched on for all accounts, because the loop below checks the file name against a different
  // account for each bank.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET VALIDA_PREFIXO_EXT_RETORNO = 1");
  const std::vector<Line> lines{fund_header(), fund_detail("02", "120127", 2)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    // The boxes belong to the fixture's ui_ and are checked by absolute index, so those of the
    // previous member must go.
    ui_.boxes.clear();
    fresh_screen();
    // A name without the account's prefix: refused with the member's text.
    screen_->set_header(c.bank, c.bank == 237 ? 10 : c.bank);
    screen_->layout = 1;
    // The refusal shows its box and then throws SilentAbort, so no line is read.
    EXPECT_THROW(run(c.routine, lines, "XX010124.RET"), SilentAbort);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, "Nome do arquivo fora do padrão para o " + std::string(c.file_name) +
                                     ".\rVerifique os prefixos e extensões de retorno, cadastrados no Banco.");
    // With account 0 on the header no file name is checked, and the layout message can be reached.
    screen_->set_header(c.bank, 0);
    screen_->layout = 0;
    run(c.routine, lines);
    ASSERT_EQ(ui_.boxes.size(), 2u);
    EXPECT_EQ(ui_.boxes[1].text, "Layout \"CNAB240\" não disponível para " + std::string(c.cnab240) + ".");
    screen_->layout = 3;
    run(c.routine, lines);
    screen_->layout = 2;
    run(c.routine, lines);
    // Covers all the runs of this case: the refused file and indexes 0 and 3 post nothing, so a
    // row can come from index 2 alone.
    EXPECT_EQ(posted(), c.cnab444 ? 1u : 0u);
    EXPECT_EQ(ui_.boxes.size(), 2u);
  }
}

TEST_F(FidcBradesco, MotiveTables) {
  struct Case {
    ReturnImport::MotiveTable table;
    int occurrence;
    // Two-digit codes one after another: "0112" is 01 and 12. A blank pair is passed over, so "12
    // 33" gives two texts with one separator.
    const char* motives;
    const char* expected;
  } cases[] = {
      // Factoring NA: its own texts for occurrences 39 and 3 only.
      {fidc::MotiveFactoringNa, 39, "0112", "CEP Inválido, Código da Instrução/Ocorrência Inválido"},
      {fidc::MotiveFactoringNa, 3, "12  33", "Código de Ocorrência Inválido, Homologação de Pré-Impresso não Realizada"},
      {fidc::MotiveFactoringNa, 3, "062728", "Sacado Proibido de Operar"},
      {fidc::MotiveFactoringNa, 39, "2599", "Abatimento + Desconto Maior que o Valor do Título, "},
      {fidc::MotiveFactoringNa, 2, "0102", ""},
      // Finaxis: the Bradesco table with two texts of its own.
      {fidc::MotiveFinaxis, 27, "4208", "Código para baixa/devolução via Telefinaxis inválido, Nosso número inválido"},
      {fidc::MotiveFinaxis, 32, "28", "Código de desconto via TeleFinaxis inválido"},
      {fidc::MotiveFinaxis, 3, "07", "Agência/conta/Digito - |Inválido"},
      {retorno::bradesco::Motive, 27, "42", "Código para baixa/devolução via Telebradesco inválido"},
  };
  // MotiveText needs no screen or database, so the tables are tested directly. The last case gives
  // Bradesco's text for code 42, which the Finaxis table replaces.
  for (const auto& c : cases)
    EXPECT_EQ(ReturnImport::MotiveText(c.occurrence, c.motives, c.table), c.expected)
        << c.occurrence << " " << c.motives;

  // Through the file: motives 319-338 of a Factoring NA rejection.
  Line l = fund_detail("03", "120127", 2);
  // Code 02 at 319-320, a blank pair at 321-322 and code 17 at 323-324.
  l.at(319, "02  17");
  run(fidc::import_factoring_na, {l});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Estado Inválido, Dados do Desconto Inválidos");
}

TEST_F(FidcBradesco, ExportsUnderTheirOwnNames) {
  // Each layout is registered under the suffix of its export.
  for (const auto& [suffix, name] :
       {std::pair{"RedFactoring", "ex_importa_retorno_RedFactoring"},
        std::pair{"factoring_na", "ex_importa_retorno_cobranca_factoring_na"},
        std::pair{"citibank", "ex_importa_retorno_cobranca_citibank"}}) {
    const ReturnLayout* layout = find_return_layout(suffix);
    // Asserted because the next line reads through the pointer; an unknown suffix must fail the
    // test and not crash it.
    ASSERT_NE(layout, nullptr) << suffix;
    EXPECT_EQ(layout->export_name, name);
  }

  // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_NODELETE keeps the
  // library mapped after dlclose, so whatever still points into its code stays valid during the
  // tear-down.
  void* lib = dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Sync = int (*)(void*, void*, const char*);
  using Import = int (*)(ReturnRequest**);
  // dlsym returns an untyped pointer, so nothing checks these signatures: Sync and Import must be
  // kept equal to the exported functions by hand.
  auto sync = reinterpret_cast<Sync>(dlsym(lib, "DBSyncXE"));
  auto red = reinterpret_cast<Import>(dlsym(lib, "ex_importa_retorno_RedFactoring"));
  ASSERT_TRUE(sync && red);
  const std::string block = "SERVER NAME=" + db_path_ + "\nDEFAULT COMPANY=1\n";
  // The connection block must be handed over before the import is called. It names the fixture's
  // own database, so the plugin finds the demo accounts and titles there.
  ASSERT_EQ(sync(nullptr, nullptr, block.c_str()), 0);
  // The export takes a pointer to a pointer, hence the named variable; screen_ still owns the
  // object.
  ReturnRequest* request = screen_.get();
  screen_->input_file = write_file({fund_header(), fund_detail("06", "120127", 2)});
  EXPECT_EQ(red(&request), 0);
  ASSERT_EQ(posted(), 1u);
  // The line carries 12/01. The movement date 10/01 shows that the export reached the RedFactoring
  // routine and not the plain Bradesco one.
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  dlclose(lib);
}

}  // namespace
}  // namespace cobranca::testing
