// Returns of the factoring companies (Trend Bank, Kobold, Credit Partners), the funds on the
// common CNAB 400 and Banco do Brasil models (Voiter, Prosper, Indusval, FIDCS Exodus), Pine and
// ABC Brasil, on a small ERP database with accounts and titles at their banks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "retorno/factoring.h"
#include "retorno/fidc_cnab400.h"
#include "retorno/fixture.h"
#include "retorno/pine_abc.h"

namespace cobranca::testing {
namespace {

using Importer = void (*)(ReturnRequest&, Session&);
namespace factoring = retorno::factoring;
namespace fidc = retorno::fidc_cnab400;
namespace pine_abc = retorno::pine_abc;

// Accounts: 20 Itaú (company code 12345678); 30 Voiter, number 12345, credited to 31; 35 Voiter,
// company code as text; 40 Prosper (company code 88888); 50 Banco do Brasil, pledged, number
// 777777; 60 Pine, pledged. Titles: 3001 Itaú by its stored number, 3002 by the bank's
// identifier, 3003 Voiter by its computed number only, 3004 Indusval (bank 246) by a 20-digit
// number, 3005 Pine by its computed number only.
constexpr const char* kFamilyData = R"sql(
INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES
  (341, 'ITAU'), (653, 'VOITER'), (638, 'PROSPER'), (1, 'BRASIL'), (643, 'PINE'), (246, 'ABC');
INSERT INTO QUIBA_FIN.AGENCIA VALUES (2, 341, '0341', '0', 'AG', NULL), (3, 653, '0653', '0', 'AG', NULL),
  (4, 638, '0638', '0', 'AG', NULL), (5, 1, '0001', '0', 'AG', NULL), (6, 643, '0643', '0', 'AG', NULL);
INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, SEQUENCIAL_AGENCIA,
  NUMERO_CONTA, DIGITO_CONTA, CODIGO_EMPRESA_BANCO, SEQ_CONTA_CREDITO, COBRANCA_CAUCIONADA) VALUES
  (20, 1, 2, '45678', '1', '12345678', NULL, 0), (30, 1, 3, '12345', '2', NULL, 31, 0),
  (31, 1, 3, '99999', '0', NULL, NULL, 0), (35, 1, 3, '35353', '0', 'IND-EMPRESA-0001', NULL, 0),
  (40, 1, 4, '55555', '3', '88888', NULL, 0), (50, 1, 5, '777777', '4', NULL, NULL, 1),
  (60, 1, 6, '64300', '5', NULL, NULL, 1);
INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,
  SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, DATA_VENCIMENTO, VALOR, VALOR_ABERTO,
  CODIGO_BANCO, IDENTIFICADOR_TITULO_BANCO) VALUES
  (3001, 1, 'K-1', 20, 1, '000004321', '2027-02-01', 100, 100, 341, NULL),
  (3002, 1, 'C-1', 20, 1, '8888', '2027-02-01', 200, 200, 237, 123456789),
  (3003, 1, 'V-1', 30, 1, '09/00012345-P', '2027-02-01', 100, 100, 653, NULL),
  (3004, 1, 'I-1', 35, 1, '98765432109876543210', '2027-02-01', 50, 50, 246, NULL),
  (3005, 1, 'P-1', 60, 1, 'PINE-X', '2027-02-01', 80, 80, 643, NULL);
INSERT INTO QUIBA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, CODIGO_INSTRUCAO_COBRANCA, CODIGO_INSTRUCAO,
  LIQUIDA_TITULO) VALUES (653, 106, 6, 1), (653, 102, 3, 0), (638, 106, 6, 1), (643, 106, 6, 1);
)sql";

// Adds the accounts and titles of kFamilyData to the base fixture's database and drives each
// importer through the same function-pointer type. Rows posted by an earlier run in the same test
// stay, so row indexes in text() and cell() count on from one run to the next. Keys such as
// account 10 and titles 1001 to 1003 are not in kFamilyData and must come from the base set-up.
class FamilyImport : public ReturnFixture {
 protected:
  void SetUp() override {
    // The inserts below need the open database, so the base set-up has to run first.
    ReturnFixture::SetUp();
    sql(kFamilyData);
  }
  // Writes the lines to a file, points the screen at it and calls the importer directly. The name
  // is a parameter because one test needs a file name that the bank's prefixes refuse.
  void run(Importer importer, const std::vector<Line>& lines, const std::string& name = "CB010124.RET") {
    screen_->input_file = write_file(lines, name);
    importer(*screen_, *session_);
  }
};

