// Votorantim, UBS Pactual, Rural, Banestes and Banco Paulista remittances: golden files, the
// refused layout choices, and Paulista's message record read from a small ERP database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "remessa/format.h"
#include "golden_support.h"
#include "host/erp_database.h"
#include "test_database.h"
#include "session/database.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::run_remittance;
using testing::same_file;
using testing::source_path;

const std::string kDir = "tests/golden/remessa/votorantim/";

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

// titles.json, three titles: the first with guarantor, instruction 24, a fine of 2 %, protest
// in 5 days, a 10-character nosso número and messages in the database (the newest of two rows
// counts); the second without guarantor, fine or protest days, nosso número "12345", aceite
// "n", bank-printed; the third with guarantor under instruction 02, a fine of 2.75 %, nosso
// número "  ab12  ", the daily interest as the number 150, and a long message of seven lines
// with blank lines and a doubled "*". Accented, lower-case names throughout; the company
// registers its own remittances ("E"). agency.json: one title under the agency's registration.
TEST(VotorantimRemittance, MatchesGoldenFiles) {
  struct Case {
    const char* layout;
    const char* request;
  };
  constexpr Case kCases[] = {
      {"votorantim", "titles"}, {"ubspactual", "titles"}, {"rural", "titles"},
      {"banestes", "titles"},   {"banestes", "agency"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.request);
    const auto run = run_remittance(c.layout, source_path(kDir + c.request + ".json"));
    EXPECT_TRUE(run.ui.boxes.empty());
    EXPECT_TRUE(same_file(run.bytes, read_bytes(source_path(kDir + c.request + "." + c.layout + ".rem"))));
  }
}

// Banestes: the detail of a title with guarantor under instruction 24 is followed by the
// drawer/guarantor record, and the numbering runs on through it.
TEST(VotorantimRemittance, BanestesNumbersItsGuarantorRecord) {
  const auto run = run_remittance("banestes", source_path(kDir + "titles.json"));
  const auto records = records_of(run.bytes);
  ASSERT_EQ(records.size(), 6u);
  const char* kinds[] = {"0", "1", "1", "1", "1", "9"};
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].size(), 400u);
    EXPECT_EQ(records[i].substr(0, 1), kinds[i]);
    EXPECT_EQ(records[i].substr(394), PadLeftZeros(std::to_string(i + 1), 6));
  }
  EXPECT_EQ(records[2].substr(139, 40), "FUNDO DE INVESTIMENTO EM DIREITOS CREDIT");  // guarantor record
  // Position 93: the company's one-digit kind from "02".
  EXPECT_EQ(records[1].substr(92, 15), "212345678000190");
}

TEST(VotorantimRemittance, UnsupportedIndexShowsErrorAndLeavesEmptyFile) {
  struct Refusal {
    const char* layout;
    int index;
    const char* message;
  };
  constexpr Refusal kRefusals[] = {
      {"votorantim", 0, "Layout \"CNAB240\" não disponível para o Banco Votorantim."},
      {"votorantim", 2, "Layout não disponível para o Banco Votorantim."},
      {"ubspactual", 0, "Layout \"CNAB240\" não disponível para o Banco Itaú."},
      {"ubspactual", 2, "Layout não disponível para o Banco Itaú."},
      {"rural", 0, "Layout \"CNAB240\" não disponível para o Banco Rural."},
      {"rural", 3, "Layout não disponível para o Banco Rural."},
      {"banestes", 0, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil."},
      {"banestes", 2, "Layout não disponível para o Banco Banestes."},
      {"paulista", 0, "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil."},
      {"paulista", 2, "Layout não disponível para o Banco Paulista."},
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

// Banco Paulista on a database with the demo data and the boleto messages of boletos.json.
class PaulistaRemittance : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("cobranca-paulista-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Settings settings;
    settings.role_password = "test-role-password";
    database_ = std::make_unique<testing::TestDatabase>(dir_, /*demo=*/true, settings);
    db_path_ = database_->connection();
    host::load_database(db_path_, source_path(kDir + "boletos.json"));
    session_ = std::make_unique<Session>(settings);
    session_->connect(ConnectionBlock{db_path_, "", "", "1"});
  }
  void TearDown() override {
    session_.reset();
    database_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string run(const std::string& request_text, host::RecordingUi* ui = nullptr) {
    host::RemittanceScreen screen;
    host::load_request_json_text(request_text, "request", screen);
    screen.output_file = (dir_ / "out.rem").string();
    host::RecordingUi own;
    screen.user_interface = ui ? ui : &own;
    find_remittance_layout("paulista")->routine(screen, *session_);
    return read_bytes(screen.output_file);
  }

  // A one-title request for title 2001, whose only message is `message`.
  std::vector<std::string> message_lines(const Value& message) {
    Database& db = session_->db();
    execute(db, "DELETE FROM QUIBA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 2001");
    execute(db,
            "INSERT INTO QUIBA_FIN.TITULO_RECEBER_BOLETO (SEQUENCIAL_TITULO_RECEBER, DATA_CRIACAO, "
            "MENSAGEM_COMPLETA) VALUES (2001, '2026-12-01', :m)",
            {{"m", message}});
    const auto records = records_of(run(kOneTitle));
    EXPECT_EQ(records.size(), 4u);
    std::vector<std::string> lines;
    if (records.size() != 4) return lines;
    const std::string& r = records[2];
    EXPECT_EQ(r.substr(0, 2), "21");
    for (int i = 0; i < 5; ++i) {
      const std::string slot = r.substr(37 + static_cast<std::size_t>(i) * 70, 70);
      EXPECT_EQ(slot.back(), '3');
      lines.push_back(slot.substr(0, 69));
    }
    return lines;
  }

  static constexpr const char* kOneTitle =
      R"({"layout_index": 1, "datasets": {"qryRemessaCNAB400": [
          {"CODIGO_EMPRESA_BANCO": "98765", "SEQUENCIAL_TITULO_RECEBER": 2001, "SEU_NUMERO": "x"}]}})";

  std::filesystem::path dir_;
  std::unique_ptr<testing::TestDatabase> database_;
  std::string db_path_;
  std::unique_ptr<Session> session_;
};

