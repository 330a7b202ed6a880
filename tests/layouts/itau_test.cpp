// Itaú remittances: golden files for the jan/00 layout (400 and 444 columns), its Evolut form,
// and the older layout on Q_ArquivoItau.
#include <gtest/gtest.h>

#include "golden_support.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/itau/";

struct GoldenCase {
  const char* layout;
  const char* request;  // under tests/golden/remessa/itau/
  int index;
  const char* expected;
};

// two-titles: identification and names to cut (16-digit identification, 45-character company
// name written with its accents, lower-case accented payer, district and city), title numbers
// of 12 and 3 characters, nosso número of 9 characters, 3-digit second instruction, daily
// interest "6.5" (rounded to 7), aceite "s", a printed drawer/guarantor with an apostrophe,
// null protest days, a null invoice key (44 blanks), a parent company for the 444 header.
// no-parent: a null parent company, a 9-digit remittance number, an empty nosso número.
// empty: no rows.
// The Evolut form writes its 400-column file exactly as jan/00 does.
constexpr GoldenCase kCases[] = {
    {"itau_jan00", "two-titles", 1, "two-titles.itau_jan00.400.rem"},
    {"itau_jan00", "two-titles", 2, "two-titles.itau_jan00.444.rem"},
    {"itau_jan00Evolut", "two-titles", 1, "two-titles.itau_jan00.400.rem"},
    {"itau_jan00Evolut", "two-titles", 2, "two-titles.itau_jan00Evolut.444.rem"},
    {"itau_jan00", "no-parent", 1, "no-parent.itau_jan00.400.rem"},
    {"itau_jan00", "no-parent", 2, "no-parent.itau_jan00.444.rem"},
    {"itau_jan00Evolut", "no-parent", 1, "no-parent.itau_jan00.400.rem"},
    {"itau_jan00Evolut", "no-parent", 2, "no-parent.itau_jan00Evolut.444.rem"},
    {"itau_jan00", "empty", 1, "empty.itau_jan00.400.rem"},
    {"itau_jan00", "empty", 2, "empty.itau_jan00.444.rem"},
    {"itau_jan00Evolut", "empty", 1, "empty.itau_jan00.400.rem"},
    {"itau_jan00Evolut", "empty", 2, "empty.itau_jan00Evolut.444.rem"},
    // The older layout has no layout choice: any index writes the same file.
    {"itau", "arquivo-itau", 1, "arquivo-itau.itau.rem"},
    {"itau", "arquivo-itau", 0, "arquivo-itau.itau.rem"},
    {"itau", "arquivo-itau", 2, "arquivo-itau.itau.rem"},
};

TEST(ItauRemittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request + " index " + std::to_string(c.index));
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"), c.index);
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.expected))));
  }
}

TEST(ItauRemittance, RecordWidthsOfEachForm) {
  struct Widths {
    const char* layout;
    int index;
    std::size_t header, detail, trailer;
  };
  constexpr Widths kWidths[] = {
      {"itau_jan00", 1, 400, 400, 400},
      {"itau_jan00", 2, 444, 444, 444},
      {"itau_jan00Evolut", 1, 400, 400, 400},
      {"itau_jan00Evolut", 2, 400, 444, 400},
  };
  for (const auto& w : kWidths) {
    SCOPED_TRACE(std::string(w.layout) + " index " + std::to_string(w.index));
    const auto run = run_remittance(w.layout, source_path(kDir + "two-titles.json"), w.index);
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    for (std::size_t end; (end = run.bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      lengths.push_back(end - start);
    EXPECT_EQ(start, run.bytes.size()) << "bytes after the last line end";
    EXPECT_EQ(lengths, (std::vector<std::size_t>{w.header, w.detail, w.detail, w.trailer}));
  }
}

TEST(ItauRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  struct Refusal {
    int index;
    const char* message;
  };
  constexpr Refusal kRefusals[] = {
      {0, "Layout \"CNAB240\" não disponível para o Banco Itaú."},
      {3, "Layout não disponível para o Banco Itaú."},
      {9, "Layout não disponível para o Banco Itaú."},
  };
  for (const char* layout : {"itau_jan00", "itau_jan00Evolut"}) {
    for (const auto& r : kRefusals) {
      SCOPED_TRACE(std::string(layout) + " index " + std::to_string(r.index));
      const auto run = run_remittance(layout, source_path(kDir + "two-titles.json"), r.index);
      EXPECT_EQ(run.bytes, "");
      ASSERT_EQ(run.ui.boxes.size(), 1u);
      EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
      EXPECT_EQ(run.ui.boxes[0].text, r.message);
    }
  }
}

}  // namespace
}  // namespace cobranca
