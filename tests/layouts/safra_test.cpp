// Banco Safra remittances (base, v1, v2, v3): golden files, refusals, the two roundings, the
// abatement record and its counter, the bank code of v1 to v3.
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

const std::string kDir = "tests/golden/remessa/safra/";

// titles: five rows.
//  1 registration, simple collection, interest 0.125 (base "013", v1 to v3 "012"), fine 2 %,
//    discount 5.00 without date, abatement 2.50 (v2/v3: type-6 record), bank code 1 ("001"),
//    aceite "s" ("N");
//  2 instruction 02, linked collection (4), no interest ("08" in v1/v2), protest 5 days,
//    abatement 1.00 without discount (v1 takes the due date, v2 keeps "000000"), bank 422;
//  3 registration, simple, interest 0.375 + daily fine 0.01 (v1 0.38 + ... = "039"), fine
//    12.345 % ("1235"), protest 10 days: v3 first "16", second "10"; bank 33 ("033");
//  4 registration, simple, no interest, fine 2 %, no protest (null), no abatement: v3 "08"/"00"
//    and the fine in 206-218; bank code null ("000");
//  5 registration, collection type 2 ("0"), interest 0.50, fine 1 %, abatement 3.00 (type-6
//    record): v3 first "01", second "16"; bank 70.
// Trailer: 5 titles, total 1234.565 written 000000000123457 (a half away from zero).
struct GoldenCase {
  const char* layout;
  const char* request;
};
constexpr GoldenCase kGoldenCases[] = {
    {"safra", "titles"},   {"safrav1", "titles"}, {"safrav2", "titles"}, {"safrav3", "titles"},
    {"safra", "empty"},    {"safrav1", "empty"},  {"safrav2", "empty"},
};

