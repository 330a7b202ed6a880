// Sofisa remittances: golden files for the four generators, the guarantor records of version 2,
// the detail's width by the account's layout, the refused layout choices.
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

const std::string kDir = "tests/golden/remessa/sofisa/";

std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    out.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// titles: three rows, the first two with a guarantor.
//  1. addresses with full stops, commas, hyphens, "º" and brackets (blanks after the
//     letters-and-digits rule, same length; the payer's state "s." keeps its full stop), the
//     correspondent's number of 11 digits (8 in the base block), NOSSO_NUMERO " 341 " (the
//     title's stored number instead), a two-character wallet and a three-character kind (cut),
//     fine 2 %, the correspondent bank's description for version 3's header.
//  2. no correspondent's number (zeros), no fine (90-105 sixteen zeros in block S2).
//  3. no guarantor, NOSSO_NUMERO "3410" (kept), bank 1 ("001"), fine 1.5 %.
// extended: LAYOUT_REMESSA 2 and the CNAB 444 choice: a 444-column detail, the other records
// 400. empty: no rows (version 3's header falls back to "637BANCO SOFISA SA").
struct GoldenCase {
  const char* layout;
  const char* request;
};
constexpr GoldenCase kCases[] = {
    {"sofisa", "titles"},           {"sofisav2", "titles"},           {"sofisav2_sacador", "titles"},
    {"sofisav3_sacador", "titles"}, {"sofisa", "extended"},           {"sofisav2", "extended"},
    {"sofisav2_sacador", "extended"}, {"sofisav3_sacador", "extended"}, {"sofisa", "empty"},
    {"sofisav3_sacador", "empty"},
};

TEST(SofisaRemittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(SofisaRemittance, Version2WritesAGuarantorRecordAfterEachDetailThatPrintsOne) {
  const auto lines = lines_of(run_remittance("sofisav2", source_path(kDir + "titles.json")).bytes);
  std::vector<std::string> records;
  for (const auto& l : lines) records.push_back(l.substr(0, 1) + ":" + l.substr(394, 6));
  EXPECT_EQ(records, (std::vector<std::string>{"0:000001", "1:000002", "5:000003", "1:000004", "5:000005",
                                               "1:000006", "9:000007"}));
  // The other forms write details only.
  for (const char* layout : {"sofisa", "sofisav2_sacador", "sofisav3_sacador"}) {
    SCOPED_TRACE(layout);
    EXPECT_EQ(lines_of(run_remittance(layout, source_path(kDir + "titles.json")).bytes).size(), 5u);
  }
}

TEST(SofisaRemittance, DetailWidthFollowsTheAccountNotTheLayoutChoice) {
  for (int index : {1, 2}) {
    SCOPED_TRACE(index);
    const auto extended = lines_of(run_remittance("sofisa", source_path(kDir + "extended.json"), index).bytes);
    ASSERT_EQ(extended.size(), 3u);
    EXPECT_EQ(extended[0].size(), 400u);
    EXPECT_EQ(extended[1].size(), 444u);
    EXPECT_EQ(extended[1].substr(400), "41261211222333000181550010000007771000007770");
    EXPECT_EQ(extended[2].size(), 400u);
    for (const auto& l : lines_of(run_remittance("sofisa", source_path(kDir + "titles.json"), index).bytes))
      EXPECT_EQ(l.size(), 400u);
  }
}

TEST(SofisaRemittance, CnabChoices400And444AreAccepted) {
  for (const char* layout : {"sofisa", "sofisav2", "sofisav2_sacador", "sofisav3_sacador"}) {
    for (int index : {0, 3}) {
      SCOPED_TRACE(std::string(layout) + " index " + std::to_string(index));
      const auto run = run_remittance(layout, source_path(kDir + "titles.json"), index);
      EXPECT_EQ(run.bytes, "");
      ASSERT_EQ(run.ui.boxes.size(), 1u);
      EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
      EXPECT_EQ(run.ui.boxes[0].text, index == 0 ? "Layout \"CNAB240\" não disponível para o Banco Sofisa."
                                                 : "Layout não disponível para o Banco Sofisa.");
    }
  }
}

}  // namespace
}  // namespace cobranca
