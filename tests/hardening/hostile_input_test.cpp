// Input that tries to change what a statement or a path does: quotes and SQL in return fields,
// request values, `db load` names and values, the search value; layout names that look like
// paths; output paths that cannot be written. Each is refused or kept as plain data.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "hardening/cli_run.h"
#include "host/erp_database.h"
#include "session/settings.h"

namespace cobranca::testing {
namespace {

namespace fs = std::filesystem;

// Feeds SQL fragments and path-like names to the command line and checks that they end up as plain
// text or are refused. Each test gets its own demo database from the fixture, runs the program as
// a child process, then examines its exit status, its error text and what it wrote. Tests that
// could damage tables take guarded_counts before the run and compare it afterwards. Refusals of
// unknown tables, columns and layouts are expected to exit with 2, a request value refused by a
// layout with 1.
const std::string kSource = COBRANCA_SOURCE_DIR;

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    db = tmp.file("erp.db");
    host::init_database(db, /*demo=*/true, Settings::load());
  }
  // Rows of the tables the fragments below try to drop or empty.
  std::vector<std::int64_t> guarded_counts() {
    // The return tables are left out on purpose: an import with --save adds rows there, while
    // these three must keep their counts. The company count comes last, and the search test reads
    // it by that index.
    return {count_rows(db, "QUIBA_FIN.BANCO"), count_rows(db, "QUIBA_FIN.TITULO_RECEBER"),
            count_rows(db, "QUIBA.EMPRESA")};
  }
  TempDir tmp;
  std::string db;
};

