// Caixa, Sicredi and Sicoob remittances and the boleto message template: golden files per
// export on a small ERP database (templates with every placeholder and line breaks), the
// record counters and message records, the wrap of the version 1 message, the refused
// indexes and the template's failures.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "golden_support.h"
#include "host/erp_database.h"
#include "remessa/caixa/boleto_message.h"
#include "session/sqlite_database.h"
#include "test_database.h"

namespace cobranca {
namespace {

using testing::read_bytes;
using testing::same_file;
using testing::source_path;

std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(at));
      break;
    }
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::string digits6(std::size_t n) {
  std::string s = std::to_string(n);
  return std::string(6 - s.size(), '0') + s;
}

// The ERP database of tests/golden/remessa/cooperativas/erp.json: the templates of banks 738
// and 748, titles 2001 (invoice 123456, order 9001, customer 7001, agent 33) and 2002
// (customer 7002, no agent, no invoice or order).
class BoletoDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("cobranca-coop-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Settings settings;
    settings.role_password = "test-role-password";
    database_ = std::make_unique<testing::TestDatabase>(dir_, /*demo=*/false, settings);
    const std::string db = database_->connection();
    host::load_database(db, source_path("tests/golden/remessa/cooperativas/erp.json"));
    session_ = std::make_unique<Session>(settings);
    session_->log_folder = (dir_ / "log").string();
    session_->connect(ConnectionBlock{db, "", "", "1"});
  }
  void TearDown() override {
    session_.reset();
    database_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  testing::RemittanceRun run(const std::string& layout, const std::string& request, int index = -1) {
    testing::RemittanceRun r;
    host::RemittanceScreen screen;
    host::load_request_json(request.front() == '/' ? request : source_path(request), screen);
    if (index >= 0) screen.layout = index;
    const auto out = dir_ / (layout + ".rem");
    screen.output_file = out.string();
    screen.user_interface = &r.ui;
    find_remittance_layout(layout)->routine(screen, *session_);
    r.bytes = read_bytes(out.string());
    return r;
  }

  std::filesystem::path dir_;
  std::unique_ptr<testing::TestDatabase> database_;
  std::unique_ptr<Session> session_;
};

struct GoldenCase {
  const char* layout;
  const char* request;  // golden file: the request's name, the layout and the index
  int index;
};

// Caixa: a title the bank prints (registered, protest, fine, abatement, invoice and order
// linked), one the company prints (unregistered, devolution days, no fine), one the bank
// prints with no link and no abatement. Sicredi: the company prints with guarantor and
// discount; the bank prints, registered, with a fine of 1.555%; the bank prints, unregistered,
// guarantor and discount, no title key. Sicoob: the guarantor as the company with the two
// fixed instructions, fine and interest; the company itself with none.
constexpr GoldenCase kCases[] = {
    {"caixa", "tests/golden/remessa/caixa/titles", 1},
    {"caixav2", "tests/golden/remessa/caixa/titles", 1},
    {"sicredi", "tests/golden/remessa/cooperativas/sicredi", 1},
    {"sicrediv1", "tests/golden/remessa/cooperativas/sicredi", 1},
    {"sicoob", "tests/golden/remessa/cooperativas/sicoob", 0},
    {"sicoob", "tests/golden/remessa/cooperativas/sicoob", 1},
};

std::string golden(const GoldenCase& c) {
  return std::string(c.request) + "." + c.layout + "." + std::to_string(c.index) + ".rem";
}

TEST_F(BoletoDatabase, MatchesGoldenFiles) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(golden(c));
    const auto r = run(c.layout, std::string(c.request) + ".json", c.index);
    EXPECT_TRUE(r.ui.boxes.empty());
    EXPECT_TRUE(same_file(r.bytes, read_bytes(source_path(golden(c)))));
    // The base Sicredi version writes the first title's seven-character customer code whole into
    // its 9(5) fields (version 1 keeps the last five): those two records are 402 wide.
    if (std::string(c.layout) == "sicredi") continue;
    const std::size_t width = std::string(c.layout) == "sicoob" && c.index == 0 ? 240 : 400;
    for (const auto& line : records(r.bytes)) EXPECT_EQ(line.size(), width) << line;
  }
}

