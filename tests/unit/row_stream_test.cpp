// Rows read while the records are written: the same files as the loaded table, flat reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "common/errors.h"
#include "common/text.h"
#include "golden_support.h"
#include "host/request_file.h"
#include "host/row_stream.h"

namespace cobranca {
namespace {

namespace fs = std::filesystem;
using host::CsvRowStream;
using host::RowStreamOptions;
using host::TextTable;

fs::path temp_dir() {
  const auto dir = fs::temp_directory_path() / ("cobranca-stream-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

std::string write_temp(const std::string& name, const std::string& text) {
  const auto p = temp_dir() / name;
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

std::string csv_cell(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The request's qryRemessaCNAB400 as CSV (a null cell becomes an empty one).
std::string rows_csv(TextTable& t) {
  std::string csv;
  const auto& cols = t.input_columns();
  std::vector<Field> fields;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    csv += (i ? "," : "") + csv_cell(cols[i]);
    fields.push_back(t.field(cols[i]));
  }
  csv += "\r\n";
  for (t.first(); !t.eof(); t.next()) {
    for (std::size_t i = 0; i < fields.size(); ++i) csv += (i ? "," : "") + csv_cell(t.text(fields[i]));
    csv += "\r\n";
  }
  return csv;
}

struct Outcome {
  std::string bytes, boxes, error;
};

// The outcome of the layout on a screen made ready (rows loaded or streamed).
Outcome run_screen(const std::string& suffix, host::RemittanceScreen& screen) {
  Outcome o;
  const auto out = temp_dir() / (suffix + ".rem");
  fs::remove(out);
  screen.output_file = out.string();
  host::RecordingUi ui;
  screen.user_interface = &ui;
  Session session(Settings{});
  try {
    find_remittance_layout(suffix)->routine(screen, session);
  } catch (const std::exception& e) {
    o.error = e.what();
  }
  o.bytes = testing::read_bytes(out.string());
  for (const auto& b : ui.boxes) o.boxes += b.title + " " + b.text + "\n";
  return o;
}

// Runs the layout on the request with qryRemessaCNAB400 taken from the CSV file: loaded whole
// into a table (options empty) or streamed with the options.
Outcome run_layout(const std::string& suffix, const std::string& request, const std::string& csv,
                   const std::optional<RowStreamOptions>& options) {
  host::RemittanceScreen screen;
  host::load_request_json(request, screen);
  const auto columns = host::declared_columns("qryRemessaCNAB400");
  if (options) {
    std::erase_if(screen.datasets, [](const auto& d) { return iequals(d.first, "qryRemessaCNAB400"); });
    screen.streamed = std::make_unique<CsvRowStream>(csv, "qryRemessaCNAB400", columns, *options);
  } else {
    auto& t = screen.datasets["qryRemessaCNAB400"];
    t = std::make_unique<TextTable>("qryRemessaCNAB400", columns);
    host::load_rows_csv(csv, *t);
  }
  return run_screen(suffix, screen);
}

// Every example request: the streamed rows give the file, the boxes and the error of the loaded
// table, with blocks of every size down to one row (each walk back to the first row then reads
// the file again).
TEST(RowStream, EveryExampleRequestGivesTheSameFile) {
  // Blocks in huge pages also for these small inputs, or in ordinary pages whatever the size.
  RowStreamOptions huge_pages{2, 3, 1 << 20, 2}, ordinary_pages{};
  huge_pages.huge_pages_from = 0;
  ordinary_pages.huge_pages_from = UINT64_MAX;
  const RowStreamOptions block_sizes[] = {{}, {1, 1, 1, 1}, {2, 3, 1 << 20, 2}, huge_pages, ordinary_pages};
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(testing::source_path("examples/remessa"))) {
    if (entry.path().extension() != ".json") continue;
    const std::string suffix = entry.path().stem().string();
    if (!find_remittance_layout(suffix)) continue;
    SCOPED_TRACE(suffix);
    host::RemittanceScreen screen;
    host::load_request_json(entry.path().string(), screen);
    // Layouts that read queries of their own have no rows of this query to stream.
    if (screen.ensure("qryRemessaCNAB400").input_columns().empty()) continue;
    const std::string csv = write_temp(suffix + ".csv", rows_csv(screen.ensure("qryRemessaCNAB400")));
    const Outcome loaded = run_layout(suffix, entry.path().string(), csv, std::nullopt);
    for (const auto& options : block_sizes) {
      SCOPED_TRACE("first block " + std::to_string(options.first_block_rows) + ", blocks " +
                   std::to_string(options.block_rows));
      const Outcome streamed = run_layout(suffix, entry.path().string(), csv, options);
      EXPECT_TRUE(testing::same_file(streamed.bytes, loaded.bytes));
      EXPECT_EQ(streamed.boxes, loaded.boxes);
      EXPECT_EQ(streamed.error, loaded.error);
    }
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

// Every example request read whole and with its rows streamed from the request file: the same
// file, boxes and error, with blocks of every size down to one row.
TEST(RowStream, EveryExampleRequestStreamedFromItsJson) {
  const RowStreamOptions block_sizes[] = {{}, {1, 1, 1, 1}, {2, 3, 1 << 20, 2}};
  int streamed_requests = 0;
  for (const auto& entry : fs::directory_iterator(testing::source_path("examples/remessa"))) {
    if (entry.path().extension() != ".json") continue;
    const std::string suffix = entry.path().stem().string();
    if (!find_remittance_layout(suffix)) continue;
    SCOPED_TRACE(suffix);
    host::RemittanceScreen loaded_screen;
    host::load_request_json(entry.path().string(), loaded_screen);
    const Outcome loaded = run_screen(suffix, loaded_screen);
    for (const auto& options : block_sizes) {
      SCOPED_TRACE("first block " + std::to_string(options.first_block_rows));
      host::RemittanceScreen screen;
      const bool streamed = host::load_request_json_streamed(entry.path().string(), screen, "qryRemessaCNAB400", options);
      // Without rows of the query there is nothing to stream: the screen is the loaded one.
      EXPECT_EQ(streamed, !loaded_screen.ensure("qryRemessaCNAB400").is_empty());
      streamed_requests += streamed;
      const Outcome o = run_screen(suffix, screen);
      EXPECT_TRUE(testing::same_file(o.bytes, loaded.bytes));
      EXPECT_EQ(o.boxes, loaded.boxes);
      EXPECT_EQ(o.error, loaded.error);
    }
  }
  EXPECT_GT(streamed_requests, 150);
}

// Every cell of every declared column, "<null>" for a null, row by row.
std::vector<std::string> cells(Dataset& d) {
  std::vector<std::string> out;
  for (d.first(); !d.eof(); d.next()) {
    std::string row;
    for (const auto& c : host::declared_columns("qryRemessaCNAB400")) {
      const Field f = d.field(c);
      if (!d.is_null(f)) row += c + "=" + std::string(d.text(f)) + ";";
    }
    out.push_back(row);
  }
  return out;
}

// The forms a request may take: the rows streamed read as the rows loaded (keys in any order,
// nulls, numbers as written, a key new in a later row, the rows in the object form before or
// after their parameters, the query given twice, other datasets around it).
TEST(RowStream, JsonRowsReadAsLoaded) {
  struct Case {
    const char* id;
    std::string text;
  };
  const Case cases[] = {
      {"keys in any order",
       R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1", "VALOR": 1.50, "NOME_EMPRESA": null},
            {"VALOR": 1e2, "CHAVE": "2", "COBRANCA_REGISTRADA": true, "chave": null},
            {"NOME_EMPRESA": "Peças \"São\" João", "VALOR": -7}, {}]}, "layout_index": 1})"},
      {"object form, rows first",
       R"({"datasets": {"Q_Banco": [{"CODIGO_BANCO": 237}],
            "qryRemessaCNAB400": {"rows": [{"CHAVE": "1", "CODIGO_BANCO": "237"}, {"CHAVE": "2", "CODIGO_BANCO": "341"},
                                           {"CHAVE": "3", "CODIGO_BANCO": "237"}],
                                  "params": {"CODIGO_BANCO": "237"}},
            "Q_BradescoRegistro7": {"params": {"CNPJ": 1}, "rows": [{"CNPJ": "x"}]}}})"},
      {"given twice, rows in the second",
       R"({"datasets": {"qryRemessaCNAB400": [], "Q_Banco": [], "QRYREMESSACNAB400": {"params": {}, "rows": [{"CHAVE": "9"}]}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = write_temp("request.json", c.text);
    host::RemittanceScreen loaded;
    host::load_request_json(path, loaded);
    Dataset& table = loaded.dataset("qryRemessaCNAB400");
    table.open();
    for (const RowStreamOptions& options : {RowStreamOptions{}, RowStreamOptions{1, 1, 1, 1}}) {
      host::RemittanceScreen screen;
      ASSERT_TRUE(host::load_request_json_streamed(path, screen, "qryRemessaCNAB400", options));
      Dataset& rows = screen.dataset("qryRemessaCNAB400");
      rows.open();
      EXPECT_EQ(rows.row_count(), table.row_count());
      EXPECT_EQ(cells(rows), cells(table));
      EXPECT_EQ(cells(rows), cells(table));  // walked again
      EXPECT_EQ(screen.layout, loaded.layout);
      EXPECT_EQ(screen.dataset("Q_Banco").row_count(), loaded.dataset("Q_Banco").row_count());
    }
  }
}

// A request that cannot be read fails as it does loaded whole, before anything is streamed.
TEST(RowStream, BadJsonRequestFailsBeforeStreaming) {
  const std::string texts[] = {
      R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1"}, {"COLUNA_X": 2}]}})",
      R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1"}], "qryRemessaCNAB400": [{"CHAVE": "2"}]}})",
      R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1"}, {"CHAVE": {"x": 1}}]}})",
      R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1"}, {"CHAVE": "2"})",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const std::string path = write_temp("bad.json", text);
    std::string expected, streamed;
    try {
      host::RemittanceScreen screen;
      host::load_request_json(path, screen);
    } catch (const InputError& e) {
      expected = e.what();
    }
    try {
      host::RemittanceScreen screen;
      host::load_request_json_streamed(path, screen);
    } catch (const InputError& e) {
      streamed = e.what();
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(streamed, expected);
  }
}

std::string numbered_csv(int rows) {
  std::string csv = "\xEF\xBB\xBFNUMERO_TITULO , VALOR\r\n";
  for (int i = 1; i <= rows; ++i) csv += "T" + std::to_string(i) + "," + std::to_string(i % 3) + "\r\n";
  return csv;
}

std::vector<std::string> walk(Dataset& d) {
  std::vector<std::string> seen;
  const Field f = d.field("NUMERO_TITULO");
  for (d.first(); !d.eof(); d.next()) seen.push_back(std::string(d.text(f)));
  return seen;
}

TEST(RowStream, WalksAgainAfterGoingBackAndCountsWithoutKeeping) {
  const std::string csv = write_temp("numbered.csv", numbered_csv(50));
  std::vector<std::string> expected;
  for (int i = 1; i <= 50; ++i) expected.push_back("T" + std::to_string(i));
  for (const RowStreamOptions& options : {RowStreamOptions{}, RowStreamOptions{1, 1, 1, 1},
                                          RowStreamOptions{7, 10, 1 << 20, 2}, RowStreamOptions{50, 4, 1, 1}}) {
    CsvRowStream rows(csv, "qryRemessaCNAB400", host::declared_columns("qryRemessaCNAB400"), options);
    // Counting before any walk reads the file on its own.
    EXPECT_EQ(rows.row_count(), 50u);
    EXPECT_FALSE(rows.is_empty());
    EXPECT_EQ(walk(rows), expected);
    EXPECT_EQ(rows.rows_passed(), 50u);
    EXPECT_EQ(walk(rows), expected);
    // Back to the first row in the middle of a walk, then on to the end.
    rows.first();
    for (int i = 0; i < 20; ++i) rows.next();
    EXPECT_EQ(rows.text("NUMERO_TITULO"), "T21");
    EXPECT_EQ(walk(rows), expected);
    EXPECT_TRUE(rows.is_null(rows.field("NOME_EMPRESA")));  // declared, absent from the file
    // Parameters filter on open(), as in the loaded table.
    rows.set_param("VALOR", "1");
    rows.open();
    EXPECT_EQ(rows.row_count(), 17u);
    EXPECT_EQ(walk(rows).front(), "T1");
    rows.close();
    EXPECT_EQ(rows.row_count(), 50u);
  }
}

TEST(RowStream, HeaderOnlyFileIsEmpty) {
  CsvRowStream rows(write_temp("header.csv", "VALOR\r\n"), "qryRemessaCNAB400", {});
  EXPECT_TRUE(rows.is_empty());
  EXPECT_TRUE(rows.eof());
  EXPECT_EQ(rows.row_count(), 0u);
}

// The errors carry the loaded table's messages; the first block's show at once, a later row's
// when the walk reaches it, after the rows before it.
TEST(RowStream, ErrorsAsTheLoadedTable) {
  const auto columns = host::declared_columns("qryRemessaCNAB400");
  const std::string bad_row = numbered_csv(30) + "T31,1,extra\r\n" + "T32,1\r\n";
  struct Case {
    const char* id;
    std::string text;
  };
  const Case cases[] = {
      {"unknown column", "VALOR,VALORX\r\n1,2\r\n"},
      {"no header", ""},
      {"open quote", "VALOR\r\n\"1\r\n"},
      {"extra cell", bad_row},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = write_temp("bad.csv", c.text);
    std::string expected;
    try {
      TextTable t("qryRemessaCNAB400", columns);
      host::load_rows_csv(path, t);
    } catch (const InputError& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    std::string streamed;
    std::vector<std::string> seen;
    try {
      CsvRowStream rows(path, "qryRemessaCNAB400", columns, {4, 4, 1 << 20, 1});
      const Field f = rows.field("VALOR");
      for (rows.first(); !rows.eof(); rows.next()) seen.emplace_back(rows.text(f));
    } catch (const InputError& e) {
      streamed = e.what();
    }
    EXPECT_EQ(streamed, expected);
    if (c.text == bad_row) {
      EXPECT_EQ(seen.size(), 28u);  // every complete block before the bad row
    }
  }
  EXPECT_THROW(CsvRowStream("/nonexistent.csv", "qryRemessaCNAB400", columns), InputError);
}

int run_cli(const std::string& args) {
  const int rc = std::system((std::string(COBRANCA_CLI_PATH) + " " + args + " 2>/dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The command line streams --rows: a good file gives the loaded table's file; a row that cannot
// be read after the first records leaves no remittance behind.
TEST(RowStream, CommandLine) {
  const std::string request = testing::source_path("examples/remessa/bradesco.json");
  host::RemittanceScreen screen;
  host::load_request_json(request, screen);
  std::string csv_text = rows_csv(screen.ensure("qryRemessaCNAB400"));
  const std::string row = csv_text.substr(csv_text.find("\r\n") + 2);
  for (int i = 0; i < 12; ++i) csv_text += row;  // beyond the first block
  const std::string csv = write_temp("cli.csv", csv_text);
  const std::string out = (temp_dir() / "cli.rem").string();
  ASSERT_EQ(run_cli("remessa bradesco --rows " + csv + " -o " + out), 0);
  EXPECT_TRUE(testing::same_file(testing::read_bytes(out), run_layout("bradesco", request, csv, std::nullopt).bytes));

  // A request large enough to be streamed from its JSON gives the file of the request loaded whole.
  nlohmann::json big = nlohmann::json::parse(testing::read_bytes(request));
  const nlohmann::json rows = big["datasets"]["qryRemessaCNAB400"];
  const std::size_t copies = (5u << 20) / rows.dump().size() + 1;
  for (std::size_t i = 0; i < copies; ++i)
    for (const auto& r : rows) big["datasets"]["qryRemessaCNAB400"].push_back(r);
  const std::string big_request = write_temp("big.json", big.dump());
  const std::string whole = (temp_dir() / "whole.rem").string();
  ASSERT_EQ(run_cli("remessa bradesco " + big_request + " -o " + out), 0);
  ASSERT_EQ(run_cli("remessa bradesco " + big_request + " --rows-in-memory -o " + whole), 0);
  EXPECT_TRUE(testing::same_file(testing::read_bytes(out), testing::read_bytes(whole)));

  std::string bad = csv_text;
  for (int i = 0; i < 400; ++i) bad += row;
  bad += "\"open\r\n";
  const std::string bad_csv = write_temp("cli-bad.csv", bad);
  EXPECT_EQ(run_cli("remessa bradesco --rows " + bad_csv + " -o " + out), 2);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace cobranca
