// A small ERP host: loads the cobranca plug-in at run time, connects to the ERP database, fills
// the remittance screen from a request file and calls one bank export; or prints boletos.
//
//   cobranca-host LAYOUT REQUEST OUTPUT
//   cobranca-host boleto BANK REQUEST.json OUTPUT.pdf
//
// REQUEST is the JSON request of `cobranca remessa` ({"layout_index": 1, "datasets": {...}}),
// or a CSV file (header row, RFC 4180 quoting, UTF-8) with the rows of qryRemessaCNAB400.
// The plug-in is the file named by COBRANCA_PLUGIN, else libcobranca.so.0 from the library path.
// COBRANCA_DB names the ERP database (the connection's SERVER NAME); COBRANCA_COMPANY the
// company (default 1). Exit status: the export's status (0 done, 1 failed, 2 silent abort), 3 when
// the routine showed a warning or error box, 4 when the plug-in or its export cannot be loaded,
// 5 for a bad request file. The boleto form hands a JSON boleto request (the one of
// `cobranca boleto`) to the export cobranca_boleto_pdf, which writes the PDF: one call.
#include <cobranca/cobranca.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A host dataset: text cells, null where a row has no value. Columns match without regard to
// case; a column the request does not bring reads as null. Parameters filter the rows on open:
// only rows whose column of the parameter's name holds its value stay visible.
class Table : public cobranca::Dataset {
 public:
  explicit Table(std::string name) : name_(std::move(name)) {}

  int column(std::string_view name) const {
    const auto it = index_.find(upper(name));
    if (it != index_.end()) return it->second;
    const int i = static_cast<int>(columns_.size());
    columns_.push_back(std::string(name));
    index_.emplace(upper(name), i);
    return i;
  }
  void add_row(std::vector<std::pair<int, std::string>> cells) {
    rows_.emplace_back();
    for (auto& [c, v] : cells) {
      auto& row = rows_.back();
      if (row.size() <= static_cast<std::size_t>(c)) row.resize(static_cast<std::size_t>(c) + 1);
      row[static_cast<std::size_t>(c)] = std::move(v);
    }
    close();
  }

  std::string_view name() const override { return name_; }
  void first() override { cursor_ = 0; }
  void next() override {
    if (cursor_ < visible_.size()) ++cursor_;
  }
  bool eof() const override { return cursor_ >= visible_.size(); }
  bool is_empty() const override { return visible_.empty(); }
  std::size_t row_count() const override { return visible_.size(); }

  cobranca::Field find_field(std::string_view name) const override { return {column(name)}; }
  using cobranca::Dataset::is_null;
  using cobranca::Dataset::text;
  bool is_null(cobranca::Field f) const override { return cell(f) == nullptr; }
  std::string_view text(cobranca::Field f) const override {
    const auto* c = cell(f);
    return c ? std::string_view(*c) : std::string_view();
  }

  std::optional<std::string> param(std::string_view name) const override {
    const auto it = params_.find(upper(name));
    if (it == params_.end()) return std::nullopt;
    return it->second;
  }
  void set_param(std::string_view name, std::string value) override { params_[upper(name)] = std::move(value); }
  void open() override {
    visible_.clear();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      bool keep = true;
      for (const auto& [p, v] : params_) {
        const auto it = index_.find(p);
        if (it == index_.end()) continue;
        const auto* c = at(r, it->second);
        if ((c && *c ? std::string_view(**c) : std::string_view()) != v) keep = false;
      }
      if (keep) visible_.push_back(r);
    }
    cursor_ = 0;
  }
  void close() override {
    visible_.resize(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) visible_[r] = r;
    cursor_ = 0;
  }

 private:
  const std::optional<std::string>* at(std::size_t row, int c) const {
    const auto& cells = rows_[row];
    return static_cast<std::size_t>(c) < cells.size() ? &cells[static_cast<std::size_t>(c)] : nullptr;
  }
  const std::string* cell(cobranca::Field f) const {
    if (cursor_ >= visible_.size() || f.index < 0) return nullptr;
    const auto* c = at(visible_[cursor_], f.index);
    return c && *c ? &**c : nullptr;
  }

  std::string name_;
  mutable std::vector<std::string> columns_;
  mutable std::map<std::string, int> index_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  std::vector<std::size_t> visible_;
  std::size_t cursor_ = 0;
  std::map<std::string, std::string> params_;
};

