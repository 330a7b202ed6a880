// Factoring remittances on the compact and FATURIZACAO models: golden files for the five
// members, the Kobold check digit of the embedded database, Credit Partners' invoice and fine
// records, and the refused layout indexes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "golden_support.h"
#include "host/erp_database.h"
#include "test_database.h"
#include "session/database.h"
#include "session/session.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/factoring/";

// A fresh scratch folder, removed with its files.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cobranca-factoring-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

Settings test_settings() { return Settings{std::getenv("COBRANCA_ROLE_PASSWORD"), ""}; }

// An empty ERP database and a session connected to it (Kobold asks it for check digits).
class FactoringRemittance : public ::testing::Test {
 protected:
  void SetUp() override {
    database = std::make_unique<testing::TestDatabase>(tmp.file(""), /*demo=*/false, test_settings());
    // On a server the block's user and password are the login's: the test server trusts its
    // local accounts.
    if (database->server()) session.connect(ConnectionBlock{database->connection(), "", "", "1"});
    else session.connect(ConnectionBlock{database->connection(), "quiba", "secret", "1"});
  }

  testing::RemittanceRun run(const std::string& suffix, const std::string& request, int layout_index = -1,
                             Session* with = nullptr) {
    testing::RemittanceRun r;
    const RemittanceLayout* layout = find_remittance_layout(suffix);
    EXPECT_NE(layout, nullptr) << suffix;
    host::RemittanceScreen screen;
    host::load_request_json(source_path(kDir + request + ".json"), screen);
    if (layout_index >= 0) screen.layout = layout_index;
    const std::string out = tmp.file(suffix + ".rem");
    screen.output_file = out;
    screen.user_interface = &r.ui;
    layout->routine(screen, with ? *with : session);
    r.bytes = read_bytes(out);
    return r;
  }

  ScratchDir tmp;
  std::unique_ptr<testing::TestDatabase> database;
  Session session{test_settings()};
};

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

TEST_F(FactoringRemittance, KoboldCheckDigitOfTheDatabase) {
  struct Case {
    const char* number;
    const char* digit;
  };
  const Case cases[] = {
      {"1900000000002", "8"},  // 2*2 + 9*7 + 1*2 = 69, remainder 3
      {"6", "P"},              // remainder 1
      {"14", "0"},             // remainder 0
      {"19-00000.00000-2", "8"},  // other characters ignored
      {"1234567", "4"},        // weights 2..7 then 2 again: 7*2+6*3+5*4+4*5+3*6+2*7+1*2 = 106
      {"", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    auto q = session.db().query("SELECT QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD(:P_NUMERO) DIGITO\nFROM DUAL");
    q->bind("P_NUMERO", Value(std::string(c.number)));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(value_text(q->get("DIGITO")), c.digit);
  }
  EXPECT_TRUE(is_null(scalar(session.db(), "SELECT QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD(NULL) FROM DUAL")));
}

// titles: a title with invoice and fine, company registration "02", discounted collection, a
// short phone; a title without bank number ("."), invoice or fine, with abatement-only
// instructions and a long phone; a title whose bank number has 11 characters and that has a fine
// but no invoice. Every record stays 400 columns wide.
TEST_F(FactoringRemittance, MatchesGoldenFiles) {
  for (const char* layout : {"trend_bank", "kobold", "zfac", "creditpartners", "factoring_na"}) {
    SCOPED_TRACE(layout);
    const auto r = run(layout, "titles");
    EXPECT_TRUE(r.ui.boxes.empty());
    EXPECT_TRUE(same_file(r.bytes, read_bytes(source_path(kDir + "titles." + layout + ".rem"))));
    for (const auto& line : records(r.bytes)) EXPECT_EQ(line.size(), 400u);
  }
}

// Detail, then the invoice record (type 4) when the title has a sales invoice, then the fine
// record (type 3) when it has a fine, all numbered in the order written; the trailer counts them.
TEST_F(FactoringRemittance, CreditPartnersNumbersInvoiceAndFineRecords) {
  const auto lines = records(run("creditpartners", "titles").bytes);
  ASSERT_EQ(lines.size(), 8u);
  const std::string types = "01431139";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string number = six_digits(i + 1);
    EXPECT_EQ(lines[i][0], types[i]) << "record " << i + 1;
    EXPECT_EQ(lines[i].substr(394), number) << "record " << i + 1;
  }
  // The same titles on Factoring NA: no type 4 or 3, the host's numbers.
  const auto na = records(run("factoring_na", "titles").bytes);
  ASSERT_EQ(na.size(), 5u);
  EXPECT_EQ(na.back().substr(394), "000005");
}

// Titles without a bank number ("." or "0") never reach the database; any other asks it, and a
// session without a connection stops the run.
TEST_F(FactoringRemittance, KoboldAsksTheDatabaseOnlyForNumberedTitles) {
  Session unconnected{test_settings()};
  EXPECT_THROW(run("kobold", "titles", -1, &unconnected), NotConnected);
  const auto r = run("kobold", "unnumbered", -1, &unconnected);
  const auto lines = records(r.bytes);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(62, 10), "000000000.");
  EXPECT_EQ(lines[2].substr(62, 10), "0000000000");
}

TEST_F(FactoringRemittance, EmptyRemittanceHasHeaderAndTrailer) {
  struct Case {
    const char* layout;
    const char* trailer_number;
  };
  const Case cases[] = {{"trend_bank", "000000"}, {"kobold", "000000"},        {"zfac", "000000"},
                        {"creditpartners", "000002"}, {"factoring_na", "000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto lines = records(run(c.layout, "empty").bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(394), "000001");
    EXPECT_EQ(lines[1], "9" + std::string(393, ' ') + c.trailer_number);
  }
}

TEST_F(FactoringRemittance, UnsupportedIndexShowsTheMembersMessage) {
  struct Member {
    const char* layout;
    const char* cnab240;
    const char* other;
  };
  const Member members[] = {
      {"trend_bank", "Layout \"CNAB240\" não disponível para o Banco TrendBank.",
       "Layout não disponível para o Banco TrendBank."},
      {"kobold", "Layout \"CNAB240\" não disponível para a Factoring Kobold.",
       "Layout não disponível para a Factoring Kobold."},
      {"zfac", "Layout \"CNAB240\" não disponível para a Factoring ZFAC.",
       "Layout não disponível para a Factoring ZFAC."},
      {"creditpartners", "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil.",
       "Layout não disponível para o Banco Industrial do Brasil."},
      {"factoring_na", "Layout \"CNAB240\" não disponível para a Factoring NA.",
       "Layout não disponível para a Factoring NA."},
  };
  for (const auto& m : members) {
    for (int index : {0, 2, 3}) {
      SCOPED_TRACE(std::string(m.layout) + " index " + std::to_string(index));
      const auto r = run(m.layout, "titles", index);
      EXPECT_EQ(r.bytes, "");
      ASSERT_EQ(r.ui.boxes.size(), 1u);
      EXPECT_EQ(r.ui.boxes[0].title, ".:: Erro ::.");
      EXPECT_EQ(r.ui.boxes[0].text, index == 0 ? m.cnab240 : m.other);
    }
  }
}

}  // namespace
}  // namespace cobranca