// ---- Compact model ----

// Trend Bank: account key 31-40, title key 41-55, nosso número 63-72, paid 253-265, credit date
// 279-284, error code 302-305.
Line trend_line(std::string_view occurrence, std::string_view title, std::string_view code, int number) {
  // Positions count from 1 as in the bank layouts, and num() takes the first and last position of
  // a field while at() takes only the first. The '1' marks a detail record.
  Line l('1');
  l.num(31, 40, "10").num(41, 55, title).at(63, "NN00000001").at(109, occurrence).at(111, "100127");
  // Amounts are in cents without a separator, so 28990 is expected back as 289.9. Dates are
  // DDMMYY: 120127 is 12/01/2027.
  l.num(253, 265, "28990").at(279, "120127").at(302, code).num(395, 400, std::to_string(number));
  return l;
}

// Code 0008 is sent with occurrences 06, 03 and 02, and only 03 may yield its text. ErrorTrendBank
// takes no occurrence, so this filter has to sit in the importer and not in the table.
TEST_F(FamilyImport, TrendBankStoresTheTitleKeyAndReadsCodesOfRejectionsOnly) {
  run(&factoring::import_trend_bank,
      {trend_line("06", "1002", "0008", 1), trend_line("03", "99999", "0008", 2),
       trend_line("02", "1002", "0008", 3), trend_line("32", "1002", "0000", 4)});
  // An ASSERT, since the checks below read rows 0 to 3 and make no sense if fewer were posted.
  ASSERT_EQ(posted(), 4u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1002");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "10");
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "NN00000001");
  EXPECT_EQ(text(0, "VALOR_PAGO"), "289.9");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "0");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "12/01/2027");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  // A null cell and an empty string are different results here: this model leaves the company code
  // and operation date unset instead of writing "".
  EXPECT_TRUE(is_null(cell(0, "CODIGO_EMPRESA_BANCO")));
  EXPECT_TRUE(is_null(cell(0, "DATA_OPERACAO")));
  // A key that names no title is kept; the completion says so.
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "99999");
  // Account 10 is found, so the message names the title only. The wording for both keys missing is
  // checked in the empty-database test below.
  EXPECT_EQ(text(1, "OBS_IMPORTACAO"), "Chave Tít(99999) não encontrado!");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "Nosso número inválido");
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "");
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"), "");
  EXPECT_EQ(text(3, "MOTIVO_REJEICAO"), "Instrução Aprovada");

  // A pledged account is credited on the movement date.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 10");
  // The four rows of the first run remain, so this line becomes row 4.
  run(&factoring::import_trend_bank, {trend_line("06", "1002", "", 5)});
  // The line still carries 120127 as credit date, but the movement date 100127 wins once the
  // account is pledged.
  EXPECT_EQ(text(4, "DATA_CREDITO"), "10/01/2027");
}

// Kobold: company key 23-30, account key 31-40, title key 41-55, SEU_NUMERO 139-148, discounts
// 227-239 and 240-252.
Line kobold_line(std::string_view occurrence, std::string_view nosso, std::string_view code, int number) {
  Line l('1');
  // Zero account and title keys force the importer to look both up: the company key 12345678 leads
  // to account 20 and the bank's number to the title.
  l.at(23, "12345678").num(31, 40, "0").num(41, 55, "0").at(63, nosso).at(109, occurrence);
  // The two discounts are 1.50 and 0.50, which the importer must add to 2.
  l.at(111, "100127").at(139, "SEU-K1").num(227, 239, "150").num(240, 252, "50").num(253, 265, "10000");
  l.at(279, "110127").at(302, code).num(395, 400, std::to_string(number));
  return l;
}

// Kobold names the motive for occurrences 02 and 66 alike, unlike Trend Bank, which does so for
// rejections only.
TEST_F(FamilyImport, KoboldFindsTitleAndAccountAtItauAndSumsItsDiscounts) {
  // The line has 0000004321 in ten digits and title 3001 stores 000004321 in nine, so the match
  // must not depend on the count of leading zeros. No title has 9999, and that line is still
  // posted, with title 0.
  run(&factoring::import_kobold,
      {kobold_line("02", "0000004321", "0039", 1), kobold_line("66", "0000009999", "0002", 2),
       kobold_line("16", "0000009999", "0000", 3)});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3001");  // stored number at bank 341
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "20");    // company code at bank 341
  EXPECT_EQ(text(0, "SEU_NUMERO"), "SEU-K1");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "11/01/2027");
  // The blank and tab at the front belong to the table's text and must survive the import;
  // trimming would break this check.
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), " \tPedido de protesto não permitido para o título");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(1, "VALOR_DESCONTO"), "2");
  EXPECT_EQ(text(1, "VALOR_DESPESA"), "0");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "Código do registro de detalhe inválido");
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"), "");  // 0000 has no Kobold text
  // Only a motive about an unregistered title writes the error log.
  EXPECT_TRUE(screen_->cdsLogRetornoErro.rows().empty());
}

