// Banco Daycoval remittances (base, v1, 10/2018, v2): golden files, refusals, the running
// counter with invoice records, the bank blocks.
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

const std::string kDir = "tests/golden/remessa/daycoval/";

// titles: three rows; records 1 header, 2 detail, 3 invoice, 4 detail, 5 detail, 6 invoice,
// 7 trailer.
//  1 wallet "4", title of bank 237 (block A: the Bradesco number, cut to 13), registration
//    "1" (block B as well), no discount date, no discount, abatement 1.50 (v1/v2 discount 150,
//    v2 due date), guarantor printed with accents, aceite "s", invoice with its key;
//  2 wallet "1", title of bank 707 (10/2018: 63-70 the first 8 of NOSSO_NUMERO, block B blank),
//    instruction "04" (10/2018 and v2 keep the abatement), discount 3.00 dated 050127, no
//    invoice (null), guarantor not printed (10/2018: the company name);
//  3 wallet "4", title of bank 341 (block A and B: NOSSO_NUMERO; 63-70 the correspondent's
//    number), aceite empty, invoice number of 20 characters (cut to 15).
struct GoldenCase {
  const char* layout;
  const char* request;
};
constexpr GoldenCase kGoldenCases[] = {
    {"daycoval", "titles"}, {"daycovalv1", "titles"}, {"daycoval_102018", "titles"},
    {"daycovalv2", "titles"}, {"daycoval", "empty"},
};

TEST(DaycovalRemittance, MatchesGoldenFiles) {
  for (const auto& c : kGoldenCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(DaycovalRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  for (const char* layout : {"daycoval", "daycovalv1", "daycoval_102018", "daycovalv2"}) {
    for (int index : {0, 2, 3}) {
      SCOPED_TRACE(std::string(layout) + " index " + std::to_string(index));
      const auto run = run_remittance(layout, source_path(kDir + "titles.json"), index);
      EXPECT_EQ(run.bytes, "");
      ASSERT_EQ(run.ui.boxes.size(), 1u);
      EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
      EXPECT_EQ(run.ui.boxes[0].text, index == 0 ? "Layout \"CNAB240\" não disponível para o Banco Daycoval."
                                                 : "Layout não disponível para o Banco Daycoval.");
    }
  }
}

Row base_row() {
  return {{"IDENTIFICACAO_EMPRESA_COBRANCA", "123"}, {"NOME_EMPRESA", "Empresa"}, {"DATA_REMESSA", "151226"},
          {"TIPO_INSCRICAO_SACADOR", "02"}, {"INSCRICAO_EMPRESA", "12345678000190"},
          {"TIPO_INSCRICAO_SACADOR2", "02"}, {"INSCRICAO_EMPRESA_SACADOR", "12345678000190"}, {"SEU_NUMERO", "1"},
          {"CARTEIRA_REMESSA", "1"}, {"CODIGO_BANCO", "707"}, {"NOSSO_NUMERO", "1"},
          {"NOSSO_NUMERO_BRADESCO", "2"}, {"NOSSO_NUMERO_BCOCORRESPONDENTE", "3"}, {"USO_BANCO_COBRANCA", "USO"},
          {"CODIGO_INSTRUCAO_COBRANCA", "1"}, {"NUMERO_TITULO", "1"}, {"DATA_VENCIMENTO", "100127"},
          {"VALOR", "0000000010000"}, {"DATA_EMISSAO", "011226"}, {"ACEITE_COBRANCA", "N"},
          {"VALOR_MORA_DIARIA", "0000000000010"}, {"DATA_DESCONTO", "000000"}, {"VALOR_DESCONTO", "0000000000000"},
          {"VALOR_ABATIMENTO", "0000000000000"}, {"TIPO_INSCRICAO_CLIENTE", "01"},
          {"CPF_CNPJ_CLIENTE", "12345678909"}, {"RAZAO_SOCIAL_CLIENTE", "Cliente"}, {"ENDERECO_CLIENTE", "Rua A"},
          {"BAIRRO_CLIENTE", "Centro"}, {"CEP_CLIENTE", "13010000"}, {"CIDADE_CLIENTE", "Campinas"},
          {"UF_CLIENTE", "SP"}, {"IMPRIME_SACADOR_AVALISTA", "0"}, {"SACADOR_AVALISTA", "null"},
          {"SACADOR_AVALISTA_PREENCHIDO", "Empresa"}, {"DIAS_PROTESTO", "0"}, {"MOEDA", "0"},
          {"NOTA_SAIDA", "null"}, {"VALOR_TOTAL_NOTA_FORMATADO", "null"}, {"DATA_EMISSAO_NOTA", "null"},
          {"CHAVE_ACESSO_NFE", "null"}};
}

// Header 1, then the counter numbers details and invoice records in order; the trailer takes
// the next number. An empty invoice number is no invoice.
TEST(DaycovalRemittance, CounterIncludesInvoiceRecords) {
  const Row invoice{{"NOTA_SAIDA", "123"}, {"VALOR_TOTAL_NOTA_FORMATADO", "0000000010000"},
                    {"DATA_EMISSAO_NOTA", "01122026"}, {"CHAVE_ACESSO_NFE", std::string(44, '3')}};
  const std::vector<Row> rows = {with(base_row(), invoice), base_row(), with(base_row(), {{"NOTA_SAIDA", ""}}),
                                 with(base_row(), invoice)};
  for (const char* layout : {"daycoval", "daycovalv1", "daycoval_102018", "daycovalv2"}) {
    SCOPED_TRACE(layout);
    const auto records = records_of(run_rows(layout, rows).bytes);
    ASSERT_EQ(records.size(), 8u);
    const std::string kinds = "01411149";
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].size(), 400u) << i;
      EXPECT_EQ(records[i][0], kinds[i]) << i;
      EXPECT_EQ(positions(records[i], 395, 400), "00000" + std::to_string(i + 1)) << i;
    }
  }
}

