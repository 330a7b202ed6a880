// Fibra remittances: golden files for the four generators, the invoice record's place and
// number, the refused layout choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_support.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/fibra/";

// titles: two rows.
//  1. wallet "6", a 12-character bank number of a bank-237 title (63-73 keep its first 11), an
//     invoice, fine 2 %, a guarantor (version 5 sends its registration), INSTRUCAO_1 "061" cut
//     to "06", a lower-case title number cut and upper-cased.
//  2. wallet "D" (version 5 writes the bank number in 63-73), a Fibra title (version 5: zeros in
//     74-86), no invoice, no fine with a null PORCENTAGEM_MULTA_4C, aceite "s" ("N").
// empty: no rows (the host's TOTAL_LINHAS is then missing: "000000").
struct GoldenCase {
  const char* layout;
  const char* request;
};
constexpr GoldenCase kCases[] = {
    {"fibra", "titles"}, {"fibra_v3", "titles"}, {"fibra_v4", "titles"}, {"fibra_v5", "titles"},
    {"fibra", "empty"},  {"fibra_v3", "empty"},  {"fibra_v4", "empty"},  {"fibra_v5", "empty"},
};

TEST(FibraRemittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(FibraRemittance, InvoiceRecordFollowsItsDetailInVersions4And5) {
  for (const char* layout : {"fibra_v4", "fibra_v5"}) {
    SCOPED_TRACE(layout);
    const auto run = run_remittance(layout, source_path(kDir + "titles.json"));
    ASSERT_EQ(run.bytes.size(), 5u * 402u);
    const std::string expected[] = {"0000001", "1000002", "4000003", "1000004", "9000005"};
    for (std::size_t i = 0; i < 5; ++i) {
      const std::string line = run.bytes.substr(i * 402, 400);
      EXPECT_EQ(line.substr(0, 1) + line.substr(394), expected[i]) << "record " << i + 1;
    }
  }
  // The earlier forms write no invoice record and take the host's numbers.
  for (const char* layout : {"fibra", "fibra_v3"}) {
    SCOPED_TRACE(layout);
    EXPECT_EQ(run_remittance(layout, source_path(kDir + "titles.json")).bytes.size(), 4u * 402u);
  }
}

TEST(FibraRemittance, OnlyCnab400IsAccepted) {
  for (const char* layout : {"fibra", "fibra_v3", "fibra_v4", "fibra_v5"}) {
    for (int index : {0, 2, 3}) {
      SCOPED_TRACE(std::string(layout) + " index " + std::to_string(index));
      const auto run = run_remittance(layout, source_path(kDir + "titles.json"), index);
      EXPECT_EQ(run.bytes, "");
      ASSERT_EQ(run.ui.boxes.size(), 1u);
      EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
      EXPECT_EQ(run.ui.boxes[0].text, index == 0 ? "Layout \"CNAB240\" não disponível para o Banco Fibra."
                                                 : "Layout não disponível para o Banco Fibra.");
    }
  }
}

}  // namespace
}  // namespace cobranca
