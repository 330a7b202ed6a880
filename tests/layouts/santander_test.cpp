// Santander-group remittances: golden files for Santander, its V2.0 form, Banespa, Unibanco and
// Banco Real; the older generators on empty and partial bank queries.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "golden_support.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/santander/";

struct GoldenCase {
  const char* layout;
  const char* request;  // under tests/golden/remessa/santander/; expected <request>.<layout>.rem
};

// titles: a 10-character account with a lower-case digit (complement "I5X", Banespa "i5X"), a
// 7-character one (three blanks) and one of exactly 9 with its digit ("I89"); fines of 1.15 %
// ("40115"), none, and 10 % on a fine of 0.01 ("41000"); company-printed and bank-printed
// titles (agency, Unibanco remark); lower-case and accented names, address and city to cut and
// strip; a lower-case title number (kept by Santander, upper-cased by Unibanco); aceite "s";
// a 13-digit company registration (zero-filled, or blank-filled by Banespa and Unibanco);
// the titles' total 1727.5 in the trailer as 172750.
// long-values: identification of 22 digits, nosso número of 12, SEU_NUMERO of 28, title number
// of 14, all cut (not for Banespa, whose fields are never cut). empty: no rows.
constexpr GoldenCase kCases[] = {
    {"santander", "titles"},      {"santanderV2_0", "titles"},      {"banespa", "titles"},
    {"unibanco", "titles"},       {"santander", "long-values"},     {"santanderV2_0", "long-values"},
    {"unibanco", "long-values"},  {"santander", "empty"},           {"banespa", "empty"},
    {"unibanco", "empty"},
    // Two titles, each a title record and its message record: 2n + 2 lines.
    {"real", "real"},
};

TEST(SantanderRemittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(SantanderRemittance, RealHasNoLayoutChoice) {
  const std::string request = source_path(kDir + "real.json");
  const std::string expected = read_bytes(source_path(kDir + "real.real.rem"));
  for (int index : {0, 2, 3}) {
    SCOPED_TRACE(index);
    const auto run = run_remittance("real", request, index);
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_EQ(run.bytes, expected);
  }
}

TEST(SantanderRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  struct Refusal {
    const char* layout;
    int index;
    const char* message;
  };
  constexpr Refusal kRefusals[] = {
      {"santander", 0, "Layout \"CNAB240\" não disponível para o Banco Santander Banespa."},
      {"santander", 2, "Layout não disponível para o Banco Santander Banespa."},
      {"santanderV2_0", 0, "Layout \"CNAB240\" não disponível para o Banco Santander Banespa."},
      {"santanderV2_0", 3, "Layout não disponível para o Banco Santander Banespa."},
      {"banespa", 0, "Layout \"CNAB240\" não disponível para o Banco Santander Banespa."},
      {"banespa", 2, "Layout não disponível para o Banco Santander Banespa."},
      {"unibanco", 0, "Layout \"CNAB240\" não disponível para o Banco Unibanco."},
      {"unibanco", 2, "Layout não disponível para o Banco Unibanco."},
      {"unibanco", 3, "Layout não disponível para o Banco Unibanco."},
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

namespace cobranca {
namespace {

// The older generators read the host's bank queries, which always have their columns: an empty
// query writes the header and the trailer, a row without a column reads it as null (written as
// delivered: Banco Real's title and message stay on one line without QUEBRA), and a column of
// the host's own beyond the generator's list is accepted.
TEST(OlderBankDatasets, EmptyOrPartialQueriesStillWriteTheirRecords) {
  struct Case {
    const char* layout;
    const char* request;
    std::size_t records;
  };
  const Case cases[] = {
      {"itau", R"({"datasets": {}})", 2},
      {"itau", R"({"datasets": {"Q_ArquivoItau": []}})", 2},
      {"itau", R"({"datasets": {"Q_ArquivoItau": [{"NOME_EMPRESA": "X", "NUMERO_CONTA": "1"}]}})", 3},
      {"real", R"({"datasets": {"qryRemessaCNAB400": []}})", 2},
      {"real", R"({"datasets": {"Q_ArquivoReal": [{"NOME_EMPRESA": "X"}]}})", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    host::RemittanceScreen screen;
    host::load_request_json_text(c.request, "request", screen);
    const auto out = std::filesystem::temp_directory_path() / ("cobranca-older-" + std::to_string(::getpid()) + ".rem");
    screen.output_file = out.string();
    host::RecordingUi ui;
    screen.user_interface = &ui;
    Session session(Settings{});
    find_remittance_layout(c.layout)->routine(screen, session);
    const std::string file = testing::read_bytes(out.string());
    std::vector<std::string> records;
    for (std::size_t at = 0; at < file.size();) {
      const std::size_t end = file.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "record without CR LF";
      records.push_back(file.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(records.size(), c.records);
    EXPECT_EQ(records.front()[0], '0');
    EXPECT_EQ(records.back()[0], '9');
    EXPECT_TRUE(ui.boxes.empty());
    std::filesystem::remove(out);
  }
}

}  // namespace
}  // namespace cobranca