TEST(SafraRemittance, MatchesGoldenFiles) {
  for (const auto& c : kGoldenCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(SafraRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  for (const char* layout : {"safra", "safrav1", "safrav2", "safrav3"}) {
    for (int index : {0, 2, 3}) {
      SCOPED_TRACE(std::string(layout) + " index " + std::to_string(index));
      const auto run = run_remittance(layout, source_path(kDir + "titles.json"), index);
      EXPECT_EQ(run.bytes, "");
      ASSERT_EQ(run.ui.boxes.size(), 1u);
      EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
      EXPECT_EQ(run.ui.boxes[0].text, index == 0 ? "Layout \"CNAB240\" não disponível para o Banco Safra."
                                                 : "Layout não disponível para o Banco Safra.");
    }
  }
}

Row base_row() {
  return {{"NOME_EMPRESA", "Empresa"}, {"DATA_REMESSA", "151226"}, {"NUMERO_REMESSA", "7"},
          {"IDENTIFICACAO_EMPRESA_COBRANCA", "00123456789012"}, {"TIPO_INSCRICAO_EMPRESA", "02"},
          {"INSCRICAO_EMPRESA", "12345678000190"}, {"SEU_NUMERO", "1"}, {"NOSSO_NUMERO", "1"}, {"MOEDA", "0"},
          {"DIAS_PROTESTO", "0"}, {"TIPO_COBRANCA", "0"}, {"CODIGO_INSTRUCAO_COBRANCA", "1"},
          {"NUMERO_TITULO", "1"}, {"DATA_VENCIMENTO", "100127"}, {"VALOR", "0000000010000"},
          {"DATA_EMISSAO", "011226"}, {"ACEITE_COBRANCA", "N"}, {"VALOR_MORA_DIARIA_S_FORMATO", "0"},
          {"VALOR_MULTA_DIARIA", "0"}, {"PORCENTAGEM_MULTA", "0"}, {"DATA_MULTA", "110127"},
          {"DATA_DESCONTO", "000000"}, {"VALOR_DESCONTO", "0"}, {"VALOR_ABATIMENTO", "0"},
          {"TIPO_INSCRICAO_CLIENTE", "01"}, {"CPF_CNPJ_CLIENTE", "12345678909"}, {"RAZAO_SOCIAL_CLIENTE", "Cliente"},
          {"ENDERECO_CLIENTE", "Rua A"}, {"BAIRRO_CLIENTE", "Centro"}, {"CEP_CLIENTE", "13010000"},
          {"CIDADE_CLIENTE", "Campinas"}, {"UF_CLIENTE", "SP"}, {"CODIGO_BANCO", "422"},
          {"SEQUENCIAL_LINHA", "000002"}, {"TOTAL_LINHAS", "000003"}, {"QTD_TITULOS", "1"},
          {"VALOR_TOTAL_TITULOS", "100"}};
}

// The detail of a one-row run.
std::string detail_of(const std::string& layout, const Row& row) {
  const auto records = records_of(run_rows(layout, {row}).bytes);
  return records.size() >= 2 ? records[1] : std::string();
}

// Interest (161-173): the base form formats with "0.00" (a half away from zero); v1 and v2 round
// first with RoundDecimals (a half to the even neighbour); v3 rounds the interest alone.
TEST(SafraRemittance, InterestRoundsHalvesPerVersion) {
  struct Case {
    const char* interest;
    const char* daily_fine;
    const char* base;
    const char* v1;  // also v2
    const char* v3;
  };
  constexpr Case kCases[] = {
      {"0.125", "0", "0000000000013", "0000000000012", "0000000000012"},
      {"0.135", "0", "0000000000014", "0000000000014", "0000000000014"},
      {"0.015", "0.01", "0000000000003", "0000000000002", "0000000000002"},
      {"0.375", "0.01", "0000000000039", "0000000000038", "0000000000038"},
      {"1.5", "0", "0000000000150", "0000000000150", "0000000000150"},
      {"0.004", "0", "0000000000000", "0000000000000", "0000000000000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.interest) + " + " + c.daily_fine);
    const Row row = with(base_row(), {{"VALOR_MORA_DIARIA_S_FORMATO", c.interest}, {"VALOR_MULTA_DIARIA", c.daily_fine}});
    EXPECT_EQ(positions(detail_of("safra", row), 161, 173), c.base);
    EXPECT_EQ(positions(detail_of("safrav1", row), 161, 173), c.v1);
    EXPECT_EQ(positions(detail_of("safrav2", row), 161, 173), c.v1);
    EXPECT_EQ(positions(detail_of("safrav3", row), 161, 173), c.v3);
  }
}

// Rule A (157-160) and rule B (206-218) of v3.
TEST(SafraRemittance, Version3InstructionsAndFine) {
  struct Case {
    const char* id;
    Row changes;
    const char* instructions;  // 157-160
    const char* abatement;     // 206-218
  };
  const Case kCases[] = {
      {"simple, registration, fine only", {{"PORCENTAGEM_MULTA", "2"}}, "0800", "1101270200000"},
      {"simple, interest and protest", {{"VALOR_MORA_DIARIA_S_FORMATO", "0.5"}, {"DIAS_PROTESTO", "5"}}, "0110",
       "0000000000000"},
      {"simple, interest, fine and protest",
       {{"VALOR_MORA_DIARIA_S_FORMATO", "0.5"}, {"PORCENTAGEM_MULTA", "2"}, {"DIAS_PROTESTO", "5"}}, "1610",
       "1101270200000"},
      {"simple, interest and fine", {{"VALOR_MORA_DIARIA_S_FORMATO", "0.5"}, {"PORCENTAGEM_MULTA", "2"}}, "0116",
       "1101270200000"},
      {"simple, no interest, protest", {{"DIAS_PROTESTO", "5"}}, "0810", "0000000000000"},
      {"other collection, interest and fine",
       {{"TIPO_COBRANCA", "1"}, {"VALOR_MORA_DIARIA_S_FORMATO", "0.5"}, {"PORCENTAGEM_MULTA", "2"}, {"DIAS_PROTESTO", "5"}},
       "0116", "1101270200000"},
      {"other collection, nothing", {{"TIPO_COBRANCA", "2"}}, "0000", "0000000000000"},
      {"not a registration", {{"CODIGO_INSTRUCAO_COBRANCA", "02"}, {"PORCENTAGEM_MULTA", "2"}, {"VALOR_ABATIMENTO", "150"}},
       "0000", "0000000000150"},
      {"fine mask: a half away from zero", {{"PORCENTAGEM_MULTA", "0.125"}}, "0800", "1101270013000"},
      {"fine mask: cut to 4 digits", {{"PORCENTAGEM_MULTA", "100"}}, "0800", "1101271000000"},
      {"registration with abatement record still carries the fine",
       {{"PORCENTAGEM_MULTA", "2"}, {"VALOR_ABATIMENTO", "250"}}, "0800", "1101270200000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    const std::string detail = detail_of("safrav3", with(base_row(), c.changes));
    EXPECT_EQ(positions(detail, 157, 160), c.instructions);
    EXPECT_EQ(positions(detail, 206, 218), c.abatement);
  }
}

// Versions 2 and 3 number their records from the first row's SEQUENCIAL_LINHA and count the
// abatement records; the trailer takes the next number. Base and v1 keep the host's numbers.
TEST(SafraRemittance, CounterIncludesAbatementRecords) {
  const Row first = with(base_row(), {{"SEQUENCIAL_LINHA", "000007"}, {"VALOR_ABATIMENTO", "250"}});
  const Row second = with(base_row(), {{"SEQUENCIAL_LINHA", "000099"}, {"CODIGO_INSTRUCAO_COBRANCA", "02"},
                                       {"VALOR_ABATIMENTO", "100"}});
  const Row third = with(base_row(), {{"SEQUENCIAL_LINHA", "000099"}, {"VALOR_ABATIMENTO", "300"}});
  for (const char* layout : {"safrav2", "safrav3"}) {
    SCOPED_TRACE(layout);
    const auto records = records_of(run_rows(layout, {first, second, third}).bytes);
    ASSERT_EQ(records.size(), 7u);
    const char* kinds = "0161169";
    const char* numbers[] = {"000001", "000007", "000008", "000009", "000010", "000011", "000012"};
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].size(), 400u) << i;
      EXPECT_EQ(records[i][0], kinds[i]) << i;
      EXPECT_EQ(positions(records[i], 395, 400), numbers[i]) << i;
    }
    // The abatement moves to the type-6 record; an abatement of a non-registration stays.
    EXPECT_EQ(positions(records[1], 206, 218), "0000000000000");
    EXPECT_EQ(positions(records[2], 87, 101), "000000000000250");
    EXPECT_EQ(positions(records[3], 206, 218), "0000000000100");
    EXPECT_EQ(positions(records[5], 87, 101), "000000000000300");
  }
  for (const char* layout : {"safra", "safrav1"}) {
    SCOPED_TRACE(layout);
    const auto records = records_of(run_rows(layout, {first, second}).bytes);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(positions(records[1], 395, 400), "000007");
    EXPECT_EQ(positions(records[2], 395, 400), "000099");
    EXPECT_EQ(positions(records[3], 395, 400), "000003");  // TOTAL_LINHAS
  }
}

// 352-391 of v1 to v3: 37 blanks and the bank code zero-filled to 3 columns, never cut.
TEST(SafraRemittance, BankCodeIsZeroFilled) {
  struct Case {
    const char* code;
    const char* expected;
  };
  constexpr Case kCases[] = {{"1", "001"}, {"33", "033"}, {"70", "070"}, {"422", "422"}, {"null", "000"}};
  for (const char* layout : {"safrav1", "safrav2", "safrav3"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(layout) + " " + c.code);
      const std::string detail = detail_of(layout, with(base_row(), {{"CODIGO_BANCO", c.code}}));
      EXPECT_EQ(detail.size(), 400u);
      EXPECT_EQ(positions(detail, 352, 391), std::string(37, ' ') + c.expected);
    }
  }
  EXPECT_EQ(positions(detail_of("safra", with(base_row(), {{"CODIGO_BANCO", "1"}})), 352, 391), std::string(40, ' '));
}

// NUMERO_REMESSA is cut to 3 columns by v1 only; the other forms write it whole.
TEST(SafraRemittance, RemittanceNumberCutOnlyByVersion1) {
  const Row row = with(base_row(), {{"NUMERO_REMESSA", "1234"}});
  for (const char* layout : {"safra", "safrav1", "safrav2", "safrav3"}) {
    SCOPED_TRACE(layout);
    const bool cut = layout == std::string("safrav1");
    const auto records = records_of(run_rows(layout, {row}).bytes);
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
      EXPECT_EQ(r.size(), cut ? 400u : 401u);
      EXPECT_EQ(r.substr(391, 4), cut ? "1230" : "1234");
    }
  }
}

}  // namespace
}  // namespace cobranca