// Message boxes on standard error; questions are answered Yes.
class ConsoleUi : public cobranca::Ui {
 public:
  bool problem_shown = false;
  int message_box(std::string_view title, std::string_view text, cobranca::BoxKind kind) override {
    std::fprintf(stderr, "%.*s %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    if (kind == cobranca::BoxKind::warning || kind == cobranca::BoxKind::error) problem_shown = true;
    return kind == cobranca::BoxKind::question ? cobranca::kBoxYes : cobranca::kBoxOk;
  }
  void progress_reset(std::size_t) override {}
  void progress_step() override {}
};

// The remittance screen: its bank queries always exist, empty when the request has no rows.
class RemittanceScreen : public cobranca::RemittanceRequest {
 public:
  int layout = 1;
  std::string output;
  ConsoleUi console;

  Table& table(std::string_view name) {
    for (auto& [n, t] : tables_)
      if (upper(n) == upper(name)) return *t;
    return *tables_.emplace(std::string(name), std::make_unique<Table>(std::string(name))).first->second;
  }
  cobranca::Dataset& dataset(std::string_view name) override {
    static const char* const kScreenQueries[] = {"qryRemessaCNAB400", "Q_BradescoRegistro7", "Q_ArquivoItau",
                                                  "Q_ArquivoReal", "Q_Parametros", "Q_Banco"};
    bool known = std::any_of(tables_.begin(), tables_.end(), [&](const auto& t) { return upper(t.first) == upper(name); });
    for (const char* q : kScreenQueries) known = known || upper(q) == upper(name);
    if (!known) throw cobranca::DataError("Component '" + std::string(name) + "' not found on the remittance screen");
    return table(name);
  }
  int layout_index() const override { return layout; }
  std::string output_file_name() const override { return output; }
  cobranca::Ui& ui() override { return console; }

 private:
  std::map<std::string, std::unique_ptr<Table>> tables_;
};

// Reads JSON into a tree whose numbers are texts, kept as they were written (as the command
// line keeps them): a host hands the plug-in texts, never binary floating point.
class TextNumbers : public nlohmann::json_sax<nlohmann::json> {
 public:
  nlohmann::json root;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(std::to_string(v)); }
  bool number_float(number_float_t, const string_t& s) override { return put(s); }
  bool string(string_t& v) override { return put(v); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    key_ = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    throw std::runtime_error(e.what());
  }

 private:
  nlohmann::json* place(nlohmann::json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    nlohmann::json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    return &(top[key_] = std::move(v));
  }
  bool put(nlohmann::json v) {
    place(std::move(v));
    return true;
  }
  bool open(nlohmann::json v) {
    stack_.push_back(place(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
  std::vector<nlohmann::json*> stack_;
  std::string key_;
};

// A cell as the host hands it over: texts and numbers as written, booleans 1 or 0, null as null.
std::optional<std::string> cell_text(const nlohmann::json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
  throw std::runtime_error("a cell must be a text, a number or null");
}

void load_rows(Table& table, const nlohmann::json& rows) {
  for (const auto& row : rows) {
    std::vector<std::pair<int, std::string>> cells;
    for (const auto& [column, value] : row.items()) {
      const int c = table.column(column);
      if (auto text = cell_text(value)) cells.emplace_back(c, std::move(*text));
    }
    table.add_row(std::move(cells));
  }
}

void load_json(const std::string& text, RemittanceScreen& screen) {
  TextNumbers reader;
  nlohmann::json::sax_parse(text, &reader);
  const nlohmann::json& request = reader.root;
  if (request.contains("layout_index")) screen.layout = std::stoi(cell_text(request["layout_index"]).value_or("1"));
  const nlohmann::json datasets = request.value("datasets", nlohmann::json::object());
  for (const auto& [name, content] : datasets.items()) {
    Table& table = screen.table(name);
    if (content.is_array()) {
      load_rows(table, content);
      continue;
    }
    const nlohmann::json params = content.value("params", nlohmann::json::object());
    for (const auto& [p, v] : params.items())
      table.set_param(p, cell_text(v).value_or(""));
    load_rows(table, content.value("rows", nlohmann::json::array()));
  }
}

// RFC 4180: fields separated by commas, quoted fields may hold commas, quotes ("") and line breaks.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(std::move(field));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

void load_csv(const std::string& text, RemittanceScreen& screen) {
  auto rows = parse_csv(text);
  if (rows.empty()) return;
  Table& table = screen.table("qryRemessaCNAB400");
  std::vector<int> columns;
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    std::string name = rows[0][i];
    if (i == 0 && name.rfind("\xEF\xBB\xBF", 0) == 0) name.erase(0, 3);
    columns.push_back(table.column(name));
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].size() > columns.size()) throw std::runtime_error("line " + std::to_string(r + 1) + ": more cells than header columns");
    std::vector<std::pair<int, std::string>> cells;
    for (std::size_t i = 0; i < rows[r].size(); ++i) cells.emplace_back(columns[i], std::move(rows[r][i]));
    table.add_row(std::move(cells));
  }
}

