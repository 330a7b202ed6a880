// Every remittance layout on requests as a remittance screen sends them. A golden request that
// carries only the queries its layout reads cannot show a read from the wrong query, a row cut
// short by the one read before it, or a value kept from an earlier run. So each layout's example
// request is run again
//   - with the screen's other queries full of rows (many columns, of every width, before and
//     after the layout's own), and gives the same file;
//   - in one process with the other layouts' requests before and after it, through the plug-in
//     as a host loads it, and gives the file of a run alone (a command of its own);
//   - with its rows read whole, streamed from the request, or from a CSV file loaded or
//     streamed, and gives the same file each way.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text.h"
#include "golden_support.h"
#include "host/request_file.h"
#include "host/row_stream.h"
#include "library/exports.h"
#include "library/layouts.h"
#include "session/session.h"
#include "test_database.h"

namespace cobranca {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::read_bytes;
using testing::same_file;
using testing::source_path;

// The queries of the remittance screen, open whichever bank is chosen.
const std::vector<std::string> kScreenQueries = {"qryRemessaCNAB400", "Q_ArquivoItau",  "Q_ArquivoReal",
                                                 "Q_BradescoRegistro7", "Q_Parametros", "Q_Banco"};

// Columns the ERP's queries select besides those the host declares (their number per query): the
// queries get very different widths, several of them more than 64 columns.
const std::map<std::string, int> kHostColumns = {
    {"Q_ArquivoItau", 45}, {"Q_ArquivoReal", 60}, {"Q_Parametros", 2}};

// ---- plausible rows ----

bool has(std::string_view column, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (column.find(w) != std::string_view::npos) return true;
  return false;
}

std::string digits(std::size_t n, int seed) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (seed * 7 + static_cast<int>(i) * 3 + 1) % 10);
  return s;
}

// A value such a column holds in row r: dates, amounts, documents (never those of the example
// requests), postal codes, states, and names and addresses with accents and quote characters.
std::string plausible(std::string_view column, int r) {
  static const char* const kTexts[] = {"Pão d'Açúcar Comércio Ltda", "Rua \"Nova\" Esperança, 1.234 - fundos",
                                       "São João del-Rei", "Irmãos Müller & Cia", "centro"};
  if (has(column, {"DATA"})) return std::vector<std::string>{"311226", "010227", "000000"}[r % 3];
  if (has(column, {"CEP"})) return "0" + digits(7, r);
  if (column == "UF" || has(column, {"UF_"})) return std::vector<std::string>{"SP", "mg", "RJ"}[r % 3];
  if (has(column, {"CNPJ", "CPF", "INSCRICAO"})) return "9" + digits(13, r);
  if (has(column, {"VALOR", "DESCONTO", "ABATIMENTO", "MORA", "MULTA", "JUROS"})) return digits(13, r + 2);
  if (has(column, {"NOME", "RAZAO", "ENDERECO", "BAIRRO", "CIDADE", "SACADOR", "MENSAGEM", "OBSERVACAO"}))
    return kTexts[(column.size() + static_cast<std::size_t>(r)) % 5];
  if (has(column, {"SEQUENCIAL", "NUMERO", "QTD", "QUANTIDADE", "TOTAL", "CODIGO", "AGENCIA", "CONTA", "DIGITO",
                   "CARTEIRA", "PREFIXO", "INSTRUCAO", "ESPECIE", "TIPO", "DIAS"}))
    return digits(1 + (column.size() + static_cast<std::size_t>(r)) % 9, r);
  return std::string(column.substr(0, 3)) + "-" + std::to_string(r) + " ç";
}

// The query's columns as an ERP screen opens it: the host's declared ones and more.
std::vector<std::string> screen_columns(const std::string& query) {
  std::vector<std::string> columns = host::declared_columns(query);
  const auto more = kHostColumns.find(query);
  for (int i = 1; more != kHostColumns.end() && i <= more->second; ++i)
    columns.push_back(ascii_upper(query.substr(2)) + "_CAMPO_" + std::to_string(i));
  return columns;
}

