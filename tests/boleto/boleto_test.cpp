// Boletos: the banks' manual examples, each bank's campo livre and nosso-número DV, the factor
// across its restarts, line <-> barcode, refusals, the PIX check.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <utility>

#include "boleto/boleto.h"
#include "boleto/request.h"

namespace cobranca::boleto {
namespace {

using Cells = std::initializer_list<std::pair<std::string_view, std::string_view>>;

Title title(Cells cells) {
  Title t;
  for (const auto& [name, value] : cells) EXPECT_TRUE(set_column(t, name, std::string(value))) << name;
  return t;
}

DateTime day(int y, int m, int d) { return DateTime{y, m, d}; }

// ---- The manuals' worked examples ------------------------------------------------------------

struct ManualCase {
  std::string_view bank;
  Cells cells;
  std::string_view barcode, line, campo_livre, nosso_numero;
};

// The due dates are the ones whose factor the manual gives (CAIXA 3242, Santander 2046, BB 3737:
// first cycle).
const ManualCase kManual[] = {
    {"104",
     {{"CODIGO_BENEFICIARIO", "005507"}, {"NOSSO_NUMERO", "14222333777777777"}, {"DATA_VENCIMENTO", "2006-08-23"},
      {"VALOR", "321.12"}},
     "10494324200000321120055077222133347777777771", "10490.05505 77222.133348 77777.777713 4 32420000032112",
     "0055077222133347777777771", "14222333777777777-2"},
    {"341",
     {{"CARTEIRA", "110"}, {"NOSSO_NUMERO", "12345678"}, {"AGENCIA", "0057"}, {"CONTA", "12345"},
      {"DATA_VENCIMENTO", "2002-05-01"}, {"VALOR", "123.45"}},
     "34196166700000123451101234567880057123457000", "34191.10121 34567.880058 71234.570001 6 16670000012345",
     "1101234567880057123457000", "110/12345678-8"},
    {"033",
     {{"CODIGO_BENEFICIARIO", "0282033"}, {"NOSSO_NUMERO", "566612457800"}, {"IOF", "0"}, {"CARTEIRA", "101"},
      {"DATA_VENCIMENTO", "2003-05-15"}, {"VALOR", "273.71"}},
     "03398204600000273719028203356661245780020101", "03399.02827 03356.661243 57800.201014 8 20460000027371",
     "9028203356661245780020101", "566612457800-2"},
    {"001",
     {{"CONVENIO", "0500"}, {"NOSSO_NUMERO", "05009401448"}, {"AGENCIA", "1606"}, {"CONTA", "06809350"},
      {"CARTEIRA", "31"}, {"DATA_VENCIMENTO", "2007-12-31"}, {"VALOR", "1.00"}},
     "00193373700000001000500940144816060680935031", "00190.50095 40144.816069 06809.350314 3 37370000000100",
     "0500940144816060680935031", "05009401448-1"},
};

TEST(BoletoManualExamples, TitleToBarcodeLineAndBack) {
  for (const auto& c : kManual) {
    SCOPED_TRACE(std::string(c.bank));
    const Boleto b = compute(c.bank, title(c.cells));
    EXPECT_EQ(b.codigo_barras, c.barcode);
    EXPECT_EQ(b.linha_digitavel, c.line);
    EXPECT_EQ(b.campo_livre, c.campo_livre);
    EXPECT_EQ(b.nosso_numero_formatado, c.nosso_numero);
    // The line read back gives the barcode, whose due date is the title's.
    const ParsedLine p = parse_line(c.line, day(2008, 1, 1));
    EXPECT_EQ(p.codigo_barras, c.barcode);
    EXPECT_EQ(p.campo_livre, c.campo_livre);
    EXPECT_EQ(p.valor_centavos, b.valor_centavos);
    ASSERT_TRUE(p.vencimento);
    EXPECT_EQ(*p.vencimento, *b.vencimento);
  }
  // The printed amount and due date are the barcode's.
  const Boleto caixa = compute("104", title(kManual[0].cells));
  EXPECT_EQ(caixa.valor_formatado, "321,12");
  EXPECT_EQ(caixa.vencimento_formatado, "23/08/2006");
  EXPECT_EQ(caixa.banco_codigo_dv, "104-0");
  EXPECT_EQ(caixa.carteira, "RG");
  EXPECT_EQ(caixa.agencia_codigo_beneficiario, "005507-7");
  // CAIXA's worked field 1: 104900550 weighs 25, DV 5.
  EXPECT_EQ(mod10("104900550"), 5);
  // The general DV sums the manuals state: CAIXA 788 -> 4, Itaú 742 -> 6, Santander 696 -> 8, BB 712 -> 3.
  EXPECT_EQ(general_dv(kManual[0].barcode), 4);
  EXPECT_EQ(general_dv(kManual[1].barcode), 6);
  EXPECT_EQ(general_dv(kManual[2].barcode), 8);
  EXPECT_EQ(general_dv(kManual[3].barcode), 3);
}

// ---- Every bank: campo livre, printed numbers, line <-> barcode ------------------------------

struct BankCase {
  const char* id;
  std::string_view bank;
  Cells cells;
  std::string_view barcode, nosso_numero, agencia_codigo;
};

// Banrisul, Banestes, Sicredi and HSBC CNR agree with peers' published test cases; the others are
// worked by hand from each bank's rule.
const BankCase kBanks[] = {
    {"bradesco-P", "237",
     {{"AGENCIA", "1234"}, {"AGENCIA_DV", "3"}, {"CARTEIRA", "09"}, {"NOSSO_NUMERO", "2"}, {"CONTA", "12345"},
      {"CONTA_DV", "0"}, {"DATA_VENCIMENTO", "2025-02-22"}, {"VALOR", "100"}},
     "23796100000000100001234090000000000200123450", "09/00000000002-P", "1234-3 / 0012345-0"},
    // BIC's titles are Bradesco's: its barcode and header carry 237.
    {"bic", "320",
     {{"AGENCIA", "1234"}, {"CARTEIRA", "09"}, {"NOSSO_NUMERO", "2"}, {"CONTA", "12345"},
      {"DATA_VENCIMENTO", "2025-02-22"}, {"VALOR", "100"}},
     "23796100000000100001234090000000000200123450", "09/00000000002-P", "1234 / 0012345"},
    {"bb-convenio-6", "001",
     {{"CONVENIO", "123456"}, {"NOSSO_NUMERO", "12345600001"}, {"AGENCIA", "1606"}, {"CONTA", "6809350"},
      {"CARTEIRA", "18"}, {"DATA_VENCIMENTO", "2025-12-31"}, {"VALOR", "1234.56"}},
     "00197131200001234561234560000116060680935018", "12345600001-7", "1606 / 06809350"},
    {"bb-free-17", "001",
     {{"CONVENIO", "123456"}, {"NOSSO_NUMERO", "12345678901234567"}, {"CARTEIRA", "18"},
      {"DATA_VENCIMENTO", "2025-12-31"}, {"VALOR", "1234.56"}},
     "00193131200001234561234561234567890123456721", "12345678901234567", ""},
    {"bb-convenio-7", "001",
     {{"CONVENIO", "1234567"}, {"NOSSO_NUMERO", "12345670000000001"}, {"CARTEIRA", "17"},
      {"DATA_VENCIMENTO", "2025-12-31"}, {"VALOR", "1234.56"}},
     "00196131200001234560000001234567000000000117", "12345670000000001", ""},
    {"itau-15-positions", "341",
     {{"AGENCIA", "0057"}, {"CONTA", "12345"}, {"CONTA_DV", "7"}, {"CARTEIRA", "198"}, {"NOSSO_NUMERO", "12345678"},
      {"SEU_NUMERO", "1234567"}, {"CODIGO_CLIENTE", "12345"}, {"DATA_VENCIMENTO", "2025-02-22"}, {"VALOR", "50"}},
     "34198100000000050001981234567812345671234580", "198/12345678-3", "0057/12345-7"},
    {"sofisa", "637",
     {{"CODIGO_BENEFICIARIO", "1234567"}, {"NOSSO_NUMERO", "1234"}, {"CARTEIRA", "101"},
      {"DATA_VENCIMENTO", "2026-01-01"}, {"VALOR", "1"}},
     "03392131300000001009123456700000000123430101", "000000001234-3", "1234567"},
    {"caixa-7-digit-code", "104",
     {{"CODIGO_BENEFICIARIO", "1100000"}, {"NOSSO_NUMERO", "14000000000000001"}, {"AGENCIA", "1234"},
      {"DATA_VENCIMENTO", "2026-12-21"}, {"VALOR", "9999999.99"}},
     "10496166709999999991100000000100040000000016", "14000000000000001-4", "1234/1100000-7"},
    {"sicredi", "748",
     {{"CARTEIRA", "3"}, {"AGENCIA", "1234"}, {"POSTO", "18"}, {"CODIGO_BENEFICIARIO", "12345"},
      {"NOSSO_NUMERO", "12213871"}, {"DATA_VENCIMENTO", "2012-01-24"}, {"VALOR", "2952.95"}},
     "74891522200002952953112213871512341812345100", "12/213871-5", "1234.18.12345"},
    // Without an amount the 21st digit of the campo livre is 0.
    {"sicredi-no-amount", "748",
     {{"CARTEIRA", "1"}, {"AGENCIA", "1234"}, {"POSTO", "18"}, {"CODIGO_BENEFICIARIO", "12345"},
      {"NOSSO_NUMERO", "12213871"}, {"VALOR", "0"}},
     "74891000000000000001112213871512341812345000", "12/213871-5", "1234.18.12345"},
    {"sicoob", "756",
     {{"AGENCIA", "4327"}, {"CODIGO_BENEFICIARIO", "123456"}, {"CODIGO_BENEFICIARIO_DV", "7"},
      {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-01-15"}, {"VALOR", "250.75"}},
     "75691132700000250751432701123456700000011001", "0000001-1", "4327 / 1234567"},
    // The code's DV given as its last digit reads the same.
    {"sicoob-code-with-dv", "756",
     {{"AGENCIA", "4327"}, {"CODIGO_BENEFICIARIO", "1234567"}, {"CARTEIRA", "1"}, {"MODALIDADE", "01"},
      {"PARCELA", "001"}, {"NOSSO_NUMERO", "0000001"}, {"DATA_VENCIMENTO", "2026-01-15"}, {"VALOR", "250.75"}},
     "75691132700000250751432701123456700000011001", "0000001-1", "4327 / 1234567"},
    {"safra", "422",
     {{"AGENCIA", "0123"}, {"AGENCIA_DV", "4"}, {"CONTA", "12345"}, {"CONTA_DV", "6"}, {"NOSSO_NUMERO", "12345678"},
      {"DATA_VENCIMENTO", "2026-03-10"}, {"VALOR", "1500"}},
     "42291138100001500007012340001234561234567892", "12345678-9", "0123-4 / 00012345-6"},
    {"banrisul", "041",
     {{"AGENCIA", "1102"}, {"CODIGO_BENEFICIARIO", "9000150"}, {"NOSSO_NUMERO", "22832563"},
      {"DATA_VENCIMENTO", "2015-06-26"}, {"VALOR", "1278.90"}},
     "04191647100001278902111029000150228325634059", "22832563-51", "1102 / 9000150"},
    {"nordeste", "004",
     {{"AGENCIA", "16"}, {"CONTA", "1234"}, {"CONTA_DV", "5"}, {"NOSSO_NUMERO", "123"}, {"CARTEIRA", "21"},
      {"DATA_VENCIMENTO", "2026-05-05"}, {"VALOR", "99.99"}},
     "00491143700000099990016000123450000123621000", "0000123-6", "0016 / 0001234-5"},
    {"banestes", "021",
     {{"NOSSO_NUMERO", "00000032"}, {"CONTA", "2720129"}, {"CONTA_DV", "2"}, {"VARIACAO_CARTEIRA", "4"},
      {"DATA_VENCIMENTO", "2016-12-26"}, {"VALOR", "80"}},
     "02191702000000080000000003200027201292402179", "00000032-98", "0002720129-2"},
    {"citibank", "745",
     {{"CARTEIRA", "198"}, {"CONVENIO", "0123456789"}, {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-07-01"},
      {"VALOR", "43.21"}},
     "74591149400000043213198123456789000000000019", "00000000001-9", "0123456789"},
    {"hsbc-cnr", "399",
     {{"CARTEIRA", "CNR"}, {"CODIGO_BENEFICIARIO", "1122334"}, {"NOSSO_NUMERO", "12345678"},
      {"DATA_VENCIMENTO", "2009-04-08"}, {"VALOR", "2952.95"}},
     "39998420100002952951122334000001234567809892", "0000012345678948", "1122334"},
    // Without a due date: Julian field 0000, identifier 5, the date left out of the second DV.
    {"hsbc-cnr-no-due-date", "399",
     {{"CARTEIRA", "CNR"}, {"CODIGO_BENEFICIARIO", "1122334"}, {"NOSSO_NUMERO", "12345678"}, {"VALOR", "2952.95"}},
     "39999000000002952951122334000001234567800002", "0000012345678957", "1122334"},
    {"hsbc-csb", "399",
     {{"CARTEIRA", "CSB"}, {"AGENCIA", "1234"}, {"CONTA", "123456"}, {"CONTA_DV", "7"},
      {"NOSSO_NUMERO", "12345678901"}, {"DATA_VENCIMENTO", "2026-01-02"}, {"VALOR", "10"}},
     "39995131400000010001234567890112341234567001", "12345678901", "1234 / 123456-7"},
    {"votorantim", "655",
     {{"CONVENIO", "123456789"}, {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-08-08"}, {"VALOR", "1.00"}},
     "65598153200000001000123456789500000000000100", "0000000001-9", "0123456789"},
};

// The correspondent style is one rule under six bank codes.
struct CorrespondentCase {
  std::string_view bank, barcode;
};
const CorrespondentCase kCorrespondents[] = {
    {"707", "70793134500000777770001121123456700000000011"}, {"643", "64393134500000777770001121123456700000000011"},
    {"246", "24692134500000777770001121123456700000000011"}, {"224", "22491134500000777770001121123456700000000011"},
    {"604", "60492134500000777770001121123456700000000011"}, {"077", "07791134500000777770001121123456700000000011"},
};

void check_round_trip(const Boleto& b) {
  ASSERT_EQ(b.codigo_barras.size(), 44u);
  EXPECT_EQ(b.campo_livre, b.codigo_barras.substr(19));
  EXPECT_EQ(line_to_barcode(b.linha_digitavel_digitos), b.codigo_barras);
  const ParsedLine p = parse_line(b.linha_digitavel, b.vencimento.value_or(day(2026, 1, 1)));
  EXPECT_EQ(p.codigo_barras, b.codigo_barras);
  EXPECT_EQ(p.linha_digitavel, b.linha_digitavel);
  EXPECT_EQ(p.fator_vencimento, b.fator_vencimento);
  EXPECT_EQ(p.vencimento, b.vencimento);
  EXPECT_EQ(p.valor_centavos, b.valor_centavos);
  EXPECT_EQ(parse_line(b.codigo_barras, day(2026, 1, 1)).linha_digitavel, b.linha_digitavel);
}

TEST(BoletoBanks, CampoLivrePrintedNumbersAndRoundTrip) {
  for (const auto& c : kBanks) {
    SCOPED_TRACE(c.id);
    const Boleto b = compute(c.bank, title(c.cells));
    EXPECT_EQ(b.codigo_barras, c.barcode);
    EXPECT_EQ(b.nosso_numero_formatado, c.nosso_numero);
    EXPECT_EQ(b.agencia_codigo_beneficiario, c.agencia_codigo);
    EXPECT_EQ(b.banco, c.bank);
    EXPECT_EQ(b.banco_codigo, c.barcode.substr(0, 3));
    // The header's code-DV is the barcode's bank, as the line starts with it.
    EXPECT_EQ(b.banco_codigo_dv.substr(0, 3), c.barcode.substr(0, 3));
    check_round_trip(b);
  }
  for (const auto& c : kCorrespondents) {
    SCOPED_TRACE(std::string(c.bank));
    const Boleto b = compute(c.bank, title({{"AGENCIA", "1"}, {"CARTEIRA", "121"}, {"OPERACAO", "1234567"},
                                            {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-02-02"},
                                            {"VALOR", "777.77"}}));
    EXPECT_EQ(b.codigo_barras, c.barcode);
    EXPECT_EQ(b.nosso_numero_formatado, "0000000001-1");
    check_round_trip(b);
  }
  // Every bank with a rule is in one of the tables above.
  std::vector<std::string> covered;
  for (const auto& c : kBanks) covered.emplace_back(c.bank);
  for (const auto& c : kManual) covered.emplace_back(c.bank);
  for (const auto& c : kCorrespondents) covered.emplace_back(c.bank);
  for (const auto& bank : supported_banks())
    EXPECT_NE(std::find(covered.begin(), covered.end(), bank), covered.end()) << bank;
}

TEST(BoletoBanks, BankCodeDvTable) {
  // The rule's result, and the printed exceptions: CAIXA prints 104-0 where the rule gives X.
  const std::pair<std::string_view, std::string_view> kTable[] = {
      {"001", "001-9"}, {"004", "004-3"}, {"021", "021-3"}, {"033", "033-7"}, {"041", "041-8"}, {"077", "077-9"},
      {"104", "104-0"}, {"208", "208-9"}, {"224", "224-0"}, {"237", "237-2"}, {"246", "246-1"}, {"320", "320-4"},
      {"341", "341-7"}, {"399", "399-9"}, {"422", "422-7"}, {"604", "604-1"}, {"611", "611-4"}, {"633", "633-5"},
      {"637", "637-8"}, {"643", "643-2"}, {"655", "655-6"}, {"707", "707-2"}, {"745", "745-5"}, {"748", "748-X"},
      {"756", "756-0"}, {"085", "085-0"}};
  for (const auto& [bank, printed] : kTable) EXPECT_EQ(bank_code_dv(bank), printed) << bank;
  EXPECT_EQ(bank_code_rule_dv("104"), 'X');
  // BIC and Sofisa print the bank of their barcode.
  EXPECT_EQ(compute("320", title(kBanks[1].cells)).banco_codigo_dv, "237-2");
  EXPECT_EQ(compute("637", title(kBanks[6].cells)).banco_codigo_dv, "033-7");
}

// ---- Nosso-número check digits: each bank's remainders that map specially --------------------

struct DvCase {
  const char* why;
  std::string_view bank;
  Cells cells;
  std::string_view dv;
};

const DvCase kDvCases[] = {
    {"237 r=1 prints P", "237", {{"CARTEIRA", "09"}, {"NOSSO_NUMERO", "2"}}, "P"},
    {"237 r=0 prints 0", "237", {{"CARTEIRA", "09"}, {"NOSSO_NUMERO", "10"}}, "0"},
    {"237 11-r", "237", {{"CARTEIRA", "09"}, {"NOSSO_NUMERO", "19"}}, "4"},
    {"001 r=10 prints X", "001", {{"CONVENIO", "123456"}, {"NOSSO_NUMERO", "12345600005"}}, "X"},
    {"001 r", "001", {{"CONVENIO", "123456"}, {"NOSSO_NUMERO", "12345600010"}}, "6"},
    {"341 Ag+CC+carteira+NN", "341", {{"CARTEIRA", "109"}, {"NOSSO_NUMERO", "12345678"}}, "0"},
    {"341 escritural 112: carteira+NN", "341", {{"CARTEIRA", "112"}, {"NOSSO_NUMERO", "12345678"}}, "5"},
    {"341 direct 126: carteira+NN", "341", {{"CARTEIRA", "126"}, {"NOSSO_NUMERO", "12345678"}}, "5"},
    {"341 104 is in the default list", "341", {{"CARTEIRA", "104"}, {"NOSSO_NUMERO", "12345678"}}, "2"},
    {"033 r=0 -> 0", "033", {{"NOSSO_NUMERO", "14"}}, "0"},
    {"033 r=1 -> 0", "033", {{"NOSSO_NUMERO", "6"}}, "0"},
    {"033 r=10 -> 1", "033", {{"NOSSO_NUMERO", "5"}}, "1"},
    {"104 11-r=11 -> 0", "104", {{"NOSSO_NUMERO", "14000000000000003"}}, "0"},
    {"104 11-r", "104", {{"NOSSO_NUMERO", "24000000000000009"}}, "8"},
    {"756 r=10 -> 1", "756", {{"NOSSO_NUMERO", "1"}}, "1"},
    {"756 r=0 -> 0", "756", {{"NOSSO_NUMERO", "5"}}, "0"},
    {"756 r=1 -> 0", "756", {{"NOSSO_NUMERO", "9"}}, "0"},
    {"422 r=0 -> 1", "422", {{"NOSSO_NUMERO", "14"}}, "1"},
    {"422 r=1 -> 0", "422", {{"NOSSO_NUMERO", "6"}}, "0"},
    {"422 r=10 -> 1", "422", {{"NOSSO_NUMERO", "5"}}, "1"},
    {"041 duplo dígito", "041", {{"NOSSO_NUMERO", "00009274"}}, "22"},
    {"041 duplo dígito", "041", {{"NOSSO_NUMERO", "00009194"}}, "38"},
    {"041 r=1 raises D1", "041", {{"NOSSO_NUMERO", "16"}}, "78"},
    {"004 r=10 -> 1", "004", {{"NOSSO_NUMERO", "5"}}, "1"},
    {"004 r=1 -> 0", "004", {{"NOSSO_NUMERO", "6"}}, "0"},
    {"021 two DVs", "021", {{"NOSSO_NUMERO", "69240101"}}, "68"},
    {"021 D1 from r<=1", "021", {{"NOSSO_NUMERO", "00000281"}}, "00"},
    {"021 D2 0", "021", {{"NOSSO_NUMERO", "00000337"}}, "90"},
    {"655 r=0 -> 1", "655", {{"NOSSO_NUMERO", "14"}}, "1"},
    {"655 r=1 -> 0", "655", {{"NOSSO_NUMERO", "6"}}, "0"},
    {"748 over Ag+posto+code+NN", "748", {{"NOSSO_NUMERO", "12213871"}}, "5"},
};

// A complete title of each bank, the case's cells laid over it.
Title base_title(std::string_view bank) {
  if (bank == "237") return title({{"AGENCIA", "1234"}, {"CONTA", "12345"}, {"CARTEIRA", "09"}, {"VALOR", "1"}});
  if (bank == "001")
    return title({{"CONVENIO", "0500"}, {"AGENCIA", "1606"}, {"CONTA", "6809350"}, {"CARTEIRA", "18"}, {"VALOR", "1"}});
  if (bank == "341") return title({{"AGENCIA", "0057"}, {"CONTA", "12345"}, {"CARTEIRA", "109"}, {"VALOR", "1"}});
  if (bank == "033")
    return title({{"CODIGO_BENEFICIARIO", "1"}, {"CARTEIRA", "101"}, {"DATA_VENCIMENTO", "2026-01-01"}, {"VALOR", "1"}});
  if (bank == "104") return title({{"CODIGO_BENEFICIARIO", "005507"}, {"VALOR", "1"}});
  if (bank == "756") return title({{"AGENCIA", "4327"}, {"CODIGO_BENEFICIARIO", "1234567"}, {"VALOR", "1"}});
  if (bank == "422")
    return title({{"AGENCIA", "1"}, {"AGENCIA_DV", "1"}, {"CONTA", "1"}, {"CONTA_DV", "1"}, {"VALOR", "1"}});
  if (bank == "041") return title({{"AGENCIA", "1102"}, {"CODIGO_BENEFICIARIO", "9000150"}, {"VALOR", "1"}});
  if (bank == "004")
    return title({{"AGENCIA", "16"}, {"CONTA", "1234"}, {"CONTA_DV", "5"}, {"CARTEIRA", "21"}, {"VALOR", "1"}});
  if (bank == "021") return title({{"CONTA", "1"}, {"CONTA_DV", "1"}, {"VARIACAO_CARTEIRA", "4"}, {"VALOR", "1"}});
  if (bank == "655") return title({{"CONVENIO", "1"}, {"VALOR", "1"}});
  if (bank == "748")
    return title({{"CARTEIRA", "1"}, {"AGENCIA", "1234"}, {"POSTO", "18"}, {"CODIGO_BENEFICIARIO", "12345"},
                  {"VALOR", "1"}});
  ADD_FAILURE() << "no base title for " << bank;
  return {};
}

TEST(BoletoNossoNumero, CheckDigitsPerBank) {
  for (const auto& c : kDvCases) {
    SCOPED_TRACE(c.why);
    Title t = base_title(c.bank);
    for (const auto& [name, value] : c.cells) set_column(t, name, std::string(value));
    const Boleto b = compute(c.bank, t);
    EXPECT_EQ(b.nosso_numero_dv, c.dv);
    check_round_trip(b);
  }
}

TEST(BoletoNossoNumero, ItauExceptionCarteirasAreASetting) {
  const Title t = title({{"AGENCIA", "0057"}, {"CONTA", "12345"}, {"CARTEIRA", "110"}, {"NOSSO_NUMERO", "12345678"},
                         {"VALOR", "1"}});
  EXPECT_EQ(compute("341", t).nosso_numero_dv, "8");
  Options o;
  o.itau_dac_carteiras = {"110"};
  const Boleto b = compute("341", t, o);
  EXPECT_EQ(b.nosso_numero_dv, "9");  // mod10(110 + 12345678)
  EXPECT_EQ(b.campo_livre.substr(11, 1), "9");
  // Carteira 112 leaves the default list: back to the full DAC.
  Title t112 = t;
  set_column(t112, "CARTEIRA", "112");
  EXPECT_EQ(compute("341", t112).nosso_numero_dv, "5");
  EXPECT_EQ(compute("341", t112, o).nosso_numero_dv, "4");
}

// ---- The factor across its restarts ----------------------------------------------------------

TEST(BoletoFactor, AnchorsAcrossTheRestarts) {
  struct Anchor {
    DateTime date;
    int factor;
  };
  const Anchor kAnchors[] = {
      {day(2000, 7, 3), 1000},   {day(2000, 7, 4), 1001},   {day(2002, 5, 1), 1667},   {day(2008, 5, 2), 3860},
      {day(2010, 11, 17), 4789}, {day(2016, 12, 25), 7019}, {day(2025, 2, 21), 9999},  {day(2025, 2, 22), 1000},
      {day(2025, 2, 23), 1001},  {day(2025, 12, 1), 1282},  {day(2025, 12, 31), 1312}, {day(2026, 12, 21), 1667},
      {day(2027, 11, 18), 1999}, {day(2027, 11, 19), 2000}, {day(2029, 5, 20), 2548},  {day(2035, 7, 9), 4789},
      {day(2039, 4, 27), 6177},  {day(2049, 10, 13), 9999}, {day(2049, 10, 14), 1000}, {day(2049, 10, 15), 1001},
      {day(2074, 6, 4), 9999},   {day(2074, 6, 5), 1000},
  };
  for (const auto& a : kAnchors) {
    SCOPED_TRACE(a.date.iso_date());
    EXPECT_EQ(due_factor(a.date), a.factor);
    // Read back near its own date, and from references up to the window's ends.
    EXPECT_EQ(factor_date(a.factor, a.date), a.date);
    EXPECT_EQ(factor_date(a.factor, a.date.add_days(4400)), a.date);
    EXPECT_EQ(factor_date(a.factor, a.date.add_days(-4400)), a.date);
  }
  // The same factor names 2010-11-17 or 2035-07-09 by the reference date.
  EXPECT_EQ(factor_date(4789, day(2012, 1, 1)), day(2010, 11, 17));
  EXPECT_EQ(factor_date(4789, day(2026, 1, 1)), day(2035, 7, 9));
  // Only the first cycle exists before 2000: a reference in 1990 is too far from any.
  EXPECT_EQ(factor_date(9999, day(1990, 1, 1)), std::nullopt);
  EXPECT_EQ(factor_date(1000, day(1995, 1, 1)), day(2000, 7, 3));
  EXPECT_EQ(factor_date(0, day(2026, 1, 1)), std::nullopt);
  EXPECT_THROW(due_factor(day(2000, 7, 2)), BoletoError);
}

// ---- Reading lines and barcodes ------------------------------------------------------------------

TEST(BoletoParse, EveryCheckDigitNamesItsField) {
  const std::string line = "00190.50095 40144.816069 06809.350314 3 37370000000100";
  struct Fault {
    std::size_t at;  // a character of the printed line changed
    const char* field;
  };
  const Fault kFaults[] = {{4, "field 1"},  {10, "field 1"},     {12, "field 2"},     {23, "field 2"},    {29, "field 3"},
                           {36, "field 3"}, {38, "general DV"}, {45, "general DV"}, {53, "general DV"}};
  for (const auto& f : kFaults) {
    SCOPED_TRACE(f.at);
    std::string bad = line;
    bad[f.at] = bad[f.at] == '9' ? '8' : static_cast<char>(bad[f.at] + 1);
    try {
      parse_line(bad, day(2008, 1, 1));
      ADD_FAILURE() << "accepted " << bad;
    } catch (const LineError& e) {
      EXPECT_EQ(e.field(), f.field) << e.what();
    }
  }
  // The barcode's general DV; a 0 there is never valid.
  std::string barcode = "00193373700000001000500940144816060680935031";
  barcode[4] = '0';
  EXPECT_THROW(parse_line(barcode, day(2008, 1, 1)), LineError);
  // Any run of blanks and dots between digits.
  EXPECT_EQ(parse_line("00190.50095  40144.816069\t06809.350314  3  37370000000100", day(2008, 1, 1)).codigo_barras,
            "00193373700000001000500940144816060680935031");
}

TEST(BoletoParse, RefusedShapes) {
  const std::string arrecadacao = "8" + std::string(43, '1');
  const std::pair<std::string_view, const char*> kRefused[] = {
      {"0019050095", "length"},
      {"00190.50095 40144.816069 06809.350314 3 3737000000010", "length"},
      {"00190.50095 40144.816069 06809.350314 3 3737000000010A", "length"},
      // arrecadação (utilities and taxes) starts with 8
      {arrecadacao, "bank"},
  };
  for (const auto& [text, field] : kRefused) {
    SCOPED_TRACE(std::string(text));
    try {
      parse_line(text, day(2026, 1, 1));
      ADD_FAILURE() << "accepted";
    } catch (const LineError& e) {
      EXPECT_EQ(e.field(), field) << e.what();
    }
  }
}

TEST(BoletoParse, FactorZeroMeansNoDueDateAndA14DigitAmount) {
  // A barcode whose factor field is 0000: no due date.
  const Boleto b = compute("399", title(kBanks[18].cells));
  ASSERT_EQ(b.fator_vencimento, "0000");
  const ParsedLine p = parse_line(b.linha_digitavel, day(2026, 1, 1));
  EXPECT_EQ(p.vencimento, std::nullopt);
  EXPECT_EQ(p.valor_centavos, 295295);
  // BB's large amounts run into the factor field: 14 digits, no due date.
  std::string large = "0019" "0" "01234567890123" "0500940144816060680935031";
  large[4] = static_cast<char>('0' + general_dv(large));
  const ParsedLine q = parse_line(large, day(2026, 1, 1));
  EXPECT_EQ(q.vencimento, std::nullopt);
  EXPECT_EQ(q.valor_centavos, 1234567890123);
}

TEST(BoletoParse, RandomBarcodesSurviveTheLine) {
  std::mt19937 gen(20250222);
  std::uniform_int_distribution<int> d(0, 9);
  for (int i = 0; i < 2000; ++i) {
    std::string b(44, '0');
    for (auto& c : b) c = static_cast<char>('0' + d(gen));
    b[0] = static_cast<char>('0' + d(gen) % 8);  // not arrecadação
    const int dv = general_dv(b);
    ASSERT_GE(dv, 1);
    ASSERT_LE(dv, 9);
    b[4] = static_cast<char>('0' + dv);
    const std::string line = barcode_to_line(b);
    ASSERT_EQ(line.size(), 47u);
    ASSERT_EQ(line_to_barcode(line), b);
    ASSERT_EQ(parse_line(format_line(line), day(2026, 1, 1)).codigo_barras, b);
  }
}

// ---- Refused titles -------------------------------------------------------------------------------

struct Refusal {
  const char* why;
  std::string_view bank;
  Cells cells;
  std::string_view column, message;
};

const Refusal kRefusals[] = {
    {"letters in the agency", "237", {{"AGENCIA", "12A4"}}, "AGENCIA", "'12A4' is not a digit text"},
    {"NN too long for its field", "237", {{"NOSSO_NUMERO", "123456789012"}}, "NOSSO_NUMERO",
     "'123456789012' has 12 digits, more than the 11 of its field"},
    {"zeros count too: longer is refused, never cut", "341", {{"NOSSO_NUMERO", "012345678"}}, "NOSSO_NUMERO",
     "'012345678' has 9 digits, more than the 8 of its field"},
    {"missing column", "237", {{"CONTA", ""}}, "CONTA", "missing (this bank's boleto needs it)"},
    {"amount over the limit", "237", {{"VALOR", "100000000.00"}}, "VALOR",
     "100000000.00 is over the limit of bank 237, R$ 99.999.999,99"},
    {"CAIXA's lower limit", "104", {{"VALOR", "10000000"}}, "VALOR",
     "10000000 is over the limit of bank 104, R$ 9.999.999,99"},
    {"three decimals", "237", {{"VALOR", "1.005"}}, "VALOR",
     "'1.005' is not an amount (digits, '.' and at most 2 decimals)"},
    {"negative amount", "237", {{"VALOR", "-1"}}, "VALOR", "'-1' is not an amount (digits, '.' and at most 2 decimals)"},
    {"decimal comma", "237", {{"VALOR", "1,50"}}, "VALOR", "'1,50' is not an amount (digits, '.' and at most 2 decimals)"},
    {"not a day", "237", {{"DATA_VENCIMENTO", "2025-02-29"}}, "DATA_VENCIMENTO", "'2025-02-29' is not a date YYYY-MM-DD"},
    {"Brazilian order", "237", {{"DATA_VENCIMENTO", "22/02/2025"}}, "DATA_VENCIMENTO",
     "'22/02/2025' is not a date YYYY-MM-DD"},
    {"before the first factor", "237", {{"DATA_VENCIMENTO", "2000-07-02"}}, "DATA_VENCIMENTO",
     "2000-07-02 is before 2000-07-03, the first date a factor names"},
    {"Santander needs a due date", "033", {{"DATA_VENCIMENTO", ""}}, "DATA_VENCIMENTO",
     "missing: bank 033 needs a due date (no factor 0000)"},
    {"convênio of 8 digits", "001", {{"CONVENIO", "12345678"}}, "CONVENIO",
     "'12345678' has 8 digits: a convênio has 4, 6 or 7"},
    {"convênio of 5 digits", "001", {{"CONVENIO", "12345"}}, "CONVENIO", "'12345' has 5 digits: a convênio has 4, 6 or 7"},
    {"NN of another convênio", "001", {{"NOSSO_NUMERO", "05019401448"}}, "NOSSO_NUMERO",
     "'05019401448' does not begin with the convênio 0500"},
    {"Itaú account DAC disagrees", "341", {{"CONTA_DV", "3"}}, "CONTA_DV",
     "'3' disagrees with the DAC 7 of agência 0057 and conta 12345"},
    {"CAIXA 7-digit code below 1100000", "104", {{"CODIGO_BENEFICIARIO", "1099999"}}, "CODIGO_BENEFICIARIO",
     "'1099999': a 7-digit code is 1100000 or more (6-digit codes carry a DV)"},
    {"CAIXA code DV disagrees", "104", {{"CODIGO_BENEFICIARIO_DV", "6"}}, "CODIGO_BENEFICIARIO_DV",
     "'6' disagrees with the DV 7 of the code 005507"},
    {"CAIXA NN without its type digits", "104", {{"NOSSO_NUMERO", "1"}}, "NOSSO_NUMERO",
     "'00000000000000001' must begin with 14 (registrada) or 24 (sem registro)"},
    {"Sicredi tipo", "748", {{"CARTEIRA", "2"}}, "CARTEIRA", "'2': the tipo de cobrança is 1 (com registro) or 3 (sem registro)"},
    {"HSBC carteira", "399", {{"CARTEIRA", "XYZ"}}, "CARTEIRA", "'XYZ': HSBC carteiras are CNR and CSB"},
    {"wrong PIX CRC", "237",
     {{"PIX_COPIA_E_COLA", "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                           "5913Fulano de Tal6008BRASILIA62070503***63041D3E"}},
     "PIX_COPIA_E_COLA", "wrong CRC 1D3E, computed 1D3D"},
};

Title complete(std::string_view bank) {
  if (bank == "237")
    return title({{"AGENCIA", "1234"}, {"CONTA", "12345"}, {"CARTEIRA", "09"}, {"NOSSO_NUMERO", "1"}, {"VALOR", "1"}});
  if (bank == "001")
    return title({{"CONVENIO", "0500"}, {"NOSSO_NUMERO", "05009401448"}, {"AGENCIA", "1606"}, {"CONTA", "6809350"},
                  {"CARTEIRA", "18"}, {"VALOR", "1"}});
  if (bank == "341")
    return title({{"AGENCIA", "0057"}, {"CONTA", "12345"}, {"CARTEIRA", "109"}, {"NOSSO_NUMERO", "1"}, {"VALOR", "1"}});
  if (bank == "104")
    return title({{"CODIGO_BENEFICIARIO", "005507"}, {"NOSSO_NUMERO", "14000000000000001"}, {"VALOR", "1"}});
  if (bank == "399") return title({{"CARTEIRA", "CNR"}, {"CODIGO_BENEFICIARIO", "1"}, {"NOSSO_NUMERO", "1"}, {"VALOR", "1"}});
  Title t = base_title(bank);
  set_column(t, "NOSSO_NUMERO", "12213871");
  return t;
}

TEST(BoletoRefusals, NameTheColumn) {
  for (const auto& r : kRefusals) {
    SCOPED_TRACE(r.why);
    Title t = complete(r.bank);
    ASSERT_NO_THROW(compute(r.bank, t));
    for (const auto& [name, value] : r.cells) set_column(t, name, std::string(value));
    try {
      compute(r.bank, t);
      ADD_FAILURE() << "accepted";
    } catch (const BoletoError& e) {
      EXPECT_EQ(e.column(), r.column);
      EXPECT_EQ(e.reason(), r.message);
    }
  }
}

TEST(BoletoRefusals, BanksWithoutARule) {
  const std::pair<std::string_view, std::string_view> kUnknown[] = {
      {"208", "bank 208 (BTG Pactual): no boleto rule is known for it"},
      {"633", "bank 633 (Banco Rendimento): no boleto rule is known for it"},
      {"611", "bank 611 (Banco Paulista): no boleto rule is known for it"},
      {"999", "bank 999: no boleto rule is known for it"},
  };
  for (const auto& [bank, message] : kUnknown) {
    EXPECT_FALSE(bank_supported(bank));
    try {
      compute(bank, complete("237"));
      ADD_FAILURE() << bank;
    } catch (const UnknownBankError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(BoletoRefusals, TheFirstBadRowStopsTheRequestNamingIt) {
  std::vector<Title> rows = {complete("237"), complete("237"), complete("237")};
  set_column(rows[1], "AGENCIA", "12A4");
  try {
    compute_all("237", rows);
    ADD_FAILURE();
  } catch (const BoletoError& e) {
    EXPECT_EQ(std::string(e.what()), "row 2: AGENCIA: '12A4' is not a digit text");
    EXPECT_EQ(e.row(), 2u);
  }
}

// ---- PIX copia e cola ----------------------------------------------------------------------------

TEST(BoletoPix, CrcAndStrictReading) {
  EXPECT_EQ(crc16_ccitt("123456789"), 0x29B1);
  const std::string kStatic =
      "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
      "Tal6008BRASILIA62070503***63041D3D";
  const std::string kDynamic =
      "00020101021226870014br.gov.bcb.pix2565qrcodepix-h.bb.com.br/pix/v2/d9b97f73-b48b-43f6-be7e-f0594fb275a6"
      "5204000053039865802BR5920ALAN GUIACHERO BUENO6008BRASILIA62070503***630464FF";
  EXPECT_NO_THROW(check_pix(kStatic));
  EXPECT_NO_THROW(check_pix(kDynamic));

  // A payload whose CRC is below 0x1000 keeps its leading zero.
  std::string low;
  for (int n = 0; n < 100000 && low.empty(); ++n) {
    const std::string txid = "TX" + std::to_string(n);
    const std::string body = "00020126330014br.gov.bcb.pix0111123456789015204000053039865802BR5905Teste6009SAO PAULO62" +
                             std::string(txid.size() + 4 < 10 ? "0" : "") + std::to_string(txid.size() + 4) + "05" +
                             (txid.size() < 10 ? "0" : "") + std::to_string(txid.size()) + txid + "6304";
    const std::uint16_t crc = crc16_ccitt(body);
    if (crc < 0x1000) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "%04X", crc);
      low = body + hex;
    }
  }
  ASSERT_FALSE(low.empty());
  ASSERT_EQ(low[low.size() - 4], '0');
  EXPECT_NO_THROW(check_pix(low));
  // Without the zero the field's length no longer holds.
  EXPECT_THROW(check_pix(low.substr(0, low.size() - 4) + low.substr(low.size() - 3)), BoletoError);

  struct Bad {
    std::string payload;
    const char* message;
  };
  std::string lower = kDynamic;
  lower.replace(lower.size() - 2, 2, "ff");
  std::string unpixed = kStatic;
  unpixed.replace(unpixed.find("br.gov.bcb.pix"), 14, "br.gov.bcb.xip");
  const Bad kBad[] = {
      {lower, "the CRC '64ff' is not 4 uppercase hex digits"},
      {kStatic.substr(0, kStatic.size() - 8), "no CRC (field 63) at the end"},
      {"0002020126580014", "the payload does not start with field 00 = 01"},
      {kStatic + "0000", "field 63 (CRC) is not the last"},
      {"000201269900", "field 26: its length 99 runs past the end"},
      {unpixed, "wrong CRC 1D3D, computed "},
  };
  for (const auto& b : kBad) {
    SCOPED_TRACE(b.payload);
    try {
      check_pix(b.payload);
      ADD_FAILURE() << "accepted";
    } catch (const BoletoError& e) {
      EXPECT_EQ(e.column(), "PIX_COPIA_E_COLA");
      EXPECT_EQ(e.reason().substr(0, std::string_view(b.message).size()), b.message);
    }
  }
}

TEST(BoletoPix, CheckedWhenTheBoletoIsComputed) {
  Title t = complete("237");
  const std::string kStatic =
      "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
      "Tal6008BRASILIA62070503***63041D3D";
  set_column(t, "PIX_COPIA_E_COLA", kStatic);
  EXPECT_EQ(compute("237", t).pix_copia_e_cola, kStatic);
}


// ---- Hostile input: only the library's own errors, whatever the bytes ----------------------------

TEST(BoletoHostileInput, ReadersRaiseOnlyTheirOwnErrors) {
  std::mt19937 gen(33);
  const std::string alphabet = "0123456789 .\t6304A-{}\":,[]nul\x01\xC3\xA9";
  const auto random_text = [&](std::size_t max) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, max)(gen), ' ');
    for (auto& c : s) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(gen)];
    return s;
  };
  const std::string pix =
      "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
      "Tal6008BRASILIA62070503***63041D3D";
  const std::string request =
      R"({"boletos": [{"AGENCIA": "1234", "CONTA": "1", "CARTEIRA": "09", "NOSSO_NUMERO": "1", "VALOR": 10.5}]})";
  for (int i = 0; i < 3000; ++i) {
    // Lines of about the right length, and PIX payloads and requests with a few bytes changed.
    const std::string line = random_text(60);
    try {
      parse_line(line, day(2026, 1, 1));
    } catch (const LineError&) {
    }
    std::string p = pix, r = request;
    for (int k = 0; k < 3; ++k) {
      p[std::uniform_int_distribution<std::size_t>(0, p.size() - 1)(gen)] = alphabet[static_cast<std::size_t>(i + k) % alphabet.size()];
      r[std::uniform_int_distribution<std::size_t>(0, r.size() - 1)(gen)] = alphabet[static_cast<std::size_t>(i * 7 + k) % alphabet.size()];
    }
    p.resize(std::uniform_int_distribution<std::size_t>(0, p.size())(gen));
    try {
      check_pix(p);
    } catch (const BoletoError&) {
    }
    try {
      for (const auto& t : parse_request_json(r, "r.json")) {
        try {
          compute("237", t);
        } catch (const BoletoError&) {
        }
      }
    } catch (const InputError&) {
    }
  }
}

}  // namespace
}  // namespace cobranca::boleto