// Caixa and Sicredi number their records themselves: the header is 1, every further record adds
// 1, the trailer carries the last. Which records each title gives, by type.
TEST_F(BoletoDatabase, RecordsAndCounters) {
  struct Case {
    const char* layout;
    const char* request;
    const char* types;  // first character of each record
  };
  const Case cases[] = {
      {"caixa", "tests/golden/remessa/caixa/titles.json", "0121129"},
      {"caixav2", "tests/golden/remessa/caixa/titles.json", "0121129"},
      {"sicredi", "tests/golden/remessa/cooperativas/sicredi.json", "01671212679"},
      {"sicrediv1", "tests/golden/remessa/cooperativas/sicredi.json", "012671212679"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto lines = records(run(c.layout, c.request).bytes);
    std::string types;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      types.push_back(lines[i][0]);
      EXPECT_EQ(lines[i].substr(lines[i].size() - 6), digits6(i + 1)) << "record " << i + 1;
    }
    EXPECT_EQ(types, c.types);
  }
}

// The message records as written: Caixa six 40-column slices and Sicredi four 80-column slices
// of the template with its line breaks made blanks; Sicredi version 1 the first four wrapped
// lines of the template of bank 748.
TEST_F(BoletoDatabase, MessageRecords) {
  const std::string caixa = records(run("caixa", "tests/golden/remessa/caixa/titles.json").bytes)[2];
  EXPECT_EQ(caixa.substr(142, 80),
            "NF 123456 / Pedido 9001  Cliente 7001 Ag"
            "ente 33. Conceder Abatimento de 1.234,56");
  const std::string caixa_bare = records(run("caixa", "tests/golden/remessa/caixa/titles.json").bytes)[5];
  EXPECT_EQ(caixa_bare.substr(142, 40), "NF  / Pedido   Cliente 7002 Agente . Apo");

  const auto v1 = records(run("sicrediv1", "tests/golden/remessa/cooperativas/sicredi.json").bytes);
  const std::string m = v1[2];
  EXPECT_EQ(m.substr(21, 80), std::string("Pedido 9001 NF 123456").append(59, ' '));
  EXPECT_EQ(m.substr(101, 80), std::string("Cliente 7001 Agente 33 Conceder Abatimento de 1.234,56 sobre o Valor do Titulo")
                                   .append(2, ' '));
  EXPECT_EQ(m.substr(181, 80), "https://boletos.sicredi.example/segunda-via/consulta?titulo=0001234567890&client");
  EXPECT_EQ(m.substr(261, 80), std::string("e=7001&token=ABCDEFGH").append(59, ' '));
}