TEST_F(HostileInput, sql_in_return_fields_is_data) {
  // Nosso número (71-81) and seu número (38-62) of the second detail carry quotes and SQL.
  std::string text = read_bytes(kSource + "/examples/retorno/CB150127.RET");
  // Skips two line ends, the header's and the first detail's. With 400-character records the first
  // is found at 400, the search resumes at 402 and finds 802, so the second detail starts at 804.
  const std::size_t second = text.find("\r\n", text.find("\r\n") + 2) + 2;
  // Both texts fill their fields exactly, 11 and 25 characters, so replacing them moves no later
  // column and keeps the record length.
  const std::string nosso = "A' OR 'A'='";
  const std::string seu = "0000000010'; DROP TABLE X";
  // Offsets count from 0 and layout positions from 1, hence 70 for position 71 and 37 for position
  // 38.
  text.replace(second + 70, nosso.size(), nosso);
  text.replace(second + 37, seu.size(), seu);
  const std::string file = tmp.file("CB150127.RET");
  write_bytes(file, text);
  const auto before = guarded_counts();
  const std::string json = tmp.file("rows.json");
  const CliResult r = run_cobranca(
      {"retorno", "bradesco", file, "--db", db, "--bank", "237", "--account", "10", "--save", "-o", json},
      tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(read_bytes(json));
  ASSERT_EQ(doc["rows"].size(), 4u) << r.err;
  // The row is looked up by the injected text itself, so finding it already shows that the import
  // returned the field unchanged.
  const auto row = std::find_if(doc["rows"].begin(), doc["rows"].end(),
                                [&](const auto& x) { return x["NOSSO_NUMERO"] == nosso; });
  ASSERT_NE(row, doc["rows"].end()) << doc.dump(1);
  EXPECT_EQ((*row)["SEU_NUMERO"], seu);
  // The quoted texts matched no title (an injected OR would have matched the first one).
  EXPECT_TRUE((*row)["SEQUENCIAL_TITULO_RECEBER"].is_null() || (*row)["SEQUENCIAL_TITULO_RECEBER"] == 0)
      << (*row)["SEQUENCIAL_TITULO_RECEBER"];
  EXPECT_EQ(guarded_counts(), before);
  SqliteDatabase d(db, false);
  // Reads the row back from the database, since the JSON only shows what the import returned and
  // not what was stored.
  auto q = d.query("SELECT SEU_NUMERO, NOSSO_NUMERO FROM QUIBA_FIN.ARQUIVO_RETORNO WHERE SEU_NUMERO LIKE '%DROP%'");
  ASSERT_TRUE(q->next());
  EXPECT_EQ(value_text(q->get(0)), seu);
  EXPECT_EQ(value_text(q->get(1)), nosso);
}

TEST_F(HostileInput, sql_in_request_values_is_written_as_text) {
  auto request = nlohmann::ordered_json::parse(read_bytes(kSource + "/examples/remessa/bradesco.json"));
  auto& row = request["datasets"]["qryRemessaCNAB400"][0];
  row["RAZAO_SOCIAL_CLIENTE"] = "O'Hara\"; DROP TABLE QUIBA_FIN.BANCO; --";
  row["NUMERO_TITULO"] = "1' OR '1'='1";
  const std::string path = tmp.file("request.json");
  write_bytes(path, request.dump());
  const auto before = guarded_counts();
  const std::string out = tmp.file("CB.REM");
  const CliResult r = run_cobranca({"--db", db, "remessa", "bradesco", path, "-o", out}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string rem = read_bytes(out);
  // Upper-casing the whole file makes the checks independent of the case the layout writes. The
  // cast to unsigned char is needed because toupper is undefined for negative values, which
  // accented bytes can be.
  for (char& ch : rem) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The layout writes names without quotes; the rest of the text is there as it came.
  EXPECT_NE(rem.find("O HARA ; DROP TABLE QUIBA_FIN.BANCO; --"), std::string::npos) << rem;
  // Only the first 9 of the value's 12 characters are looked for, so the check holds even if the
  // field cuts the rest. Unlike the name above, the title number keeps its quotes.
  EXPECT_NE(rem.find("1' OR '1'"), std::string::npos) << rem;
  EXPECT_EQ(guarded_counts(), before);
}

// A title key of the request reaches the boleto-message query of Banco Paulista: SQL in it is no
// key, and the layout refuses the row.
TEST_F(HostileInput, sql_in_a_request_key_is_refused) {
  // The boleto rows must be loaded first, so that the query has data and the refusal comes from
  // the key alone.
  ASSERT_EQ(run_cobranca({"db", "load", db, kSource + "/examples/remessa/paulista-boletos.json"}, tmp.path()).status, 0);
  std::string text = read_bytes(kSource + "/examples/remessa/paulista.json");
  const std::string key = "\"SEQUENCIAL_TITULO_RECEBER\": 1001";
  // Guards the replacement below: if the example no longer held this key, replace would throw on
  // an invalid position instead of giving a clear failure.
  ASSERT_NE(text.find(key), std::string::npos);
  text.replace(text.find(key), key.size(), "\"SEQUENCIAL_TITULO_RECEBER\": \"1001 OR 1=1\"");
  const std::string path = tmp.file("paulista.json");
  write_bytes(path, text);
  const auto before = guarded_counts();
  const CliResult r = run_cobranca({"--db", db, "remessa", "paulista", path, "-o", tmp.file("P.REM")}, tmp.path());
  ASSERT_TRUE(r.exited());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("'1001 OR 1=1' is not a valid"), std::string::npos) << r.err;
  EXPECT_EQ(guarded_counts(), before);
}

TEST_F(HostileInput, db_load_takes_names_from_the_schema_and_binds_values) {
  struct Case {
    const char* name;
    std::string json;
    std::string message;  // empty: loads
  };
  // Table and column names cannot be bound as SQL parameters, so they have to match known names.
  // The catalogue case matters because sqlite_master does exist in an SQLite file, yet must not be
  // loadable. Inside the raw strings \" is a JSON escape: the program receives a plain double
  // quote, the character that would close a quoted identifier.
  const Case cases[] = {
      {"statement in the table name", R"({"QUIBA_FIN.BANCO; DROP TABLE QUIBA_FIN.BANCO; --": [{"CODIGO_BANCO": 1}]})",
       "unknown table"},
      {"quoted table name", R"({"QUIBA_FIN.\"BANCO\"": [{"CODIGO_BANCO": 1}]})", "unknown table"},
      {"the catalogue", R"({"QUIBA_FIN.sqlite_master": [{"name": "x"}]})", "unknown table"},
      {"a schema that is no ERP schema", R"({"main.SEQUENCES": [{"LAST_VALUE": 0}]})", "unknown table"},
      {"an attached name", R"({"temp.BANCO": [{"CODIGO_BANCO": 1}]})", "unknown table"},
      {"statement in a column name",
       R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO\") VALUES (1); DROP TABLE QUIBA_FIN.BANCO; --": 1}]})",
       "unknown column"},
      {"quotes and SQL in values",
       R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 901, "NOME": "O'Brien\"); DROP TABLE QUIBA_FIN.BANCO; --"}]})",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case and compared only when the load is refused, because a successful
    // load may add a bank.
    const auto before = guarded_counts();
    const std::string data = tmp.file("data.json");
    write_bytes(data, c.json);
    const CliResult r = run_cobranca({"db", "load", db, data}, tmp.path());
    ASSERT_TRUE(r.exited());
    if (c.message.empty()) {
      ASSERT_EQ(r.status, 0) << r.err;
      SqliteDatabase d(db, false);
      // Selecting from the very table the value tries to drop shows that it still exists, and the
      // comparison that the text was stored unaltered.
      auto q = d.query("SELECT NOME FROM QUIBA_FIN.BANCO WHERE CODIGO_BANCO = 901");
      ASSERT_TRUE(q->next());
      EXPECT_EQ(value_text(q->get(0)), "O'Brien\"); DROP TABLE QUIBA_FIN.BANCO; --");
    } else {
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(guarded_counts(), before);
    }
  }
}