// Credit Partners: company code 24-29, nosso número 63-79, due date 147-152, bank identifier
// 189-197, discount 241-253, paid 254-266, credit date 296-301, motives 378-385.
Line credit_partners_line(std::string_view occurrence, std::string_view nosso, std::string_view id,
                          std::string_view motives, int number) {
  Line l('1');
  // The company code is padded with zeros in its field and expected back as plain 4567.
  l.num(24, 29, "4567").at(38, "SEU-CP").at(63, nosso).at(109, occurrence).at(111, "100127");
  // An id of "0" stands for no bank identifier and sends the search on to the nosso número.
  l.at(117, "NF-123").at(147, "200127").num(189, 197, id).num(241, 253, "500").num(254, 266, "20000");
  l.at(296, "110127").at(378, motives).num(395, 400, std::to_string(number));
  return l;
}

// The first line can reach title 3002 only by identifier 123456789, since its number 9999 matches
// nothing. The second has no identifier and falls back to number 4321, title 3001. The third fails
// on both and is posted with title 0.
TEST_F(FamilyImport, CreditPartnersFindsByBankIdentifierThenByNossoNumero) {
  // Motives are pairs of digits: 5354 is read as 53 and 54, and their texts are joined with a
  // comma and a space.
  run(&factoring::import_creditpartners,
      {credit_partners_line("75", "00000000000009999", "123456789", "5354", 1),
       credit_partners_line("05", "00000000000004321", "0", "62", 2),
       credit_partners_line("03", "00000000000009999", "0", "0136", 3)});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3002");
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "4567");
  EXPECT_EQ(text(0, "IDENTIFICADOR_TITULO_BANCO"), "123456789");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Título Recomprado, Título Faturizado");
  EXPECT_TRUE(is_null(cell(0, "SEQUENCIAL_CONTA_CORRENTE")));  // no account is read
  EXPECT_EQ(text(0, "DATA_CREDITO"), "11/01/2027");
  // Occurrence 75 does not move the bank account, whereas 05 in the next row does.
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "3001");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "Baixa por ter sido Recomprado");
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(2, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(2, "NUMERO_TITULO"), "NF-123");
  // The field 241-253 holds 500 cents.
  EXPECT_EQ(text(2, "VALOR_DESCONTO"), "5");
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"), "CEP Inválido, Dados Fiscais Inválidos");
}

// ---- Common CNAB 400 and Banco do Brasil models ----

Line voiter_line(std::string_view occurrence, std::string_view motives, int number) {
  Line l('1');
  // The account number sits inside the company field: the text starts at 18, so 24-28 holds 12345,
  // the number of account 30. Both keys are zero, which leaves the lookups as the only way to
  // title and account.
  l.at(18, "000000123450").num(38, 47, "0").num(48, 62, "0").at(63, "00012345").at(109, occurrence);
  // The 200 cents at 176-188 are the fee, and the 10000 at 254-266 are the paid amount before the
  // fee is added.
  l.at(111, "100127").at(117, "SEU-V1").num(176, 188, "200").num(241, 253, "0").num(254, 266, "10000");
  l.at(296, "110127").at(378, motives).num(395, 400, std::to_string(number));
  return l;
}

TEST_F(FamilyImport, VoiterAddsFeesToThePaidAmountAndNamesMotivesOfRejectionsOnly) {
  // The same motives 5556 go with occurrences 03 and 02 to show that the occurrence decides
  // whether they get a text.
  run(&fidc::import_voiter, {voiter_line("03", "5556", 1), voiter_line("02", "5556", 2),
                             voiter_line("06", "", 3)});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3003");  // computed Voiter number only
  // The original account is kept beside the credited one: account 30 is what the line names, and
  // its SEQ_CONTA_CREDITO sends the money to 31.
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "30");    // account number 24-28
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "31");    // credited to another account
  EXPECT_EQ(text(0, "SEU_NUMERO"), "SEU-V1");
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "2");
  // 100.00 paid plus the 2.00 fee.
  EXPECT_EQ(text(0, "VALOR_PAGO"), "102");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "CEP irregular, CPF/CNPJ do sacado inválido");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "");
  // Codes without text add no separator: nothing comes before them.
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "");
  // This agrees with INSTRUCAO_BANCO in kFamilyData, where occurrence 6 of bank 653 has
  // LIQUIDA_TITULO 1 and occurrence 3 has 0.
  EXPECT_EQ(text(2, "EXECUTA_MOV_BANCARIO"), "1");
}

