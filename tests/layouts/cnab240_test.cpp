// FEBRABAN CNAB 240 and correspondent-bank (Autbank) remittances: golden files per bank and
// layout index, the batch structure of every CNAB 240 file, and the refused indexes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "golden_support.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/cnab240/";

struct GoldenCase {
  const char* layout;
  const char* request;  // under tests/golden/remessa/cnab240/; golden file <request>.<index>.rem
  int index;
};

// The CNAB 240 requests hold two titles of one remittance bank: the first with fine, interest,
// discount, protest days, wallet " 17", the company printing no boleto, a lower-case acceptance
// and a correspondent bank; the second with a guarantor, no protest days, an empty wallet, a
// one-character payer kind ("1"), a title number longer than its field with an accent, and
// lower-case letters in the bank numbers. Banks: 1 (Banco do Brasil), 756 (Sicoob), 341
// (Itaú) and 104 (a bank without a form of its own). The Autbank requests hold two titles,
// one of bank 237 with wallet "6" and a fine, one of bank 1 with a guarantor, for the
// remittance banks 212 (with the transfer notices), 623, 341 and 237.
constexpr GoldenCase kCases[] = {
    {"cnab240", "cnab240-bb", 0},
    {"cnab240", "cnab240-bb", 1},
    {"cnab240", "cnab240-sicoob", 0},
    {"cnab240", "cnab240-sicoob", 1},
    {"cnab240", "cnab240-itau", 0},
    {"cnab240", "cnab240-itau", 1},
    {"cnab240", "cnab240-caixa", 0},
    {"cnab240", "cnab240-caixa", 1},
    {"cnab240", "empty", 0},
    {"correspondente_autbank", "autbank-original", 1},
    {"correspondente_autbank", "autbank-pan", 1},
    {"correspondente_autbank", "autbank-itau", 1},
    {"correspondente_autbank", "autbank-bradesco", 1},
    {"correspondente_autbank", "autbank-original-empty", 1},
};

std::string golden_name(const GoldenCase& c) { return std::string(c.request) + "." + std::to_string(c.index) + ".rem"; }

std::string digits(std::size_t n, std::size_t width) {
  std::string s = std::to_string(n);
  return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
}

std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(start));
      break;
    }
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

TEST(Cnab240Remittance, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + golden_name(c));
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"), c.index);
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + golden_name(c)))));
  }
}

// Every CNAB 240 record is 240 columns (one byte each in the file); the segments are numbered
// 1, 2, 3... in positions 9-13 with their letters P, Q, R in turn; the batch trailer counts
// the batch's records (3 per title plus 2) and the file trailer the file's (3 per title plus 4).
TEST(Cnab240Remittance, EveryRecordIs240WideAndTheBatchCountsItsRecords) {
  for (const auto& c : kCases) {
    if (std::string(c.layout) != "cnab240") continue;
    SCOPED_TRACE(golden_name(c));
    const auto lines = records(run_remittance(c.layout, source_path(kDir + c.request + ".json"), c.index).bytes);
    ASSERT_GE(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 240u) << "record " << i + 1;
    const std::size_t segments = lines.size() - 4;
    ASSERT_EQ(segments % 3, 0u);
    EXPECT_EQ(lines[0].substr(7, 1), "0");
    EXPECT_EQ(lines[1].substr(7, 1), "1");
    for (std::size_t s = 0; s < segments; ++s) {
      const std::string& line = lines[2 + s];
      EXPECT_EQ(line.substr(7, 1), "3");
      EXPECT_EQ(line.substr(8, 5), digits(s + 1, 5)) << "segment " << s + 1;
      EXPECT_EQ(line[13], "PQR"[s % 3]);
    }
    const std::string& batch_trailer = lines[lines.size() - 2];
    const std::string& file_trailer = lines.back();
    EXPECT_EQ(batch_trailer.substr(7, 1), "5");
    EXPECT_EQ(batch_trailer.substr(17, 6), digits(segments + 2, 6));
    EXPECT_EQ(file_trailer.substr(3, 5), "99999");
    EXPECT_EQ(file_trailer.substr(23, 6), digits(lines.size(), 6));
  }
}