// Three rows of plausible values: the first without the last columns, the second with its keys
// in the reverse order and a few nulls, the third bringing the last columns (keys new to the
// query) and numbers written as numbers.
json screen_rows(const std::string& query) {
  const std::vector<std::string> columns = screen_columns(query);
  const std::size_t late = std::min<std::size_t>(3, columns.size() - 1);
  json rows = json::array();
  for (int r = 0; r < 3; ++r) {
    json row = json::object();
    std::vector<std::string> keys(columns.begin(), columns.end() - static_cast<std::ptrdiff_t>(r < 2 ? late : 0));
    if (r == 1) std::reverse(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string v = plausible(keys[i], r);
      if (r == 1 && i % 7 == 3) {
        row[keys[i]] = nullptr;
      } else if (r == 2 && v.size() < 10 && v.find_first_not_of("0123456789") == std::string::npos && v[0] != '0') {
        row[keys[i]] = std::stoll(v);
      } else {
        row[keys[i]] = v;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---- requests ----

// The text of the object under "datasets", between its braces, as written (numbers keep their
// text).
std::string datasets_text(const std::string& request) {
  const std::size_t key = request.find("\"datasets\"");
  if (key == std::string::npos) return {};
  const std::size_t open = request.find('{', key);
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = open; i < request.size(); ++i) {
    const char c = request[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return request.substr(open + 1, i - open - 1);
    }
  }
  return {};
}

struct Example {
  std::string suffix;
  std::string path;
  std::string text;
  int layout_index = 1;
  std::set<std::string> queries;  // the queries it brings, upper-cased
};

std::vector<Example> examples() {
  std::vector<Example> out;
  for (const RemittanceLayout& layout : remittance_layouts()) {
    Example e;
    e.suffix = std::string(layout.suffix);
    e.path = source_path("examples/remessa/" + e.suffix + ".json");
    e.text = read_bytes(e.path);
    const json j = json::parse(e.text);
    e.layout_index = j.value("layout_index", 1);
    for (const auto& [name, _] : j.at("datasets").items()) e.queries.insert(ascii_upper(name));
    out.push_back(std::move(e));
  }
  return out;
}

// The request with these queries full of rows: the widest first, so that each is read after a
// wider one; before the example's own queries or after them.
std::string populated(const Example& e, const std::vector<std::string>& others, bool before) {
  std::vector<std::string> order = others;
  std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
    return screen_columns(a).size() > screen_columns(b).size();
  });
  std::string added;
  for (const auto& q : order) added += json(q).dump() + ": " + screen_rows(q).dump() + ",\n";
  std::string own = datasets_text(e.text);
  if (!before && !added.empty()) {
    added.erase(added.size() - 2);  // the last ",\n"
    own += ",\n";
  }
  return "{\"layout_index\": " + std::to_string(e.layout_index) + ", \"datasets\": {\n" +
         (before ? added + own : own + added) + "}}";
}

// The query a layout walks: qryRemessaCNAB400, or the one query of its example request.
std::string walked_query(const Example& e) {
  if (e.queries.count("QRYREMESSACNAB400") || e.queries.empty()) return "qryRemessaCNAB400";
  for (const auto& q : kScreenQueries)
    if (e.queries.count(ascii_upper(q))) return q;
  return *e.queries.begin();
}

// ---- runs ----

// The folder of the runs and the demo ERP database, which the layouts that read one read.
struct Environment {
  Environment() {
    dir = fs::temp_directory_path() / ("cobranca-screen-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    settings.role_password = std::getenv("COBRANCA_ROLE_PASSWORD");
    database = std::make_unique<testing::TestDatabase>(dir, /*demo=*/true, settings, /*server=*/false);
  }
  ~Environment() {
    database.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
    return file(name);
  }

  fs::path dir;
  Settings settings;
  std::unique_ptr<testing::TestDatabase> database;
};

Environment& environment() {
  static Environment e;
  return e;
}

struct Outcome {
  std::string bytes, boxes, error;
};

void expect_same(const Outcome& actual, const Outcome& expected) {
  EXPECT_TRUE(same_file(actual.bytes, expected.bytes));
  EXPECT_EQ(actual.boxes, expected.boxes);
  EXPECT_EQ(actual.error, expected.error);
}

// A host's screen that notes the queries a layout asks it for.
struct WatchedScreen : host::RemittanceScreen {
  std::set<std::string> asked;
  Dataset& dataset(std::string_view name) override {
    asked.insert(ascii_upper(name));
    return RemittanceScreen::dataset(name);
  }
};

// The outcome of the layout on a screen made ready, connected to the demo database.
Outcome run(const std::string& suffix, host::RemittanceScreen& screen) {
  const Environment& env = environment();
  Outcome o;
  const std::string out = env.file(suffix + ".rem");
  fs::remove(out);
  screen.output_file = out;
  host::RecordingUi ui;
  screen.user_interface = &ui;
  Session session(env.settings);
  session.log_folder = env.file("log");
  session.connect(ConnectionBlock{env.database->connection(), "", "", "1"});
  try {
    find_remittance_layout(suffix)->routine(screen, session);
  } catch (const std::exception& e) {
    o.error = e.what();
  }
  o.bytes = read_bytes(out);
  for (const auto& b : ui.boxes) o.boxes += b.title + " " + b.text + "\n";
  return o;
}

Outcome run_text(const std::string& suffix, const std::string& request, std::set<std::string>* asked = nullptr) {
  WatchedScreen screen;
  host::load_request_json_text(request, suffix, screen);
  Outcome o = run(suffix, screen);
  if (asked) *asked = screen.asked;
  return o;
}

// The screen's queries a layout neither asks for nor finds in its example request.
std::vector<std::string> others(const Example& e, const std::set<std::string>& asked) {
  std::vector<std::string> out;
  for (const auto& q : kScreenQueries)
    if (!e.queries.count(ascii_upper(q)) && !asked.count(ascii_upper(q))) out.push_back(q);
  return out;
}

// The example alone, and the screen's queries the layout does not read.
struct Baseline {
  Outcome alone;
  std::vector<std::string> others;
};

Baseline baseline(const Example& e) {
  Baseline b;
  std::set<std::string> asked;
  b.alone = run_text(e.suffix, e.text, &asked);
  b.others = others(e, asked);
  return b;
}

// ---- the same file with the other queries full of rows ----

TEST(ScreenRequests, OtherQueriesFullOfRowsChangeNoFile) {
  for (const Example& e : examples()) {
    SCOPED_TRACE(e.suffix);
    const Baseline b = baseline(e);
    ASSERT_TRUE(b.alone.error.empty()) << b.alone.error;
    ASSERT_FALSE(b.alone.bytes.empty());
    EXPECT_GE(b.others.size(), 3u);
    for (const bool before : {true, false}) {
      SCOPED_TRACE(before ? "other queries first" : "other queries last");
      expect_same(run_text(e.suffix, populated(e, b.others, before)), b.alone);
    }
  }
}

// The Banco Real rows read after a wide qryRemessaCNAB400 row and a narrow Q_ArquivoItau row:
// the file of the rows alone, address and messages included.
TEST(ScreenRequests, BancoRealAfterOtherQueries) {
  const std::string dir = "tests/golden/remessa/santander/";
  const Outcome o = run_text("real", read_bytes(source_path(dir + "real-after-other-queries.json")));
  ASSERT_TRUE(o.error.empty()) << o.error;
  EXPECT_TRUE(same_file(o.bytes, read_bytes(source_path(dir + "real.real.rem"))));
}

// ---- rows read whole or streamed ----

// The rows of a table as CSV (a null cell becomes an empty one).
std::string rows_csv(host::TextTable& t) {
  const auto cell = [](std::string_view s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  std::string csv;
  std::vector<Field> fields;
  for (const auto& c : t.input_columns()) {
    csv += (fields.empty() ? "" : ",") + cell(c);
    fields.push_back(t.field(c));
  }
  csv += "\r\n";
  for (t.first(); !t.eof(); t.next()) {
    for (std::size_t i = 0; i < fields.size(); ++i) csv += (i ? "," : "") + cell(t.text(fields[i]));
    csv += "\r\n";
  }
  return csv;
}

// The request with its rows of qryRemessaCNAB400 replaced by the CSV file's, loaded whole (as
// --rows-in-memory) or streamed (as --rows).
Outcome run_csv(const std::string& suffix, const std::string& request, const std::string& csv,
                const std::optional<host::RowStreamOptions>& streamed) {
  host::RemittanceScreen screen;
  host::load_request_json_text(request, suffix, screen);
  const auto columns = host::declared_columns("qryRemessaCNAB400");
  if (streamed) {
    std::erase_if(screen.datasets, [](const auto& d) { return iequals(d.first, "qryRemessaCNAB400"); });
    screen.streamed = std::make_unique<host::CsvRowStream>(csv, "qryRemessaCNAB400", columns, *streamed);
  } else {
    auto& t = screen.datasets["qryRemessaCNAB400"];
    t = std::make_unique<host::TextTable>("qryRemessaCNAB400", columns);
    host::load_rows_csv(csv, *t);
  }
  return run(suffix, screen);
}

// With the other queries full of rows, the layout's rows read whole from the request, streamed
// from it (as a large request is), or from a CSV file loaded whole or streamed give one file:
// the example's (the CSV's, whose empty cells stand for nulls, for the CSV runs).
TEST(ScreenRequests, RowsReadWholeOrStreamedGiveOneFile) {
  const host::RowStreamOptions block_sizes[] = {{}, {1, 1, 1, 1}};
  const Environment& env = environment();
  for (const Example& e : examples()) {
    SCOPED_TRACE(e.suffix);
    const Baseline b = baseline(e);
    const std::string query = walked_query(e);
    const std::string request = populated(e, b.others, /*before=*/true);
    const std::string path = env.write(e.suffix + ".json", request);
    for (const auto& options : block_sizes) {
      SCOPED_TRACE("streamed from the request, first block " + std::to_string(options.first_block_rows));
      host::RemittanceScreen screen;
      EXPECT_TRUE(host::load_request_json_streamed(path, screen, query, options));
      expect_same(run(e.suffix, screen), b.alone);
    }
    if (query != "qryRemessaCNAB400") continue;
    host::RemittanceScreen example;
    host::load_request_json_text(e.text, e.suffix, example);
    const std::string csv = env.write(e.suffix + ".csv", rows_csv(example.ensure(query)));
    // (A request whose query has parameters loses them with its rows: the same error each way.)
    const Outcome loaded = run_csv(e.suffix, e.text, csv, std::nullopt);
    SCOPED_TRACE("CSV rows");
    expect_same(run_csv(e.suffix, request, csv, std::nullopt), loaded);
    for (const auto& options : block_sizes) expect_same(run_csv(e.suffix, request, csv, options), loaded);
  }
}

// ---- one process, one request after another ----

// The plug-in as a host loads it: connected once to the demo database, then called for one
// layout after another, each on a screen of its own.
class Plugin {
 public:
  Plugin() {
    handle_ = dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) throw std::runtime_error(dlerror());
    last_error_ = reinterpret_cast<cobranca_last_error_export>(dlsym(handle_, "cobranca_last_error"));
    lib_exit_ = reinterpret_cast<cobranca_lib_exit_export>(dlsym(handle_, "LibExit"));
    const auto sync = reinterpret_cast<cobranca_dbsync_export>(dlsym(handle_, "DBSyncXE"));
    const std::string block =
        "SERVER NAME=" + environment().database->connection() + "\r\nDEFAULT COMPANY=1\r\n";
    if (sync(nullptr, nullptr, block.c_str()) != COBRANCA_OK) throw std::runtime_error(last_error_());
  }
  ~Plugin() {
    lib_exit_();
    dlclose(handle_);
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // The file the layout's export writes for the request; its status and message in error.
  Outcome run(const std::string& suffix, const std::string& request) {
    Outcome o;
    const auto gera = reinterpret_cast<cobranca_remessa_export>(
        dlsym(handle_, ("ex_gera_remessa_cobranca_" + suffix).c_str()));
    if (!gera) {
      o.error = "no export for " + suffix;
      return o;
    }
    host::RemittanceScreen screen;
    host::load_request_json_text(request, suffix, screen);
    const std::string out = environment().file(suffix + ".plugin.rem");
    fs::remove(out);
    screen.output_file = out;
    host::RecordingUi ui;
    screen.user_interface = &ui;
    RemittanceRequest* r = &screen;
    const int status = gera(&r);
    if (status != COBRANCA_OK) o.error = "status " + std::to_string(status) + ": " + last_error_();
    o.bytes = read_bytes(out);
    for (const auto& b : ui.boxes) o.boxes += b.title + " " + b.text + "\n";
    return o;
  }

 private:
  void* handle_ = nullptr;
  cobranca_last_error_export last_error_ = nullptr;
  cobranca_lib_exit_export lib_exit_ = nullptr;
};

// The file of a request run alone: a command of its own.
std::string run_alone(const std::string& suffix, const std::string& request_path) {
  const Environment& env = environment();
  const std::string out = env.file(suffix + ".alone.rem");
  const std::string command = std::string(COBRANCA_CLI_PATH) + " --db '" + env.database->connection() +
                              "' --log-dir '" + env.file("log") + "' remessa " + suffix + " '" + request_path +
                              "' -o '" + out + "' 2>'" + env.file("alone.err") + "'";
  const int rc = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << command << "\n" << read_bytes(env.file("alone.err"));
  return read_bytes(out);
}

// Every layout's example request, and the same with the other queries full of rows, run through
// one plug-in one after another (each layout after every other, and each request twice), gives
// the file of the example run alone.
TEST(ScreenRequests, RequestsOneAfterAnotherInOneProcess) {
  struct Request {
    std::string suffix, text;
    std::size_t example;
  };
  const std::vector<Example> all = examples();
  std::vector<std::string> alone;
  std::vector<Request> plain, full;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Example& e = all[i];
    alone.push_back(run_alone(e.suffix, e.path));
    plain.push_back({e.suffix, e.text, i});
    full.push_back({e.suffix, populated(e, baseline(e).others, /*before=*/true), i});
  }
  // Forward: each request twice, then the full one; backward: the full one, then the example.
  std::vector<const Request*> order;
  for (std::size_t i = 0; i < all.size(); ++i) order.insert(order.end(), {&plain[i], &plain[i], &full[i]});
  for (std::size_t i = all.size(); i-- > 0;) order.insert(order.end(), {&full[i], &plain[i]});
  Plugin plugin;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Request& r = *order[k];
    SCOPED_TRACE("run " + std::to_string(k + 1) + ": " + r.suffix + (&r == &full[r.example] ? " (full)" : ""));
    const Outcome o = plugin.run(r.suffix, r.text);
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(same_file(o.bytes, alone[r.example]));
  }
}

}  // namespace
}  // namespace cobranca
