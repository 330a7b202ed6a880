// The remessa command: exit statuses and messages on good and bad input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "golden_support.h"

namespace cobranca {
namespace {

// Runs the remessa command as a separate process and checks what its caller sees: exit status,
// text on stderr and the file it writes. Inputs and outputs sit in one temporary directory per
// test process, so a later write to the same name replaces the earlier file. The first test walks
// a table of good and bad command lines; the second builds the same rows as two differently
// separated files and requires byte-equal output.
struct CliResult {
  int status;
  std::string err;
};

// The arguments go through the shell, so a character special to it must arrive already quoted.
// Each call overwrites the stderr file, which is read back before returning. A status of -1 means
// that the shell did not exit normally.
CliResult run_cli(const std::string& args) {
  const auto dir = std::filesystem::temp_directory_path() / ("cobranca-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string err = (dir / "stderr").string();
  const int rc = std::system((std::string(COBRANCA_CLI_PATH) + " " + args + " 2>" + err).c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, testing::read_bytes(err)};
}

// Binary mode keeps CR LF as given. The stream is a temporary, closed at the end of its statement,
// so the content is on disk before a command is given the path.
std::string write_temp(const std::string& name, const std::string& text) {
  const auto p = std::filesystem::temp_directory_path() / ("cobranca-cli-" + std::to_string(::getpid())) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

TEST(RemessaCommand, ExitStatusesAndMessages) {
  const std::string good = testing::source_path("tests/golden/remessa/bradesco/two-titles.json");
  const std::string out = write_temp("out.rem", "");
  const std::string bad_json = write_temp("bad.json", "{\"layout_index\": 1,\n \"datasets\": {\"qryRemessaCNAB400\": [ {\"VALOR\": } ]}}");
  const std::string bad_column = write_temp("col.json", R"({"datasets": {"qryRemessaCNAB400": [{"VALORX": "1"}]}})");
  // The quoted cell holds both a comma and doubled quotes and reads as Empresa, "A"; one data row
  // follows the header, hence "1 rows".
  const std::string csv = write_temp("rows.csv", "VALOR,NOME_EMPRESA\r\n0000000001000,\"Empresa, \"\"A\"\"\"\r\n");
  struct Case {
    const char* id;
    std::string args;
    int status;
    const char* err_contains;
  };
  // Expected statuses: 0 for a written file, 1 when the output cannot be created, 2 for unusable
  // input or options, 3 when the layout refuses the index.
  const Case cases[] = {
      {"good", "remessa bradesco " + good + " -o " + out, 0, "written to"},
      {"index 0", "remessa bradesco " + good + " -o " + out + " --layout-index 0", 3,
       ".:: Erro ::. Layout \"CNAB240\" não disponível para o Banco Bradesco."},
      {"unknown layout", "remessa nobank " + good + " -o " + out, 2, "unknown remittance layout nobank"},
      {"malformed json", "remessa bradesco " + bad_json + " -o " + out, 2, "line 2, column"},
      {"unknown column", "remessa bradesco " + bad_column + " -o " + out, 2,
       "unknown column VALORX in qryRemessaCNAB400"},
      {"missing request", "remessa bradesco /nonexistent.json -o " + out, 2, "cannot read request file"},
      {"csv rows", "remessa bradesco --rows " + csv + " -o " + out, 0, "1 rows"},
      {"missing database after the layout", "remessa bradesco " + good + " -o " + out + " --db /nonexistent.db", 2,
       "database /nonexistent.db does not exist"},
      {"unwritable output", "remessa bradesco " + good + " -o /nonexistent/dir/x.rem", 1, "Cannot create file"},
      {"boleto messages without the database",
       "remessa caixa " + testing::source_path("tests/golden/remessa/caixa/titles.json") + " -o " + out, 2,
       "layout caixa reads the ERP database: give it with --db ERP.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto r = run_cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Success text is looked for on stderr too, so "written to" is matched there.
    EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
  }
  // The refused run leaves the output empty.
  run_cli("remessa bradesco " + good + " -o " + out + " --layout-index 3");
  // file_size throws when the file is missing, so this also requires that it exists.
  EXPECT_EQ(std::filesystem::file_size(out), 0u);
}

// The example Bradesco rows as a spreadsheet set to Brazilian Portuguese saves them (a byte order
// mark, ";" between cells, CR LF) give the file that the same rows separated by commas give, read
// while the records are written and loaded whole. Given a separator the header does not use, the
// run stops with one line naming it.
TEST(RemessaCommand, RowsSavedByASpreadsheet) {
  const nlohmann::json request =
      nlohmann::json::parse(testing::read_bytes(testing::source_path("examples/remessa/bradesco.json")));
  const auto& rows = request["datasets"]["qryRemessaCNAB400"];
  // Union of the column names in first-seen order, so a column absent from the first row still
  // gets its place in the header.
  std::vector<std::string> columns;
  for (const auto& row : rows)
    for (const auto& [name, value] : row.items())
      if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
  const auto csv = [&](char sep, const std::string& bom, const std::string& line_end) {
    const auto cell = [&](const std::string& v) {
      // Only a cell containing the separator, a quote or a line break is quoted; with ';' a plain
      // comma stays bare.
      if (v.find_first_of(std::string(1, sep) + "\"\r\n") == std::string::npos) return v;
      std::string q = "\"";
      for (const char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      return q + "\"";
    };
    std::string text = bom;
    for (std::size_t i = 0; i < columns.size(); ++i) text += (i ? std::string(1, sep) : "") + cell(columns[i]);
    text += line_end;
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        // The separator comes before the skip below, so a missing or null value still holds its
        // place: a, null, c gives a;;c.
        if (i) text += sep;
        const auto v = row.find(columns[i]);
        if (v == row.end() || v->is_null()) continue;
        // dump() would put JSON quotes and escapes around a string, so only other values, such as
        // numbers, use it.
        text += cell(v->is_string() ? v->get<std::string>() : v->dump());
      }
      text += line_end;
    }
    return text;
  };
  const std::string commas = write_temp("commas.csv", csv(',', "", "\n"));
  const std::string spreadsheet = write_temp("planilha.csv", csv(';', "\xEF\xBB\xBF", "\r\n"));
  const std::string reference_out =
      (std::filesystem::temp_directory_path() / ("cobranca-cli-" + std::to_string(::getpid())) / "reference.rem")
          .string();
  ASSERT_EQ(run_cli("remessa bradesco --rows " + commas + " -o " + reference_out).status, 0);
  const std::string reference = testing::read_bytes(reference_out);
  // Keeps the comparisons below from passing on empty or nearly empty files.
  ASSERT_GT(reference.size(), 800u);
  // The quotes around ; are for the shell, which would otherwise end the command there.
  for (const char* how : {"", " --rows-in-memory", " --delimiter ';'"}) {
    SCOPED_TRACE(how);
    const std::string out = reference_out + ".planilha";
    const auto r = run_cli("remessa bradesco --rows " + spreadsheet + " -o " + out + how);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::read_bytes(out), reference);
  }
  const auto forced = run_cli("remessa bradesco --rows " + spreadsheet + " -o " + reference_out + ".x --delimiter ,");
  EXPECT_EQ(forced.status, 2);
  // Counting line ends proves the refusal is a single line.
  EXPECT_EQ(std::count(forced.err.begin(), forced.err.end(), '\n'), 1) << forced.err;
  EXPECT_NE(forced.err.find("when split at \",\"; give the file's separator with --delimiter"), std::string::npos)
      << forced.err;
  // The separator option is refused with a JSON request, even though that request is itself
  // readable.
  const auto alone = run_cli("remessa bradesco " + testing::source_path("examples/remessa/bradesco.json") + " -o " +
                             reference_out + ".y --delimiter ';'");
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("--delimiter goes with --rows"), std::string::npos) << alone.err;
}

}  // namespace
}  // namespace cobranca