template <class F>
F symbol(void* plugin, const std::string& name) {
  void* s = dlsym(plugin, name.c_str());
  if (!s) throw std::runtime_error("the plug-in has no export " + name);
  return reinterpret_cast<F>(s);
}

void* load_plugin() {
  const char* path = std::getenv("COBRANCA_PLUGIN");
  void* plugin = dlopen(path && *path ? path : "libcobranca.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!plugin) std::fprintf(stderr, "cannot load the plug-in: %s\n", dlerror());
  return plugin;
}

// The boletos of a JSON request as a PDF: the whole request in, the file out, in one call.
int print_boletos(const std::string& bank, const std::string& request, const std::string& output) {
  std::ifstream in(request, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", request.c_str());
    return 5;
  }
  std::ostringstream text;
  text << in.rdbuf();
  void* plugin = load_plugin();
  if (!plugin) return 4;
  int status = COBRANCA_FAILED;
  try {
    const auto boleto_pdf = symbol<cobranca_boleto_pdf_export>(plugin, "cobranca_boleto_pdf");
    const auto last_error = symbol<cobranca_last_error_export>(plugin, "cobranca_last_error");
    status = boleto_pdf(bank.c_str(), text.str().c_str(), output.c_str(), /*carne=*/0);
    std::fprintf(stderr, "cobranca_boleto_pdf: status %d%s%s\n", status, *last_error() ? ": " : "", last_error());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 4;
  }
  dlclose(plugin);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "boleto") return print_boletos(argv[2], argv[3], argv[4]);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LAYOUT REQUEST OUTPUT\n       %s boleto BANK REQUEST.json OUTPUT.pdf\n", argv[0],
                 argv[0]);
    return 5;
  }
  const std::string layout = argv[1], request = argv[2], output = argv[3];

  RemittanceScreen screen;
  try {
    std::ifstream in(request, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + request);
    std::ostringstream text;
    text << in.rdbuf();
    const bool csv = request.size() >= 4 && upper(request.substr(request.size() - 4)) == ".CSV";
    if (csv) load_csv(text.str(), screen);
    else load_json(text.str(), screen);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", request.c_str(), e.what());
    return 5;
  }
  screen.output = output;

  void* plugin = load_plugin();
  if (!plugin) return 4;
  int status = COBRANCA_FAILED;
  try {
    const auto db_sync = symbol<cobranca_dbsync_export>(plugin, "DBSyncXE");
    const auto set_empresa = symbol<cobranca_set_empresa_export>(plugin, "SetEmpresa");
    const auto lib_exit = symbol<cobranca_lib_exit_export>(plugin, "LibExit");
    const auto last_error = symbol<cobranca_last_error_export>(plugin, "cobranca_last_error");
    const std::string export_name = "ex_gera_remessa_cobranca_" + layout;
    const auto generate = symbol<cobranca_remessa_export>(plugin, export_name);

    status = COBRANCA_OK;
    if (const char* db = std::getenv("COBRANCA_DB"); db && *db) {
      const char* company = std::getenv("COBRANCA_COMPANY");
      const std::string block = std::string("SERVER NAME=") + db + "\nDEFAULT COMPANY=" +
                                (company && *company ? company : "1") + "\n";
      status = db_sync(nullptr, nullptr, block.c_str());
      if (status == COBRANCA_OK) status = set_empresa(company && *company ? std::atof(company) : 1.0);
      if (status != COBRANCA_OK) std::fprintf(stderr, "connection: status %d: %s\n", status, last_error());
    }
    if (status == COBRANCA_OK) {
      cobranca::RemittanceRequest* screen_ref = &screen;
      status = generate(&screen_ref);
      std::fprintf(stderr, "%s: status %d%s%s\n", export_name.c_str(), status, *last_error() ? ": " : "",
                   last_error());
    }
    lib_exit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    dlclose(plugin);
    return 4;
  }
  dlclose(plugin);
  if (status == COBRANCA_OK && screen.console.problem_shown) return 3;
  return status;
}