// The table has no wording for Prosper codes: each pair in 010203 gives one dash, so three codes
// give three dashes, and an occurrence other than a rejection gives none.
TEST_F(FamilyImport, ProsperWritesADashPerRejectionCode) {
  Line l('1');
  // The zeros before 88888 must not hinder the match with account 40. The title key 1001 is given
  // here, so no search by bank number is needed.
  l.at(18, "000000088888").num(38, 47, "0").num(48, 62, "1001").at(63, "PR0000000001").at(109, "03");
  l.at(111, "100127").num(254, 266, "5000").at(296, "110127").at(378, "010203").num(395, 400, "1");
  // A copy, so that the settlement differs from the rejection in occurrence and motive only.
  Line settled = l;
  settled.at(109, "06").at(378, "01");
  run(&fidc::import_prosper, {l, settled});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "88888");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1001");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "40");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");  // the movement date
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "-, -, -");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "");
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "1");
}

// Feeds a text company code and digit runs beyond integer range. The import must go on, treat the
// keys as zero and find the title by its number as text.
TEST_F(FamilyImport, IndusvalReadsNumbersTooLongForIntegersAsZero) {
  Line l('1');
  // The 24 digits from 39 reach 62, so together with the 9 at 38 they fill the places where the
  // other lines of this family carry the account key (38-47) and title key (48-62).
  l.at(18, "IND-EMPRESA-0001").at(38, "9").at(39, "123456789012345678901234");
  // This 20-digit number exceeds the largest signed 64-bit value, 9223372036854775807, so the
  // lookup works only if it is compared as text.
  l.at(63, "98765432109876543210").at(109, "06").at(111, "100127").num(176, 188, "150");
  l.num(254, 266, "5000").at(315, "120127").at(334, "63").num(395, 400, "1");
  run(&fidc::import_indusval, {l});
  ASSERT_EQ(posted(), 1u);
  // An empty cancelled list shows that no conversion error stopped the import.
  EXPECT_TRUE(screen_->cancelled.empty());
  // A code that is not a number goes to IDENTIFICACAO_EMPRESA, and the numeric company field stays
  // empty.
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "");
  EXPECT_EQ(text(0, "IDENTIFICACAO_EMPRESA"), "IND-EMPRESA-0001");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3004");  // bank 246, by its stored number
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "35");    // company code as text at bank 653
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.5");
  // Taken from 315-320, not from 296 as in the Voiter line.
  EXPECT_EQ(text(0, "DATA_CREDITO"), "12/01/2027");
  // The question mark is part of the expected text and is compared as it stands.
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Data de Emiss?o Invalida");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
}

// Three dates compete for the credit date: the movement date at 111, the header date at 95 and the
// detail's own at 176. Each has a different day (10, 15 and 20), so the result shows which one was
// used.
TEST_F(FamilyImport, FidcsExodusCreditsPledgedAccountsOnMovementElseHeaderDate) {
  Line header('0');
  // Writing from position 1 repeats the record type 0 and adds the return marks of the header.
  header.at(1, "02RETORNO").at(95, "150127");
  auto detail = [](std::string_view occurrence, std::string_view movement, int number) {
    Line l('1');
    // The account is found by its number, 777777, behind leading zeros; the account key is zero.
    l.at(18, "00000777777").num(38, 47, "0").num(48, 62, "1003").at(63, "000000000012345");
    l.at(109, occurrence).at(111, movement).at(176, "200127").num(189, 201, "75").num(254, 266, "7435");
    l.num(395, 400, std::to_string(number));
    return l;
  };
  // The second detail has 000000 as movement date, which is no date, so the header's 150127 has to
  // step in.
  run(&fidc::import_fidcs_exodus,
      {header, detail("06", "100127", 2), detail("07", "000000", 3), detail("88", "100127", 4)});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1003");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "50");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "0.75");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(1, "DATA_CREDITO"), "15/01/2027");
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "");
  // Occurrence 88 is still posted as a row but does not move the bank account.
  EXPECT_EQ(text(2, "EXECUTA_MOV_BANCARIO"), "");

  // Without pledged collection the detail's own date holds.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 0 WHERE SEQUENCIAL_CONTA_CORRENTE = 50");
  // This becomes row 3, after the three of the first run.
  run(&fidc::import_fidcs_exodus, {header, detail("06", "100127", 2)});
  EXPECT_EQ(text(3, "DATA_CREDITO"), "20/01/2027");
}