TEST(BoletoMessage, WrapsAsATextBox80Wide) {
  const std::string w80(80, 'w');
  struct Case {
    const char* id;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one line", "Pagar até o vencimento", {"Pagar até o vencimento"}},
      {"CR LF, CR and LF break lines; empty lines dropped", "a\r\nb\rc\nd\r\n\r\n\n\re",
       {"a", "b", "c", "d", "e"}},
      {"runs of blanks count as one, leading and trailing dropped", "  um   dois  ", {"um dois"}},
      {"a word that reaches 80 stays", std::string(75, 'x') + " abcd", {std::string(75, 'x') + " abcd"}},
      {"a word that passes 80 moves down", std::string(75, 'x') + " abcde", {std::string(75, 'x'), "abcde"}},
      {"a word of 80 fills its line", "a " + w80 + " b", {"a", w80, "b"}},
      {"a longer word starts a new line and breaks every 80", "a " + w80 + w80 + "zz b",
       {"a", w80, w80, "zz b"}},
      {"tabs are no separators", "a\tb c", {"a\tb c"}},
      {"accents count as one character", std::string(78, 'x') + " é", {std::string(78, 'x') + " é"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(remessa::wrap_message(c.text), c.lines);
  }
}

TEST(BoletoMessage, AbatementPhrase) {
  const std::pair<const char*, const char*> cases[] = {
      {"0000000012345", " Conceder Abatimento de 123,45 sobre o Valor do Título"},
      {"0000000000005", " Conceder Abatimento de 0,05 sobre o Valor do Título"},
      {"0000123456789", " Conceder Abatimento de 1.234.567,89 sobre o Valor do Título"},
      {"0000000100000", " Conceder Abatimento de 1.000,00 sobre o Valor do Título"},
      {"0000000000000", ""},
      {"", ""},
  };
  for (const auto& [digits, phrase] : cases) EXPECT_EQ(remessa::abatement_phrase(digits), phrase) << digits;
}

// A bank without a template gives an empty message; a look-up whose query fails leaves its
// placeholder; the template's query failing gives an empty message; placeholders are found only
// as written ("<valor abatimento>" too: see AbatementPlaceholderIsFoundLetterForLetter).
TEST_F(BoletoDatabase, TemplateFailures) {
  Session& s = *session_;
  EXPECT_EQ(remessa::BuildBoletoMessage(s, 999, Value(std::int64_t{2001}), "0000000000100"), "");
  s.sqlite().exec_script(
      "UPDATE QUIBA_FIN.BANCO SET OBSERVACAO_BOLETO = "
      "'<NUMERO NOTA>|<numero nota>|<valor abatimento>|<codigo cliente>|<codigo cliente>' WHERE CODIGO_BANCO = 738;");
  EXPECT_EQ(remessa::BuildBoletoMessage(s, 738, Value(std::int64_t{2001}), "0000000000100"),
            "<NUMERO NOTA>|123456| Conceder Abatimento de 1,00 sobre o Valor do Título|7001|7001");
  EXPECT_EQ(remessa::BuildBoletoMessage(s, 738, Value(), "0"), "<NUMERO NOTA>||||");
  s.sqlite().exec_script("DROP TABLE QUIBA_MAT.NOTA_SAIDA;");
  EXPECT_EQ(remessa::BuildBoletoMessage(s, 738, Value(std::int64_t{2001}), "0"),
            "<NUMERO NOTA>|<numero nota>||7001|7001");
  s.sqlite().exec_script("ALTER TABLE QUIBA_FIN.BANCO RENAME COLUMN OBSERVACAO_BOLETO TO OBS;");
  EXPECT_EQ(remessa::BuildBoletoMessage(s, 738, Value(std::int64_t{2001}), "0"), "");
}

// "<valor abatimento>" is looked for letter for letter; only its replacement ignores letter
// case: while the exact lower-case placeholder is in the text, the first occurrence in any case
// gives way to the phrase. Each layout's message record for one title the bank prints (the
// message compared with its runs of blanks made one: the records cut or wrap it into lines).
TEST_F(BoletoDatabase, AbatementPlaceholderIsFoundLetterForLetter) {
  const std::string p = " Conceder Abatimento de 0,05 sobre o Valor do Titulo";  // as the record writes it
  struct Case {
    const char* message_template;
    const char* abatement;
    std::string message;
  };
  const Case cases[] = {
      {"A<VALOR ABATIMENTO>B", "0000000000005", "A<VALOR ABATIMENTO>B"},
      {"A<VALOR ABATIMENTO>B", "0000000000000", "A<VALOR ABATIMENTO>B"},
      {"<Valor Abatimento>|<valor abatimento>|<VALOR ABATIMENTO>", "0000000000005",
       p + "|" + p + "|<VALOR ABATIMENTO>"},
      {"<Valor Abatimento>|<valor abatimento>|<VALOR ABATIMENTO>", "0000000000000", "||<VALOR ABATIMENTO>"},
      {"A<valor abatimento>B<valor abatimento>", "0000000000005", "A" + p + "B" + p},
      {"<VALOR ABATIMENTO><valor abatimento>", "0000000000000", ""},
  };
  struct Layout {
    const char* name;
    int template_bank;
    std::size_t from, width;  // the message characters of the type-2 record
    std::size_t wrapped;      // the width of its wrapped lines (0: fixed slices of one text)
  };
  const Layout layouts[] = {{"caixa", 738, 142, 240, 0}, {"caixav2", 738, 142, 240, 0},
                            {"sicredi", 738, 21, 320, 0}, {"sicrediv1", 748, 21, 320, 80}};
  const auto blanks_made_one = [](const std::string& s) {
    std::string out;
    for (const char c : s)
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out.push_back(c);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  for (const Layout& l : layouts) {
    // One title the bank prints, the caller's title key 7 (no invoice, order or customer).
    const char* base = std::string(l.name).rfind("caixa", 0) == 0 ? "tests/golden/remessa/caixa/titles.json"
                                                                   : "tests/golden/remessa/cooperativas/sicredi.json";
    nlohmann::json request = nlohmann::json::parse(read_bytes(source_path(base)));
    nlohmann::json row = request["datasets"]["qryRemessaCNAB400"][0];
    row["IMPRIME_BOLETO"] = 0;
    row["IMPRIME_SACADOR_AVALISTA"] = 0;
    row["VALOR_DESCONTO"] = "0000000000000";
    row["CHAVE"] = "00000000007";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(l.name) + " [" + c.message_template + "] " + c.abatement);
      auto q = session_->db().query("UPDATE QUIBA_FIN.BANCO SET OBSERVACAO_BOLETO = :t WHERE CODIGO_BANCO = :b");
      q->bind("t", Value(std::string(c.message_template)));
      q->bind("b", Value(std::int64_t{l.template_bank}));
      q->execute();
      row["VALOR_ABATIMENTO"] = c.abatement;
      request["datasets"]["qryRemessaCNAB400"] = nlohmann::json::array({row});
      const std::string path = (dir_ / "one-title.json").string();
      std::ofstream(path, std::ios::binary) << request.dump();
      const auto lines = records(run(l.name, path).bytes);
      ASSERT_EQ(lines.size(), 4u);  // header, detail, message, trailer
      ASSERT_EQ(lines[2][0], '2');
      std::string message = lines[2].substr(l.from, l.width);
      if (l.wrapped)  // a blank where each line ends
        for (std::size_t at = l.width - l.wrapped; at > 0; at -= l.wrapped) message.insert(at, " ");
      EXPECT_EQ(blanks_made_one(message), blanks_made_one(c.message));
    }
  }
}

// Without a database connection a title that needs a message stops the run with the session's
// error; the header and detail before it stay in the file, as with any failure.
TEST(BoletoMessage, NeedsTheDatabase) {
  host::RemittanceScreen screen;
  host::load_request_json(source_path("tests/golden/remessa/caixa/titles.json"), screen);
  const auto out = std::filesystem::temp_directory_path() / ("cobranca-coop-nodb-" + std::to_string(::getpid()) + ".rem");
  screen.output_file = out.string();
  host::RecordingUi ui;
  screen.user_interface = &ui;
  Session session(Settings{});
  EXPECT_THROW(find_remittance_layout("caixa")->routine(screen, session), NotConnected);
  EXPECT_EQ(records(read_bytes(out.string())).size(), 2u);
  std::filesystem::remove(out);
}

TEST_F(BoletoDatabase, RefusedIndexesLeaveAnEmptyFile) {
  struct Case {
    const char* layout;
    int index;
    const char* message;
  };
  const Case cases[] = {
      {"caixa", 0, "Layout \"CNAB240\" não disponível para o Banco Caixa."},
      {"caixa", 2, "Layout não disponível para o Banco Caixa."},
      {"caixav2", 0, "Layout \"CNAB240\" não disponível para o Banco Caixa."},
      {"caixav2", 3, "Layout não disponível para o Banco Caixa."},
      {"sicredi", 0, "Layout \"CNAB240\" não disponível para o Banco Sicredi."},
      {"sicrediv1", 2, "Layout não disponível para o Banco Sicredi."},
      {"sicoob", 2, "Layout não disponível para o Banco informado."},
      {"sicoob", 3, "Layout não disponível para o Banco informado."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.index));
    const auto r = run(c.layout, "tests/golden/remessa/cooperativas/sicredi.json", c.index);
    EXPECT_EQ(r.bytes, "");
    ASSERT_EQ(r.ui.boxes.size(), 1u);
    EXPECT_EQ(r.ui.boxes[0].text, c.message);
    EXPECT_EQ(r.ui.boxes[0].kind, BoxKind::error);
  }
}

