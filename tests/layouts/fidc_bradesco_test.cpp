// FIDC remittances on the Bradesco model: golden files for the seven members, the running
// record numbers with and without type-7 records, and the refused layout indexes.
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

const std::string kDir = "tests/golden/remessa/fidc_bradesco/";

std::string six_digits(std::size_t n) {
  const std::string digits = std::to_string(n);
  return std::string(6 - digits.size(), '0') + digits;
}

std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    out.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

// titles: a discounted-collection title with fine 0250, bank number "123" (NOSSO_NUMERO) and
// "12345678901p" (NOSSO_NUMERO_BRADESCO), lower-case accented names, a printed guarantor and
// LAYOUT_REMESSA 2 with its invoice key; then a title of another portfolio and account whose
// numbers are "." and null, abatement-only instructions and LAYOUT_REMESSA 1. The guarantor of the
// first row has an address in Q_BradescoRegistro7. The request asks for CNAB 444; the members
// that accept only CNAB 400 run it as index 1.
struct GoldenCase {
  const char* layout;
  const char* request;
  int index;
};
constexpr GoldenCase kCases[] = {
    {"athena", "titles", -1},        {"qi_quata", "titles", -1},  {"uy3", "titles", -1},
    {"finaxis", "titles", -1},       {"sulinvest", "titles", 1},  {"vale_cred", "titles", 1},
    {"sifra_opiniao", "titles", 1},  {"qi_quata", "no-address", -1},
};

TEST(FidcBradescoRemittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"), c.index);
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

// Record types and numbers in the order written: the type-7 record follows each detail when the
// first row's guarantor has an address, and the trailer counts every record.
TEST(FidcBradescoRemittance, RunningNumbersCountTypeSevenRecords) {
  struct Case {
    const char* layout;
    const char* request;
    const char* types;
    std::vector<std::size_t> widths;
  };
  const Case cases[] = {
      {"athena", "titles", "0119", {400, 444, 400, 400}},
      {"qi_quata", "titles", "017179", {400, 444, 400, 400, 400, 400}},
      {"uy3", "titles", "017179", {400, 444, 400, 400, 400, 400}},
      {"finaxis", "titles", "017179", {400, 444, 400, 400, 400, 400}},
      {"qi_quata", "no-address", "0119", {400, 444, 400, 400}},
      {"uy3", "no-address", "0119", {400, 444, 400, 400}},
      {"finaxis", "no-address", "0119", {400, 444, 400, 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto lines = records(run_remittance(c.layout, source_path(kDir + c.request + ".json")).bytes);
    ASSERT_EQ(lines.size(), c.widths.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), c.widths[i]) << "record " << i + 1;
      EXPECT_EQ(lines[i][0], c.types[i]) << "record " << i + 1;
      const std::string number = six_digits(i + 1);
      EXPECT_EQ(lines[i].substr(394, 6), number) << "record " << i + 1;
    }
  }
}

// No rows: header and trailer; the counting members number the trailer 2, the others take the
// host's (empty) TOTAL_LINHAS.
TEST(FidcBradescoRemittance, EmptyRemittanceHasHeaderAndTrailer) {
  struct Case {
    const char* layout;
    const char* trailer_number;
  };
  const Case cases[] = {{"athena", "000002"},   {"qi_quata", "000002"},  {"uy3", "000002"},
                        {"finaxis", "000002"},  {"sulinvest", "000000"}, {"vale_cred", "000000"},
                        {"sifra_opiniao", "000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto lines = records(run_remittance(c.layout, source_path(kDir + "empty.json")).bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(394), "000001");
    EXPECT_EQ(lines[1], "9" + std::string(393, ' ') + c.trailer_number);
  }
}

TEST(FidcBradescoRemittance, UnsupportedIndexShowsTheMembersMessage) {
  struct Refusal {
    const char* layout;
    int index;
    const char* message;
  };
  const Refusal refusals[] = {
      {"athena", 0, "Layout \"CNAB240\" não disponível para o Banco Athena."},
      {"athena", 3, "Layout não disponível para o Banco Athena."},
      {"qi_quata", 0, "Layout \"CNAB240\" não disponível para o Banco QI SCD."},
      {"qi_quata", 3, "Layout não disponível para o Banco QI SCD."},
      {"uy3", 0, "Layout \"CNAB240\" não disponível para o Banco UY3."},
      {"uy3", 3, "Layout não disponível para o Banco UY3."},
      {"finaxis", 0, "Layout \"CNAB240\" não disponível para o Banco Finaxis."},
      {"finaxis", 3, "Layout não disponível para o Banco Finaxis."},
      {"sulinvest", 0, "Layout \"CNAB240\" não disponível para o Banco Bradesco."},
      {"sulinvest", 2, "Layout não disponível para o Banco Bradesco."},
      {"vale_cred", 0, "Layout \"CNAB240\" não disponível para a factoring Vale Cred."},
      {"vale_cred", 2, "Layout não disponível para a Factoring Vale Cred."},
      {"sifra_opiniao", 0, "Layout \"CNAB240\" não disponível para o Banco Sifra - Opiniao."},
      {"sifra_opiniao", 2, "Layout não disponível para o Banco Bradesco."},
      {"sifra_opiniao", 3, "Layout não disponível para o Banco Bradesco."},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(std::string(r.layout) + " index " + std::to_string(r.index));
    const auto run = run_remittance(r.layout, source_path(kDir + "titles.json"), r.index);
    EXPECT_EQ(run.bytes, "");
    ASSERT_EQ(run.ui.boxes.size(), 1u);
    EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
    EXPECT_EQ(run.ui.boxes[0].text, r.message);
  }
}

// CNAB 400 and CNAB 444 write the same file: the invoice key depends on LAYOUT_REMESSA only.
TEST(FidcBradescoRemittance, IndexOneAndTwoWriteTheSameFile) {
  for (const char* layout : {"athena", "qi_quata", "uy3", "finaxis"}) {
    SCOPED_TRACE(layout);
    const std::string request = source_path(kDir + "titles.json");
    EXPECT_EQ(run_remittance(layout, request, 1).bytes, run_remittance(layout, request, 2).bytes);
  }
}

}  // namespace
}  // namespace cobranca