// ---- Pine ----

TEST_F(FamilyImport, PineJoinsItsMotivesAndCreditsPledgedAccountsOnMovement) {
  Line l('1');
  // Account key 60 is given, but the title key is zero, so title 3005 can come only from PINE-X. A
  // lookup that kept only digits would be left with nothing to compare.
  l.at(18, "00000000").num(38, 47, "60").num(48, 62, "0").at(63, "PINE-X").at(109, "06").at(111, "100127");
  // The credit date 130127 at 386 must lose to the movement date, as account 60 is pledged.
  l.at(117, "SEU-P1").num(189, 201, "120").num(254, 266, "8000").at(302, "0619").at(386, "130127");
  l.num(395, 400, "1");
  run(&pine_abc::import_pine, {l});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3005");  // computed number, no digits
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "60");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.2");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  // The field 0619 splits into codes 06 and 19, and both texts appear although this is a
  // settlement, not a rejection.
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "LIQUIDAÇÃO NORMAL, TARIFAS BANCÁRIAS");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
}

// Counts the detail lines on its own and expects one posted row for each, so the expected number
// follows the sample file.
TEST_F(FamilyImport, PineSampleImportsEveryDetailLine) {
  const std::filesystem::path sample =
      std::string(COBRANCA_SOURCE_DIR) + "/tests/data/samples/retorno/pine400/peer-b.ret";
  std::ifstream in(sample, std::ios::binary);
  std::size_t details = 0;
  for (std::string l; std::getline(in, l);) details += !l.empty() && l[0] == '1';
  // Without this, a missing file would give zero details and zero rows, and the count below would
  // pass.
  ASSERT_GT(details, 0u);
  // Sets bank 643 without an account. The file already exists, so the test calls the importer
  // itself instead of going through run().
  screen_->set_header(643, 0);
  screen_->input_file = sample.string();
  pine_abc::import_pine(*screen_, *session_);
  EXPECT_EQ(posted(), details);
  EXPECT_TRUE(screen_->cancelled.empty());
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "01044552172");
  EXPECT_EQ(text(0, "SEU_NUMERO"), "1156601");
  EXPECT_EQ(text(0, "CODIGO_OCORRENCIA"), "6");
  EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "13/01/2023");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "13/01/2023");
  EXPECT_EQ(text(0, "VALOR_PAGO"), "11642.98");
  // LINHA is the line's place in the file, counted with the header, hence 2 for the first detail.
  EXPECT_EQ(text(0, "LINHA"), "2");
}