TEST_F(HostileInput, search_value_is_bound) {
  const std::string sql = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM QUIBA.EMPRESA";
  CliConditions cond;
  // Qt's offscreen platform lets the search dialog run on a machine without a display.
  cond.env = {{"QT_QPA_PLATFORM", "offscreen"}};
  // Pasted between quotes, this value would turn the condition into = 'x' OR '1'='1', true for
  // every company, and a row would be found. Bound, it is just a text to look for.
  const CliResult r = run_cobranca({"search", "--db", db, sql, "--field", "2", "--operator", "3", "--result", "1",
                                    "--value", "x' OR '1'='1"},
                                   tmp.path(), cond);
  // Comes before the status checks, so a build without forms skips the test instead of failing it.
  if (r.err.find("this build has no forms") != std::string::npos) GTEST_SKIP() << "no forms in this build";
  ASSERT_TRUE(r.exited()) << "signal " << r.signal;
  // The text matched no company: the dialog stays open and ends cancelled, nothing printed.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(count_rows(db, "QUIBA.EMPRESA"), guarded_counts()[2]);
}

TEST_F(HostileInput, layout_names_that_look_like_paths_are_unknown_layouts) {
  const std::string request = kSource + "/examples/remessa/bradesco.json";
  const std::string ret = kSource + "/examples/retorno/CB150127.RET";
  const std::string out = tmp.file("out.REM");
  // Some names would lead back to a real layout if resolved as paths, such as bradesco/../bradesco
  // or bradesco/ with its trailing slash. They must fail as names, whichever command receives
  // them.
  const std::vector<std::vector<std::string>> commands = {
      {"remessa", "../bradesco", request, "-o", out},
      {"remessa", "bradesco/../bradesco", request, "-o", out},
      {"remessa", "/etc/passwd", request, "-o", out},
      {"retorno", "../../bradesco", ret, "--db", db},
      {"retorno", "bradesco/", ret, "--db", db},
      {"validate", "../bradesco", ret},
      {"dump", "..", ret},
      {"--db", db, "explain", "../bradesco", "02"},
  };
  for (const auto& args : commands) {
    // With the global --db option in front, the layout name moves from index 1 to index 3.
    SCOPED_TRACE(args[0] == "--db" ? args[3] : args[1]);
    const CliResult r = run_cobranca(args, tmp.path());
    ASSERT_TRUE(r.exited());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("unknown"), std::string::npos) << r.err;
    // The remessa commands share this output path, so it must still be absent after each refusal.
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(HostileInput, output_paths_that_cannot_be_written) {
  const std::string request = kSource + "/examples/remessa/bradesco.json";
  fs::create_directory(tmp.file("folder"));
  for (const std::string& out : {tmp.file("no/such/folder/CB.REM"), tmp.file("folder"), std::string("")}) {
    SCOPED_TRACE(out);
    const CliResult r = run_cobranca({"remessa", "bradesco", request, "-o", out}, tmp.path());
    ASSERT_TRUE(r.exited());
    EXPECT_NE(r.status, 0) << r.err;
    // Exactly one line is expected: the failure is reported once, with no success message beside
    // it.
    EXPECT_EQ(line_count(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.find("written"), std::string::npos) << r.err;
  }
  // The existing folder must not have been replaced by a file, nor the missing parent folders
  // created to make the path work.
  EXPECT_TRUE(fs::is_directory(tmp.file("folder")));
  EXPECT_FALSE(fs::exists(tmp.file("no")));
}

}  // namespace
}  // namespace cobranca::testing
