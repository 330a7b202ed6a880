// Industrial do Brasil and Rendimento remittances: golden files for the five generators, the
// order and numbering of the type-5 and type-4 records, the refused layout choices.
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

const std::string kDir = "tests/golden/remessa/industrial/";

// Record type and record number (the last six columns) of every line.
std::vector<std::string> types_and_numbers(const std::string& file) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    const std::string line = file.substr(start, end - start);
    out.push_back(line.substr(0, 1) + ":" + line.substr(line.size() - 6));
    start = end + 2;
  }
  return out;
}

// titles: three rows.
//  1. guarantor, wallet "6", a title of bank 237, an invoice, fine 2 % ("0200", 4C
//     "0000000020000"), aceite "s", kind "RC", INSTRUCAO_2 "9 " (trimmed only by version 3 and
//     Rendimento), a 26-character SEU_NUMERO and a 35-character payer name (both cut), accented
//     names and addresses.
//  2. guarantor in wallet "4" (no type-5 record in versions 2 and 3), a title of bank 1 (140-142
//     "001"), an invoice, no fine with a null PORCENTAGEM_MULTA_4C (91-103 zeros), MOEDA 0.
//  3. no guarantor, no invoice, bank 33, fine 1.5 %, a 12-character title number: written whole
//     by Industrial do Brasil (the line grows to 402 columns), cut to 10 by Rendimento.
// company: TIPO_CNPJ_REMESSA "E" for a company that is a person: the company's name in the
// header, "03" (version 2) or its own "01" (version 3) in 2-3. empty: no rows.
struct GoldenCase {
  const char* layout;
  const char* request;
};
constexpr GoldenCase kCases[] = {
    {"industrial_brasil", "titles"},   {"industrial_brasilv2", "titles"}, {"industrial_brasilv3", "titles"},
    {"rendimento", "titles"},          {"rendimento_v2", "titles"},       {"industrial_brasilv2", "company"},
    {"industrial_brasilv3", "company"}, {"industrial_brasil", "empty"},   {"industrial_brasilv2", "empty"},
    {"industrial_brasilv3", "empty"},  {"rendimento", "empty"},           {"rendimento_v2", "empty"},
};

TEST(IndustrialRemittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

TEST(IndustrialRemittance, AddressAndInvoiceRecordsFollowTheirDetailAndTakeTheNextNumbers) {
  struct Case {
    const char* layout;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      // every guarantor gets its address; no invoice records
      {"industrial_brasil",
       {"0:000001", "1:000002", "5:000003", "1:000004", "5:000005", "1:000006", "9:000007"}},
      // wallet "4" sends no address: the invoice takes the number right after its detail
      {"industrial_brasilv2",
       {"0:000001", "1:000002", "5:000003", "4:000004", "1:000005", "4:000006", "1:000007", "9:000008"}},
      {"industrial_brasilv3",
       {"0:000001", "1:000002", "5:000003", "4:000004", "1:000005", "4:000006", "1:000007", "9:000008"}},
      // the host's numbers
      {"rendimento", {"0:000001", "1:000002", "1:000003", "1:000004", "9:000005"}},
      // the address whatever the wallet
      {"rendimento_v2",
       {"0:000001", "1:000002", "5:000003", "4:000004", "1:000005", "5:000006", "4:000007", "1:000008",
        "9:000009"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto run = run_remittance(c.layout, source_path(kDir + "titles.json"));
    EXPECT_EQ(types_and_numbers(run.bytes), c.records);
  }
}

TEST(IndustrialRemittance, OnlyCnab400IsAccepted) {
  struct Refusal {
    const char* layout;
    int index;
    const char* message;
  };
  constexpr Refusal kRefusals[] = {
      {"industrial_brasil", 0, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil."},
      {"industrial_brasil", 2, "Layout não disponível para o Banco Industrial do Brasil."},
      {"industrial_brasilv2", 0, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil."},
      {"industrial_brasilv2", 3, "Layout não disponível para o Banco Industrial do Brasil."},
      {"industrial_brasilv3", 0, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil."},
      {"industrial_brasilv3", 2, "Layout não disponível para o Banco Industrial do Brasil."},
      {"rendimento", 0, "Layout \"CNAB240\" não disponível para o Banco Rendimento."},
      {"rendimento", 2, "Layout não disponível para o Banco Rendimento."},
      {"rendimento_v2", 0, "Layout \"CNAB240\" não disponível para o Banco Rendimento."},
      {"rendimento_v2", 3, "Layout não disponível para o Banco Rendimento."},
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