// Positions 63-107 per bank, wallet and instruction: block A of base and v1 (wallet "4"), block
// B of 10/2018 and v2 (registrations of titles of other banks).
TEST(DaycovalRemittance, BankBlocks) {
  struct Case {
    const char* id;
    Row changes;
    const char* base;  // also v1
    const char* v2;    // also 10/2018
  };
  const std::string uso = "USO" + std::string(21, ' ');
  const std::string blank(37, ' ');
  const Case kCases[] = {
      {"own title, wallet 4", {{"CARTEIRA_REMESSA", "4"}}, "00000000", "00000001"},
      {"Bradesco title, wallet 4, registration", {{"CARTEIRA_REMESSA", "4"}, {"CODIGO_BANCO", "237"}}, "00000000",
       "00000003"},
      {"other bank, wallet 1, registration", {{"CODIGO_BANCO", "341"}}, "00000000", "00000003"},
      {"other bank, instruction 01", {{"CODIGO_BANCO", "341"}, {"CODIGO_INSTRUCAO_COBRANCA", "01"}}, "00000000",
       "00000003"},
  };
  // 71-107 of each case, base then v2.
  const std::string block_a_own = "0000000000001" + uso;
  const std::string block_bradesco = "0000000000002" + uso;
  const std::string block_other = "0000000000001" + uso;
  const std::string expected_blocks[][2] = {
      {block_a_own, blank}, {block_bradesco, block_bradesco}, {blank, block_other}, {blank, blank}};
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    SCOPED_TRACE(c.id);
    const Row row = with(base_row(), c.changes);
    for (const char* layout : {"daycoval", "daycovalv1"}) {
      const auto records = records_of(run_rows(layout, {row}).bytes);
      ASSERT_EQ(records.size(), 3u);
      EXPECT_EQ(positions(records[1], 63, 70), c.base) << layout;
      EXPECT_EQ(positions(records[1], 71, 107), expected_blocks[i][0]) << layout;
    }
    for (const char* layout : {"daycoval_102018", "daycovalv2"}) {
      const auto records = records_of(run_rows(layout, {row}).bytes);
      ASSERT_EQ(records.size(), 3u);
      EXPECT_EQ(positions(records[1], 63, 70), c.v2) << layout;
      EXPECT_EQ(positions(records[1], 71, 107), expected_blocks[i][1]) << layout;
    }
  }
}

// Interest, discount date, discount and abatement per version.
TEST(DaycovalRemittance, AmountsPerVersion) {
  struct Case {
    const char* id;
    Row changes;
    const char* layout;
    const char* expected;  // 161-218 without 193-205
  };
  const Case kCases[] = {
      {"base", {{"VALOR_DESCONTO", "0000000000300"}, {"VALOR_ABATIMENTO", "0000000000150"}}, "daycoval",
       "0000000000010" "000000" "0000000000300" "0000000000150"},
      {"v1 adds the abatement to the discount", {{"VALOR_DESCONTO", "0000000000300"}, {"VALOR_ABATIMENTO", "0000000000150"}},
       "daycovalv1", "0000000000000" "000000" "0000000000450" "0000000000000"},
      {"10/2018 drops the abatement of a registration", {{"VALOR_ABATIMENTO", "0000000000150"}}, "daycoval_102018",
       "0000000000000" "000000" "0000000000000" "0000000000000"},
      {"10/2018 keeps the abatement of instruction 04",
       {{"VALOR_ABATIMENTO", "0000000000150"}, {"CODIGO_INSTRUCAO_COBRANCA", "4"}}, "daycoval_102018",
       "0000000000000" "000000" "0000000000000" "0000000000150"},
      {"v2: no discount date, abatement 150", {{"VALOR_ABATIMENTO", "0000000000150"}}, "daycovalv2",
       "0000000000000" "100127" "0000000000150" "0000000000000"},
      {"v2: discount date kept", {{"VALOR_DESCONTO", "0000000000300"}, {"DATA_DESCONTO", "050127"}}, "daycovalv2",
       "0000000000000" "050127" "0000000000300" "0000000000000"},
      {"v2: nothing to discount", {}, "daycovalv2", "0000000000000" "000000" "0000000000000" "0000000000000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    const auto records = records_of(run_rows(c.layout, {with(base_row(), c.changes)}).bytes);
    ASSERT_EQ(records.size(), 3u);
    const std::string& d = records[1];
    EXPECT_EQ(positions(d, 161, 192) + positions(d, 206, 218), c.expected);
  }
}

}  // namespace
}  // namespace cobranca