// ABC Brasil: the correspondent-bank positions, with the bank's own number at 95-107 and the
// portfolio at 108.
TEST_F(FamilyImport, AbcBrasilKeepsBothNumbersAndRedirectsByPortfolio) {
  // Account 70 owns the title, and the CONTA_LIQUIDACAO_RETORNO row sends its portfolio 5 to
  // account 71. Occurrence 8 is entered with LIQUIDA_TITULO 0, so the second detail must not move
  // the account.
  sql("INSERT INTO QUIBA_FIN.AGENCIA VALUES (7, 246, '0246', '0', 'AG', NULL);"
      "INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, SEQUENCIAL_AGENCIA,"
      " NUMERO_CONTA, DIGITO_CONTA, CODIGO_EMPRESA_BANCO) VALUES (70, 1, 7, '24601', '1', '4567890'),"
      " (71, 1, 7, '24602', '2', NULL);"
      "INSERT INTO QUIBA_FIN.CONTA_LIQUIDACAO_RETORNO VALUES (70, 5, 71);"
      "INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,"
      " SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, DATA_VENCIMENTO, VALOR,"
      " VALOR_ABERTO, CODIGO_BANCO) VALUES (3006, 1, 'A-1', 70, 1, '0000000012345', '2027-02-01', 90, 90, 246);"
      "INSERT INTO QUIBA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, CODIGO_INSTRUCAO_COBRANCA, CODIGO_INSTRUCAO,"
      " LIQUIDA_TITULO) VALUES (246, 106, 6, 1), (246, 102, 8, 0)");
  auto detail = [](std::string_view occurrence, std::string_view portfolio, std::string_view motives) {
    Line l('1');
    // With both keys zero, the account comes from the company code, 4567890 behind its zeros.
    l.at(18, "00000000000004567890").num(38, 47, "0").num(48, 62, "0").at(63, "CORR0001");
    // Thirteen digits from 95 end at 107, right before the one-character portfolio at 108. Only
    // this number matches title 3006; CORR0001 belongs to the correspondent.
    l.at(95, "0000000012345").at(108, portfolio).at(109, occurrence).at(111, "100127");
    l.num(176, 188, "330").num(254, 266, "9000").num(267, 279, "125").at(378, motives);
    l.at(386, "120127").num(395, 400, "1");
    return l;
  };
  // Portfolio 3 has no redirect row, so the second detail must stay on account 70.
  run(&pine_abc::import_abc_brasil,
      {detail("06", "5", ""), detail("08", "3", ""), detail("16", "5", "2127")});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "");
  EXPECT_EQ(text(0, "IDENTIFICACAO_EMPRESA"), "00000000000004567890");
  EXPECT_EQ(text(0, "NOSSO_NUMERO_CORRESPONDENTE"), "CORR0001");
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "0000000012345");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3006");
  EXPECT_EQ(text(0, "CARTEIRA_BANCO"), "5");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "70");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "71");  // settled elsewhere for portfolio 5
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "3.3");
  EXPECT_EQ(text(0, "VALOR_ENCARGOS"), "1.25");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "12/01/2027");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(1, "SEQUENCIAL_CONTA_CORRENTE"), "70");
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "");  // the database, not the correspondent's rule
  // The second motive contains a comma itself, so the joined text cannot be split back into
  // motives at its commas.
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"),
            "Título não registrado no sistema, Instrução não aceita, por não ter sido emitida ordem de "
            "protesto ao cartório");
}

// ---- Frame messages and layout indexes ----

struct Member {
  const char* name;
  Importer importer;
  // Passed to set_header before each run, so that names and messages are judged for this bank.
  std::int64_t bank;
  const char* file_name_message;
  const char* cnab240_message;
};

// The expected texts are compared whole, so the bank named, the spacing and the \r between
// sentences all count. A new importer of this family needs a row here to be covered by the test
// below.
const Member kMembers[] = {
    {"trend_bank", &factoring::import_trend_bank, 237,
     "Nome do arquivo fora do padrão para a Factoring TrendBank.\rVerifique os prefixos e extensões "
     "de retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para a Factoring TrendBank."},
    {"kobold", &factoring::import_kobold, 341,
     "Nome do arquivo fora do padrão para o Banco Itaú .\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco ou na Conta.",
     "Layout \"CNAB240\" não disponível para o Kobold."},
    {"creditpartners", &factoring::import_creditpartners, 237,
     "Nome do arquivo fora do padrão para o Banco Bradesco.\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para o Bradesco."},
    {"voiter", &fidc::import_voiter, 653,
     "Nome do arquivo fora do padrão para o Banco Itaú.\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para o Voiter."},
    {"prosper", &fidc::import_prosper, 638,
     "Nome do arquivo fora do padrão para o Banco Prosper.\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para o Prosper."},
    {"indusval", &fidc::import_indusval, 653,
     "Nome do arquivo fora do padrão para o Indusval.\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para o Abc Brasil."},
    {"fidcs_exodus", &fidc::import_fidcs_exodus, 1,
     "Nome do arquivo fora do padrão para o Banco do Brasil.\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para a Factoring FIDCS EXODUS."},
    {"pine", &pine_abc::import_pine, 643,
     "Nome do arquivo fora do padrão para o Banco Pine S/A.\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para o Pine S/A."},
    {"abc_brasil", &pine_abc::import_abc_brasil, 246,
     "Nome do arquivo fora do padrão para o Banco Abc Brasil.\rVerifique os prefixos e extensões de "
     "retorno, cadastrados no Banco.",
     "Layout \"CNAB240\" não disponível para o Abc Brasil."},
};