TEST(Cnab240Remittance, TwoTitlesGiveTenRecords) {
  const auto lines = records(run_remittance("cnab240", source_path(kDir + "cnab240-bb.json"), 0).bytes);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8].substr(17, 6), "000008");
  EXPECT_EQ(lines[8].substr(23), std::string(217, ' '));  // bank 1: no totals
  EXPECT_EQ(lines[9].substr(23, 6), "000010");
}

// Banco Original: a transfer notice after each detail, numbered on from the detail; the
// trailer's number is 2 x titles + 2. Other banks: titles + 2.
TEST(CorrespondentRemittance, RecordNumbersRunOnFromTheFirstRow) {
  struct Case {
    const char* request;
    std::vector<std::string> kinds_and_numbers;
  };
  const Case cases[] = {
      {"autbank-original", {"0000001", "1000002", "2000003", "1000004", "2000005", "9000006"}},
      {"autbank-pan", {"0000001", "1000002", "1000003", "9000004"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto lines = records(run_remittance("correspondente_autbank", source_path(kDir + c.request + ".json")).bytes);
    ASSERT_EQ(lines.size(), c.kinds_and_numbers.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), 400u);
      const std::string kind = i == 0 ? "0" : lines[i].substr(0, 1);
      EXPECT_EQ(kind + lines[i].substr(394), c.kinds_and_numbers[i]) << "record " << i + 1;
    }
  }
}

// The remittance bank of the correspondent layout is the dataset's parameter: without it the
// data layer's error reaches the host, and the file is left empty.
TEST(CorrespondentRemittance, MissingBankParameterReachesTheHost) {
  host::RemittanceScreen screen;
  host::load_request_json_text(R"({"layout_index": 1, "datasets": {"qryRemessaCNAB400": [{"SEQUENCIAL_LINHA": "000002"}]}})",
                               "inline", screen);
  const auto out = std::filesystem::temp_directory_path() / ("cobranca-autbank-" + std::to_string(::getpid()) + ".rem");
  screen.output_file = out.string();
  host::RecordingUi ui;
  screen.user_interface = &ui;
  Session session(Settings{});
  const RemittanceLayout* layout = find_remittance_layout("correspondente_autbank");
  ASSERT_NE(layout, nullptr);
  try {
    layout->routine(screen, session);
    ADD_FAILURE() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "qryRemessaCNAB400: Parameter 'CODIGO_BANCO' not found");
  }
  EXPECT_EQ(read_bytes(out.string()), "");
  EXPECT_TRUE(ui.boxes.empty());
  std::filesystem::remove(out);
}

struct Refusal {
  const char* layout;
  int index;
  const char* message;
};
constexpr Refusal kRefusals[] = {
    {"cnab240", 2, "Layout não disponível para o Banco informado."},
    {"cnab240", 3, "Layout não disponível para o Banco informado."},
    {"correspondente_autbank", 0, "Layout \"CNAB240\" não disponível para o Banco informado."},
    {"correspondente_autbank", 2, "Layout não disponível para o Banco informado."},
    {"correspondente_autbank", 3, "Layout não disponível para o Banco informado."},
};

TEST(Cnab240Remittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  for (const auto& r : kRefusals) {
    SCOPED_TRACE(std::string(r.layout) + " index " + std::to_string(r.index));
    const char* request = std::string(r.layout) == "cnab240" ? "cnab240-bb.json" : "autbank-original.json";
    const auto run = run_remittance(r.layout, source_path(kDir + request), r.index);
    EXPECT_EQ(run.bytes, "");
    ASSERT_EQ(run.ui.boxes.size(), 1u);
    EXPECT_EQ(run.ui.boxes[0].title, ".:: Erro ::.");
    EXPECT_EQ(run.ui.boxes[0].text, r.message);
  }
}

}  // namespace
}  // namespace cobranca
