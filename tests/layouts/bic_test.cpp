// BIC, Bocom BBM, Banco do Nordeste and Cruzeiro do Sul remittances: golden files, the record
// counters with the type-2 and type-7 records, BIC's daily fine, the refused layout choices,
// and the search helpers' ReplaceAll that BIC uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/search_helpers.h"
#include "golden_support.h"
#include "remessa/format.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/bic/";

std::vector<std::string> records_of(const std::string& file) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "record without CR LF";
      break;
    }
    records.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  return records;
}

std::string run_text(const std::string& layout, const std::string& request, int index = -1) {
  host::RemittanceScreen screen;
  host::load_request_json_text(request, "request", screen);
  if (index >= 0) screen.layout = index;
  screen.output_file =
      (std::filesystem::temp_directory_path() / ("cobranca-bic-" + std::to_string(::getpid()) + ".rem")).string();
  host::RecordingUi ui;
  screen.user_interface = &ui;
  Session session(Settings{});
  find_remittance_layout(layout)->routine(screen, session);
  std::string bytes = read_bytes(screen.output_file);
  std::filesystem::remove(screen.output_file);
  return bytes;
}

// titles.json, three titles: the first simple, wallet 09 printed by the company, a fine of
// 30.00 at 2.75 %, nosso número of 8; the second discounted (type 2, more than an abatement
// instruction: discount 10.00 and abatement 5.00), wallet 09 printed by the bank, no fine,
// nosso número "." (none), kind RC, no kind for BIC; the third pledged (type 4) with an
// invoice key and LAYOUT_REMESSA 2, a fine of 5.00 at 12 %, boleto-component amounts (1.50,
// 10.00, 5), kind XX. Q_BradescoRegistro7 holds the guarantor's address of the first row.
// empty.json: no rows.
TEST(BicRemittance, MatchesGoldenFiles) {
  struct Case {
    const char* layout;
    const char* request;
  };
  constexpr Case kCases[] = {
      {"bic", "titles"},          {"bocombbm", "titles"}, {"banconordeste", "titles"},
      {"cruzeirodosul", "titles"}, {"bic", "empty"},       {"bocombbm", "empty"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(BicRemittance, BocomWritesTheSameRecordsForCnab444) {
  const std::string request = source_path(kDir + "titles.json");
  EXPECT_EQ(run_remittance("bocombbm", request, 2).bytes, run_remittance("bocombbm", request, 1).bytes);
}

TEST(BicRemittance, BocomWithoutGuarantorAddressWritesNoTypeSeven) {
  const auto records = records_of(run_text("bocombbm", R"({"layout_index": 1, "datasets": {"qryRemessaCNAB400": [
      {"CPF_CNPJ_AVALISTA": "99", "NOSSO_NUMERO": "0"}, {"CPF_CNPJ_AVALISTA": "99", "NOSSO_NUMERO": ""}],
      "Q_BradescoRegistro7": {"params": {}, "rows": [{"CNPJ": "99", "ENDERECO": "   ", "CEP": "", "CIDADE": " ", "UF": ""}]}}})"));
  ASSERT_EQ(records.size(), 4u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].substr(0, 1), i == 0 ? "0" : i == 3 ? "9" : "1");
    EXPECT_EQ(records[i].substr(394), PadLeftZeros(std::to_string(i + 1), 6));
  }
  EXPECT_EQ(records[1].substr(70, 12), "000000000000");  // "0": no bank number
  EXPECT_EQ(records[2].substr(70, 12), "000000000000");  // empty: no bank number
}

// The daily charge of 161-173: the fine spread over 30 days, rounded to cents half to even.
TEST(BicRemittance, DailyFineIsTheFineOverThirtyDays) {
  struct Case {
    const char* fine;
    const char* mora;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"30.00", "0000000000050", "0000000000100"},
      {"5.00", "0000000000050", "0000000000017"},
      {"0.15", "0000000000050", "0000000000000"},  // 0.005: the even neighbour
      {"0.45", "0000000000050", "0000000000002"},  // 0.015
      {"1000", "0000000000050", "0000000003333"},
      {"0", "0000000000050", "0000000000050"},     // no fine: the daily interest
      {"-1", "77", "0000000000077"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fine);
    const auto records = records_of(run_text("bic", std::string(R"({"layout_index": 1, "datasets": {"qryRemessaCNAB400": [
        {"VALOR_MULTA": ")") + c.fine + R"(", "VALOR_MORA_DIARIA": ")" + c.mora + R"("}]}})"));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].substr(160, 13), c.expected);
  }
}

TEST(BicRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  struct Refusal {
    const char* layout;
    int index;
    const char* message;
  };
  constexpr Refusal kRefusals[] = {
      {"bic", 0, "Layout \"CNAB240\" não disponível para o Banco BIC."},
      {"bic", 2, "Layout não disponível para o Banco BIC."},
      {"bocombbm", 0, "Layout \"CNAB240\" não disponível para o Banco Bocom BBM."},
      {"bocombbm", 3, "Layout não disponível para o Banco Bocom BBM."},
      {"banconordeste", 0, "Layout \"CNAB240\" não disponível para o Banco do Nordeste."},
      {"banconordeste", 2, "Layout não disponível para o Banco do Nordeste."},
      {"cruzeirodosul", 0, "Layout \"CNAB240\" não disponível para o Banco Cruzeiro do Sul."},
      {"cruzeirodosul", 2, "Layout não disponível para o Banco Cruzeiro do Sul."},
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

TEST(ReplaceAll, ReplacesEveryOccurrenceOnce) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"a-b-a", "a", "aa", "aa-b-aa"},  // inserted text is not scanned again
      {"aaa", "aa", "b", "ba"},         // left to right, no overlap
      {"Aa", "a", "x", "Ax"},           // case-sensitive
      {"1.00", ".", "", "100"},
      {"abc", "", "x", "abc"},          // empty find: unchanged
      {"", "a", "b", ""},
      {"a**b***c", "**", "*", "a*b**c"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.expected);
  }
}

}  // namespace
}  // namespace cobranca