// For each member: a refused file name warns and aborts, layout 0 warns and returns, layouts 2 and
// 3 return silently, and none of them posts a row.
TEST_F(FamilyImport, EachMemberWarnsOnFileNameAndCnab240AndImportsOnlyCnab400) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    // One Trend Bank line serves all members, because no run here gets as far as posting a detail.
    const std::vector<Line> lines{trend_line("06", "1002", "", 1)};
    // Boxes pile up over the loop; clearing them lets the counts below start from zero for each
    // member.
    ui_.boxes.clear();
    // The demo account checks names: no prefix of this bank accepts the file.
    screen_->set_header(m.bank, 10);
    // The warning comes first and SilentAbort then ends the import, so the box must be there
    // although the call threw.
    EXPECT_THROW(run(m.importer, lines, "xx010124.ret"), SilentAbort);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].kind, BoxKind::warning);
    EXPECT_EQ(ui_.boxes[0].text, m.file_name_message);

    // Leaving out the account lets the file get past the name check and reach the layout choice.
    screen_->set_header(m.bank, 0);
    screen_->layout = 0;
    run(m.importer, lines);
    ASSERT_EQ(ui_.boxes.size(), 2u);
    EXPECT_EQ(ui_.boxes[1].text, m.cnab240_message);
    for (int index : {2, 3}) {
      screen_->layout = index;
      run(m.importer, lines);
    }
    // Still two boxes: indexes 2 and 3 add no message.
    EXPECT_EQ(ui_.boxes.size(), 2u);
    EXPECT_EQ(posted(), 0u);
    // Back to the CNAB 400 index, so the next member does not begin with layout 3 left over from
    // the inner loop.
    screen_->layout = 1;
  }
}

// ---- Motive tables ----

struct MotiveCase {
  const char* table;
  // The arguments are the occurrence and the motive code, in that order; an empty view means the
  // pair has no text.
  std::string_view (*lookup)(std::int64_t, std::string_view);
  std::int64_t occurrence;
  const char* code;
  const char* text;
};

// ErrorTrendBank and ErrorKobold depend on the code alone. These adapters drop the occurrence so
// that all tables fit the one pointer type in MotiveCase.
std::string_view trend(std::int64_t, std::string_view code) { return factoring::ErrorTrendBank(code); }
std::string_view kobold(std::int64_t, std::string_view code) { return factoring::ErrorKobold(code); }

// Checks the tables without any import. Code 12 of Credit Partners reads differently under
// occurrences 39 and 3, and Voiter's 55 has a text under 3 but none under 2, so the occurrence is
// part of the key in those tables. Leading tabs and trailing asterisks are compared too.
TEST(FamilyMotives, TablesGiveTheirTextsAsWritten) {
  const MotiveCase cases[] = {
      {"trend", &trend, 3, "0000", "Instrução Aprovada"},
      {"trend", &trend, 3, "0109", "Códido do registro de detalhe inválido"},
      {"trend", &trend, 3, "9014", ""},
      {"kobold", &kobold, 3, "0000", ""},
      {"kobold", &kobold, 3, "0002", "Código do registro de detalhe inválido"},
      {"kobold", &kobold, 3, "0003", "\tCódigo de ocorrência inválido"},
      {"kobold", &kobold, 3, "0039", " \tPedido de protesto não permitido para o título"},
      {"kobold", &kobold, 3, "9011", "\tRegistro inválido * "},
      {"kobold", &kobold, 3, "9015", "\tNome do Empregado Não Confere *"},
      {"credit partners", &factoring::MotiveCreditPartners, 39, "44", "Prorrogação para Mesma Data ou Anterior"},
      {"credit partners", &factoring::MotiveCreditPartners, 39, "12", "Código da Instrução/Ocorrência Inválido"},
      {"credit partners", &factoring::MotiveCreditPartners, 3, "12", "Código de Ocorrência Inválido"},
      {"credit partners", &factoring::MotiveCreditPartners, 42, "59", "Problemas na Entrega do Boleto"},
      {"credit partners", &factoring::MotiveCreditPartners, 3, "44", ""},
      {"credit partners", &factoring::MotiveCreditPartners, 6, "01", ""},
      {"voiter", &fidc::MotiveVoiter, 3, "71", "Instrução inválida"},
      {"voiter", &fidc::MotiveVoiter, 3, "68", ""},
      {"voiter", &fidc::MotiveVoiter, 2, "55", ""},
      {"prosper", &fidc::MotiveProsper, 3, "99", "-"},
      {"prosper", &fidc::MotiveProsper, 2, "99", ""},
      {"indusval", &fidc::MotiveIndusval, 2, "51", "Ocorrencia Aceita"},
      {"indusval", &fidc::MotiveIndusval, 9, "83", "Cep sem local cobrador"},
      {"indusval", &fidc::MotiveIndusval, 9, "84", ""},
      {"pine", &pine_abc::MotivePine, 3, "24", "CONFIRM. RECEBE INSTR NÃO PROTESTAR"},
      {"pine", &pine_abc::MotivePine, 6, "32", ""},
      {"pine", &pine_abc::MotivePine, 6, "99", "OUTROS"},
  };
  // The failure message gives table, occurrence and code, as the line number is the same for all
  // cases.
  for (const auto& c : cases)
    EXPECT_EQ(c.lookup(c.occurrence, c.code), c.text) << c.table << " " << c.occurrence << "/" << c.code;
}

}  // namespace
}  // namespace cobranca::testing

