// Bradesco remittances: golden files for the base layout and its four variants.
#include <gtest/gtest.h>

#include "golden_support.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

struct GoldenCase {
  const char* id;
  const char* layout;
  const char* request;  // under tests/golden/remessa/bradesco/
};

// two-titles: discounted collection with abatement, fine, lower-case accented and over-long
// names, bank number "12345678901P" and ".", kind of document DM and DS, a second portfolio,
// LAYOUT_REMESSA 2 with a null invoice key, a drawer/guarantor address for the type-7 record.
// invoice: both rows on LAYOUT_REMESSA 1, the second with an invoice (type-4 record) and no
// address for its guarantor (no type-7 record). empty: no rows.
constexpr GoldenCase kCases[] = {
    {"bradesco-1.1", "bradesco", "two-titles"},
    {"bradesco-1.2", "sifra_bradesco", "two-titles"},
    {"bradesco-1.3", "bradesco_factoring", "two-titles"},
    {"bradesco-1.4", "bradesco_sacador", "two-titles"},
    {"bradesco-1.5", "bradesco_sacador_registro7", "two-titles"},
    {"bradesco-2.1", "sifra_bradesco", "invoice"},
    {"bradesco-2.2", "bradesco_sacador_registro7", "invoice"},
    {"bradesco-2.3", "bradesco_factoring", "invoice"},
    {"bradesco-3.1", "bradesco", "empty"},
    {"bradesco-3.2", "sifra_bradesco", "empty"},
    {"bradesco-3.3", "bradesco_sacador_registro7", "empty"},
};

TEST(BradescoRemittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.layout + " " + c.request);
    const std::string dir = source_path("tests/golden/remessa/bradesco/");
    const auto run = run_remittance(c.layout, dir + c.request + ".json");
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(dir + c.request + "." + c.layout + ".rem")));
  }
}

struct Refusal {
  int index;
  const char* message;
};
constexpr Refusal kRefusals[] = {
    {0, "Layout \"CNAB240\" não disponível para o Banco Bradesco."},
    {3, "Layout não disponível para o Banco Bradesco."},
    {7, "Layout não disponível para o Banco Bradesco."},
};

TEST(BradescoRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  for (const char* layout : {"bradesco", "sifra_bradesco", "bradesco_factoring", "bradesco_sacador",
                             "bradesco_sacador_registro7"}) {
    for (const auto& r : kRefusals) {
      SCOPED_TRACE(std::string(layout) + " index " + std::to_string(r.index));
      const auto run = run_remittance(layout, source_path("tests/golden/remessa/bradesco/two-titles.json"), r.index);
      EXPECT_EQ(run.bytes, "");
      ASSERT_EQ(run.ui.boxes.size(), 1u);
      EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
      EXPECT_EQ(run.ui.boxes[0].text, r.message);
    }
  }
}

TEST(BradescoRemittance, IndexTwoWritesTheSameFileAsIndexOne) {
  const std::string request = source_path("tests/golden/remessa/bradesco/two-titles.json");
  EXPECT_EQ(run_remittance("bradesco", request, 2).bytes, run_remittance("bradesco", request, 1).bytes);
}

}  // namespace
}  // namespace cobranca