TEST_F(PaulistaRemittance, MatchesGoldenFiles) {
  for (const char* request : {"titles", "agency"}) {
    SCOPED_TRACE(request);
    host::RecordingUi ui;
    const std::string bytes = run(read_bytes(source_path(kDir + request + ".json")), &ui);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(same_file(bytes, read_bytes(source_path(kDir + request + ".paulista.rem"))));
  }
}

TEST_F(PaulistaRemittance, MessageTextBecomesFiveLines) {
  auto pad = [](const std::string& s) { return PadRight(s, 69); };
  const std::string blank(69, ' ');
  struct Case {
    Value message;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      // CR LF: the doubled "*" becomes one, so no blank line comes between.
      {Value(std::string("Linha 1\r\nLinha 2")), {pad("Linha 1"), pad("Linha 2"), blank, blank, blank}},
      // Blank lines vanish; pieces are trimmed, the rest after the last break is not.
      {Value(std::string("  A  \n\n\nB\r\n  C  ")), {pad("A"), pad("B"), pad("  C  "), blank, blank}},
      // "**" typed in the text is one break; lines beyond the fifth are not written.
      {Value(std::string("1**2*3\n4\n5\n6\n7\n8\n9")), {pad("1"), pad("2"), pad("3"), pad("4"), pad("5")}},
      // Cut to 69, accents stripped after the cut.
      {Value(std::string(70, 'x') + "\nAção"), {std::string(69, 'x'), pad("Acao"), blank, blank, blank}},
      // A message row without text still gives the record, with blank lines.
      {Value(), {blank, blank, blank, blank, blank}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(value_text(c.message));
    EXPECT_EQ(message_lines(c.message), c.lines);
  }
}

TEST_F(PaulistaRemittance, UnreadableMessagesLeaveTheTitleWithoutMessageRecord) {
  execute(session_->db(), "DROP TABLE QUIBA_FIN.TITULO_RECEBER_BOLETO");
  const auto records = records_of(run(kOneTitle));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].substr(0, 1), "1");
  EXPECT_EQ(records[2], "9" + std::string(393, ' ') + "000003");
}

TEST(PaulistaWithoutDatabase, TitleWithMessagesNeedsTheConnection) {
  host::RemittanceScreen screen;
  host::load_request_json(source_path(kDir + "titles.json"), screen);
  screen.output_file = (std::filesystem::temp_directory_path() / ("cobranca-paulista-nodb-" + std::to_string(::getpid()))).string();
  host::RecordingUi ui;
  screen.user_interface = &ui;
  Session session(Settings{});
  EXPECT_THROW(find_remittance_layout("paulista")->routine(screen, session), NotConnected);
  std::filesystem::remove(screen.output_file);
}

}  // namespace
}  // namespace cobranca