// An empty remittance: header and trailer, the trailer numbered 2 (Caixa, Sicredi) or with the
// host's total (Sicoob 400); Sicoob's CNAB 240 counts no segment.
TEST_F(BoletoDatabase, EmptyRemittances) {
  const std::string empty = (dir_ / "empty.json").string();
  std::ofstream(empty) << R"({"layout_index": 1, "datasets": {"qryRemessaCNAB400": []}})";
  for (const char* layout : {"caixa", "caixav2", "sicredi", "sicrediv1", "sicoob"}) {
    SCOPED_TRACE(layout);
    testing::RemittanceRun r;
    host::RemittanceScreen screen;
    host::load_request_json(empty, screen);
    screen.output_file = (dir_ / "out.rem").string();
    screen.user_interface = &r.ui;
    find_remittance_layout(layout)->routine(screen, *session_);
    const auto lines = records(read_bytes(screen.output_file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1][0], '9');
    if (std::string(layout) != "sicoob") {
      EXPECT_EQ(lines[1].substr(394), "000002");
    }
  }
  host::RemittanceScreen screen;
  host::load_request_json(empty, screen);
  screen.layout = 0;
  screen.output_file = (dir_ / "out.rem").string();
  host::RecordingUi ui;
  screen.user_interface = &ui;
  find_remittance_layout("sicoob")->routine(screen, *session_);
  const auto lines = records(read_bytes(screen.output_file));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].substr(17, 6), "000000");  // batch trailer: no segment
  EXPECT_EQ(lines[3].substr(23, 6), "000004");  // file trailer: four records
}

}  // namespace
}  // namespace cobranca
