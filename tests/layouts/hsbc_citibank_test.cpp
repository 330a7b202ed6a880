// HSBC and Citibank remittances: golden files, refusals, the HSBC payer type and protest days,
// the Citibank company code.
#include <gtest/gtest.h>

#include "golden_support.h"
#include "row_requests.h"

namespace cobranca {
namespace {

using testing::positions;
using testing::read_bytes;
using testing::records_of;
using testing::Row;
using testing::run_remittance;
using testing::run_rows;
using testing::same_file;
using testing::source_path;
using testing::with;

const std::string kDir = "tests/golden/remessa/hsbc_citibank/";

// hsbc-titles and citibank-titles: two rows, the same but for the species, wallet and first
// instruction, which each bank takes in its own form.
//  1 account of 6 digits (cut to 5), payer type "03" (HSBC "99"), protest days 0 (HSBC blank),
//    guarantor printed (accents stripped, cut to 39), species "DM" (Citibank "02"), aceite "s"
//    (HSBC "N", Citibank "S"); company code of 19 digits and wallet " 7 " (Citibank
//    "12345678901234567007"), first instruction " 6 " (Citibank fmt-cut "06");
//  2 payer type "01", protest days 5, no guarantor, species "DMI" (Citibank "00"), boleto
//    printed by the bank (Citibank "07"), company code 98765 and wallet 12 read from this row.
struct GoldenCase {
  const char* layout;
  const char* request;
};
constexpr GoldenCase kGoldenCases[] = {
    {"hsbc", "hsbc-titles"}, {"citibank", "citibank-titles"}, {"hsbc", "empty"}, {"citibank", "empty"}};

TEST(HsbcCitibankRemittance, MatchesGoldenFiles) {
  for (const auto& c : kGoldenCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(HsbcCitibankRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  struct Refusal {
    const char* layout;
    int index;
    const char* message;
  };
  constexpr Refusal kRefusals[] = {
      {"hsbc", 0, "Layout \"CNAB240\" não disponível para o Banco HSBC."},
      {"hsbc", 2, "Layout não disponível para o Banco HSBC."},
      {"hsbc", 3, "Layout não disponível para o Banco HSBC."},
      {"citibank", 0, "Layout \"CNAB240\" não disponível para o Banco CitiBank."},
      {"citibank", 2, "Layout não disponível para o Banco CitiBank."},
      {"citibank", 3, "Layout não disponível para o Banco CitiBank."},
  };
  for (const auto& r : kRefusals) {
    SCOPED_TRACE(std::string(r.layout) + " index " + std::to_string(r.index));
    const auto run = run_remittance(r.layout, source_path(kDir + r.layout + "-titles.json"), r.index);
    EXPECT_EQ(run.bytes, "");
    ASSERT_EQ(run.ui.boxes.size(), 1u);
    EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
    EXPECT_EQ(run.ui.boxes[0].text, r.message);
  }
}

Row base_row() {
  return {{"PREFIXO_AGENCIA", "1234"}, {"CONTA_CORRENTE", "56789"}, {"DIGITO_CONTA_CORRENTE", "1"},
          {"NOME_EMPRESA", "Empresa"}, {"DATA_REMESSA", "151226"}, {"TIPO_INSCRICAO_EMPRESA", "02"},
          {"INSCRICAO_EMPRESA", "12345678000190"}, {"IDENTIFICACAO_EMPRESA_COBRANCA", "123"},
          {"CARTEIRA_IMPRESSAO", "1"}, {"TIPO_COBRANCA", "1"}, {"SEU_NUMERO", "1"}, {"NOSSO_NUMERO", "1"},
          {"CODIGO_INSTRUCAO_COBRANCA", "01"}, {"NUMERO_TITULO", "1"}, {"DATA_VENCIMENTO", "100127"},
          {"VALOR", "0000000010000"}, {"ESPECIE_BOLETO", "01"}, {"ACEITE_COBRANCA", "N"},
          {"DATA_EMISSAO", "011226"}, {"INSTRUCAO_1", "00"}, {"INSTRUCAO_2", "00"},
          {"VALOR_MORA_DIARIA", "0000000000000"}, {"DATA_DESCONTO", "000000"}, {"VALOR_DESCONTO", "0000000000000"},
          {"VALOR_ABATIMENTO", "0000000000000"}, {"TIPO_INSCRICAO_CLIENTE", "01"},
          {"CPF_CNPJ_CLIENTE", "12345678909"}, {"RAZAO_SOCIAL_CLIENTE", "Cliente"}, {"ENDERECO_CLIENTE", "Rua A"},
          {"BAIRRO_CLIENTE", "Centro"}, {"CEP_CLIENTE", "13010000"}, {"CIDADE_CLIENTE", "Campinas"},
          {"UF_CLIENTE", "SP"}, {"IMPRIME_BOLETO", "0"}, {"IMPRIME_SACADOR_AVALISTA", "0"},
          {"SACADOR_AVALISTA", "Avalista"}, {"DIAS_PROTESTO", "0"}, {"MOEDA", "9"}, {"SEQUENCIAL_LINHA", "000002"},
          {"TOTAL_LINHAS", "000003"}};
}

std::string detail_of(const std::string& layout, const Row& row) {
  const auto records = records_of(run_rows(layout, {row}).bytes);
  return records.size() >= 2 ? records[1] : std::string();
}

// HSBC 219-220: 1 or 2 as a whole number keeps the column, anything else is "99"; 392-393: the
// protest days when not 0, else blank.
TEST(HsbcCitibankRemittance, HsbcPayerTypeAndProtestDays) {
  struct PayerType {
    const char* value;
    const char* expected;
  };
  constexpr PayerType kTypes[] = {{"01", "01"}, {"2", "02"}, {"02", "02"}, {"03", "99"}, {"0", "99"},
                                  {"null", "99"}, {"", "99"}, {"CPF", "99"}};
  for (const auto& t : kTypes) {
    SCOPED_TRACE(std::string("type ") + t.value);
    EXPECT_EQ(positions(detail_of("hsbc", with(base_row(), {{"TIPO_INSCRICAO_CLIENTE", t.value}})), 219, 220),
              t.expected);
  }
  struct Protest {
    const char* value;
    const char* expected;
  };
  constexpr Protest kDays[] = {{"0", "  "}, {"null", "  "}, {"00", "  "}, {"5", "05"}, {"30", "30"}};
  for (const auto& d : kDays) {
    SCOPED_TRACE(std::string("protest ") + d.value);
    EXPECT_EQ(positions(detail_of("hsbc", with(base_row(), {{"DIAS_PROTESTO", d.value}})), 392, 393), d.expected);
  }
}

// Citibank company code (header 27-46, detail 18-37): the identification fmt-cut to 17, the
// wallet fmt-cut to 3; the detail reads its own row.
TEST(HsbcCitibankRemittance, CitibankCompanyCode) {
  struct Case {
    const char* identification;
    const char* wallet;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"123", "1", "00000000000000123001"},
      {" 123 ", " 12 ", "00000000000000123012"},
      {"1234567890123456789", "7", "12345678901234567007"},
      {"123", "1234", "00000000000000123123"},
      {"null", "null", "00000000000000000000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.identification) + " / " + c.wallet);
    const Row row = with(base_row(), {{"IDENTIFICACAO_EMPRESA_COBRANCA", c.identification}, {"CARTEIRA_IMPRESSAO", c.wallet}});
    const auto records = records_of(run_rows("citibank", {row}).bytes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(positions(records[0], 27, 46), c.expected);
    EXPECT_EQ(positions(records[1], 18, 37), c.expected);
  }
}

}  // namespace
}  // namespace cobranca
