// Banco ABC Brasil (both versions) and Banco Pine remittances: golden files, the running
// numbers with the address and invoice records, and the refused layout choices.
#include <gtest/gtest.h>

#include <string>

#include "golden_support.h"
#include "remessa/format.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/pine_abc/";

// titles.json (remittance bank 246) and itau.json (341), three titles: the first at Bradesco
// (title bank 237), wallet 1, with correspondent's number, guarantor printed, invoice with key,
// a fine of 2 %; the second at Itaú (341), wallet 6, nosso número "abc45", no correspondent's
// number, no guarantor, no invoice, no fine (null rate); the third at 033, wallet 2, a long
// correspondent's number, guarantor printed, invoice without key, a fine of 2.75 %.
// no-company-code.json (Pine): an account without CODIGO_EMPRESA_BANCO and without a fine
// rate.
TEST(PineAbcRemittance, MatchesGoldenFiles) {
  struct Case {
    const char* layout;
    const char* request;
  };
  constexpr Case kCases[] = {
      {"abc_brasil", "titles"}, {"abc_brasilv2", "titles"}, {"pine", "titles"},
      {"abc_brasil", "itau"},   {"abc_brasilv2", "itau"},   {"pine", "no-company-code"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

// Records in order of writing, by their type and number: v2 writes the address record before
// the invoice record, Pine only the invoice record; both number every record.
TEST(PineAbcRemittance, ExtraRecordsAreNumberedInOrder) {
  struct Case {
    const char* layout;
    const char* types;
  };
  constexpr Case kCases[] = {
      {"abc_brasil", "01119"},
      {"abc_brasilv2", "015411549"},
      {"pine", "0141149"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.layout);
    const std::string file = run_remittance(c.layout, source_path(kDir + "titles.json")).bytes;
    std::string types;
    std::size_t n = 0;
    for (std::size_t at = 0; at < file.size(); at = file.find("\r\n", at) + 2) {
      ++n;
      types += file[at];
      EXPECT_EQ(file.substr(at + 394, 6), PadLeftZeros(std::to_string(n), 6));
    }
    EXPECT_EQ(types, c.types);
  }
}

TEST(PineAbcRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  struct Refusal {
    const char* layout;
    int index;
    const char* message;
  };
  constexpr Refusal kRefusals[] = {
      {"abc_brasil", 0, "Layout \"CNAB240\" não disponível para o Banco ABC Brasil."},
      {"abc_brasil", 2, "Layout não disponível para o Banco ABC Brasil."},
      {"abc_brasilv2", 0, "Layout \"CNAB240\" não disponível para o Banco ABC Brasil."},
      {"abc_brasilv2", 3, "Layout não disponível para o Banco ABC Brasil."},
      {"pine", 0, "Layout \"CNAB240\" não disponível para o Banco Pine S/A."},
      {"pine", 2, "Layout não disponível para o Banco Pine S/A."},
  };
  for (const auto& r : kRefusals) {
    SCOPED_TRACE(std::string(r.layout) + " index " + std::to_string(r.index));
    const auto run = run_remittance(r.layout, source_path(kDir + "titles.json"), r.index);
    EXPECT_EQ(run.bytes, "");
    ASSERT_EQ(run.ui.boxes.size(), 1u);
    EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
    EXPECT_EQ(run.ui.boxes[0].text, r.message);
  }
}

}  // namespace
}  // namespace cobranca