namespace cobranca::testing {
namespace {

// A database with the schema and no data: no bank, account, title or occurrence.
class EmptyDatabaseImport : public ReturnFixture {
 protected:
  // Replaces the base set-up instead of calling it, since that would bring in data. It must
  // therefore fill by itself the members that the helpers use: directory, database, path, session
  // and screen.
  void SetUp() override {
    dir_ = temp_dir("retorno-empty");
    Settings settings;
    settings.role_password = "test-role-password";
    // The database and the session get the same settings, so both work with the same role
    // password.
    database_ = std::make_unique<TestDatabase>(dir_, /*demo=*/false, settings);
    db_path_ = database_->connection();
    session_ = std::make_unique<Session>(settings);
    session_->log_folder = (dir_ / "log").string();
    session_->connect(ConnectionBlock{db_path_, "", "", "1"});
    // Comes last because the screen takes the session's database, which needs the connection made
    // above.
    screen_ = std::make_unique<host::ReturnScreen>(session_->db(), ui_);
  }
};

// Shows that importing does not depend on stored data: with no banks, accounts or titles, each
// detail line is still posted, without a cancel or a message box.
TEST_F(EmptyDatabaseImport, EveryExportPostsItsExampleAndThePineSample) {
  const std::string examples = std::string(COBRANCA_SOURCE_DIR) + "/examples/retorno/";
  const struct {
    Importer importer;
    std::string file;
    std::int64_t bank;
  } cases[] = {
      {&factoring::import_trend_bank, examples + "TRENDBANK.RET", 237},
      {&factoring::import_kobold, examples + "KOBOLD.RET", 341},
      {&factoring::import_creditpartners, examples + "CREDITPARTNERS.RET", 237},
      {&fidc::import_voiter, examples + "VOITER.RET", 653},
      {&fidc::import_prosper, examples + "PROSPER.RET", 638},
      {&fidc::import_indusval, examples + "INDUSVAL.RET", 653},
      {&fidc::import_fidcs_exodus, examples + "EXODUS.RET", 1},
      {&pine_abc::import_pine, examples + "PINE.RET", 643},
      {&pine_abc::import_abc_brasil, examples + "ABCBRASIL.RET", 246},
      {&pine_abc::import_pine,
       std::string(COBRANCA_SOURCE_DIR) + "/tests/data/samples/retorno/pine400/peer-b.ret", 643},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(c.file, std::ios::binary);
    std::size_t details = 0;
    // Only the first character matters, so a carriage return left at the end by binary reading
    // does no harm.
    for (std::string l; std::getline(in, l);) details += !l.empty() && l[0] == '1';
    // Rows from earlier cases stay in the table, so this count is both the base for the difference
    // and the index of this case's first row.
    const std::size_t before = posted();
    screen_->set_header(c.bank, 0);
    screen_->input_file = c.file;
    c.importer(*screen_, *session_);
    // Stops the whole loop on a mismatch, as the reads below rely on a row at index before.
    ASSERT_EQ(posted() - before, details);
    EXPECT_TRUE(screen_->cancelled.empty());
    // The boxes are not cleared between cases, so this covers all imports so far.
    EXPECT_TRUE(ui_.boxes.empty());
    // The importers may leave the account null or write 0; both mean that none was found.
    EXPECT_TRUE(is_null(cell(before, "SEQUENCIAL_CONTA_ORIGINAL")) ||
                text(before, "SEQUENCIAL_CONTA_ORIGINAL") == "0");
    // Trend Bank keeps the key of its line; the others find no title.
    EXPECT_EQ(text(before, "OBS_IMPORTACAO"), "Chave Tít(" + text(before, "SEQUENCIAL_TITULO_RECEBER") +
                                                  ") Chave Conta Corrente(0) não encontrados!");
  }
}

}  // namespace
}  // namespace cobranca::testing
