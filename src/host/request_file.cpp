#include "host/request_file.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/errors.h"
#include "common/text.h"
#include "host/json_chunks.h"
#include "host/row_stream.h"

namespace cobranca::host {

namespace {
constexpr const char* kRemessaColumns[] = {
#include "host/remessa_columns.inc"
};

// The screen's bank queries: their columns exist even when the query holds no row, and a
// request may bring further columns of the host's own (the ERP's queries select more than the
// generators read).
struct ScreenQuery {
  const char* name;
  std::vector<std::string> columns;
  bool more_allowed;
};

const std::vector<ScreenQuery>& screen_queries() {
  static const std::vector<ScreenQuery> queries = {
      {"qryRemessaCNAB400", {std::begin(kRemessaColumns), std::end(kRemessaColumns)}, false},
      {"Q_BradescoRegistro7", {"CNPJ", "ENDERECO", "CEP", "CIDADE", "UF"}, false},
      {"Q_ArquivoItau",
       {"CONTA", "DIGITO_CONTA_CORRENTE", "NOME_EMPRESA", "DATA_REMESSA", "INSCRICAO", "PREFIXO_AGENCIA",
        "SEQUENCIAL_TITULO_RECEBER", "NUMERO_TITULO_BANCO", "CARTEIRA", "TIPO_CARTEIRA",
        "CODIGO_INSTRUCAO_COBRANCA", "NUMERO_TITULO", "DATA_VENCIMENTO", "VALOR", "DATA_EMISSAO",
        "DATA_DESCONTO", "DESCONTO", "TIPO_INSCRICAO", "CNPJ", "RAZAO_SOCIAL", "ENDERECO", "BAIRRO", "CEP",
        "CIDADE", "UF", "SEQUENCIAL_LINHA", "TOTAL_LINHAS"},
       true},
      {"Q_ArquivoReal",
       {"AGENCIA", "CONTA", "NOME_EMPRESA", "DATA_REMESSA", "CNPJ_EMPRESA", "SEQUENCIAL_TITULO_RECEBER",
        "NUMERO_TITULO_BANCO", "CARTEIRA", "CODIGO_INSTRUCAO_COBRANCA", "NUMERO_TITULO", "DATA_VENCIMENTO",
        "VALOR", "DATA_EMISSAO", "MORA_DIARIA", "DATA_DESCONTO", "DESCONTO", "ABATIMENTO", "TIPO_INSCRICAO",
        "CNPJ", "RAZAO_SOCIAL", "ENDERECO", "BAIRRO", "CEP", "CIDADE", "UF", "SEQUENCIAL_LINHA",
        "SEQUENCIAL_LINHA2", "QUEBRA", "MENSAGEM1", "MENSAGEM2", "QUANTIDADE_TITULOS", "VALOR_TOTAL",
        "TOTAL_LINHAS"},
       true},
      {"Q_Parametros", {"DIRETORIO_REMESSA", "RAZAO_SOCIAL", "CNPJ_CEDENTE"}, true},
      {"Q_Banco", {"CODIGO_BANCO", "NOME", "LAYOUT_ARQUIVO_REMESSA", "PREFIXO_REMESSA", "EXTENSAO_REMESSA"}, true},
  };
  return queries;
}

const ScreenQuery* screen_query(std::string_view name) {
  for (const auto& q : screen_queries())
    if (iequals(q.name, name)) return &q;
  return nullptr;
}

}  // namespace

std::vector<std::string> declared_columns(std::string_view dataset) {
  const ScreenQuery* q = screen_query(dataset);
  return q ? q->columns : std::vector<std::string>{};
}

Dataset& RemittanceScreen::dataset(std::string_view name) {
  if (streamed && iequals(streamed->name(), name)) return *streamed;
  for (auto& [n, d] : datasets)
    if (iequals(n, name)) return *d;
  // The screen always has its queries, empty or not.
  if (screen_query(name)) return ensure(name);
  throw DataError("Component '" + std::string(name) + "' not found on the remittance screen");
}

TextTable& RemittanceScreen::ensure(std::string_view name) {
  for (auto& [n, d] : datasets)
    if (iequals(n, name)) return *d;
  const ScreenQuery* q = screen_query(name);
  auto t = q ? std::make_unique<TextTable>(std::string(name), q->columns, q->more_allowed)
             : std::make_unique<TextTable>(std::string(name));
  if (q) t->set_input_columns({});
  auto& ref = *t;
  datasets.emplace(std::string(name), std::move(t));
  return ref;
}

namespace {

// Streams the request into TextTables without building a JSON tree; numbers keep the text
// they were written with. Each row's cells gather in one reusable buffer (a slot per input
// column, in order of first appearance) and go into the table when the row closes.
//
// With a streamed dataset named, its rows are checked and counted but not kept: its table gets
// the columns (the union of the rows' keys) and the parameters, and the rows stay in the file.
class RequestSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  RequestSax(RemittanceScreen& screen, std::string source, std::string_view streamed = {})
      : screen_(screen), source_(std::move(source)), streamed_(streamed) {}

  bool null() override { return scalar(std::nullopt, "null"); }
  bool boolean(bool v) override { return scalar(std::string_view(v ? "1" : "0"), "boolean"); }
  bool number_integer(number_integer_t v) override { return scalar(std::string_view(number_text(v)), "number"); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(std::string_view(number_text(v)), "number"); }
  bool number_float(number_float_t, const string_t& s) override { return scalar(std::string_view(s), "number"); }
  bool string(string_t& v) override { return scalar(std::string_view(v), "string"); }
  bool binary(binary_t&) override { return fail("binary values are not accepted"); }

  bool start_object(std::size_t) override {
    switch (state_) {
      case State::start: state_ = State::top; return true;
      case State::datasets_value: state_ = State::datasets; return true;
      case State::dataset_value: state_ = State::dataset_object; return true;
      case State::params_value: state_ = State::params; return true;
      case State::rows: begin_row(); state_ = State::row; return true;
      default: return fail("unexpected object");
    }
  }
  bool end_object() override {
    switch (state_) {
      case State::top: state_ = State::done; return true;
      case State::datasets: state_ = State::top; return true;
      case State::dataset_object: state_ = State::datasets; return true;
      case State::params: state_ = State::dataset_object; return true;
      case State::row: end_row(); state_ = State::rows; return true;
      default: return fail("unexpected end of object");
    }
  }
  bool start_array(std::size_t) override {
    if (state_ == State::dataset_value) {
      rows_return_ = State::datasets;
    } else if (state_ == State::rows_value) {
      rows_return_ = State::dataset_object;
    } else {
      return fail("unexpected array");
    }
    begin_table();
    state_ = State::rows;
    return true;
  }
  bool end_array() override {
    if (state_ != State::rows) return fail("unexpected end of array");
    state_ = rows_return_;
    return true;
  }
  bool key(string_t& k) override {
    switch (state_) {
      case State::top:
        if (k == "layout_index") { state_ = State::layout_value; return true; }
        if (k == "datasets") { state_ = State::datasets_value; return true; }
        return fail("unknown key \"" + k + "\" (expected layout_index or datasets)");
      case State::datasets:
        table_ = &screen_.ensure(k);
        counting_ = !streamed_.empty() && iequals(k, streamed_);
        state_ = State::dataset_value;
        return true;
      case State::dataset_object:
        if (k == "params") { state_ = State::params_value; return true; }
        if (k == "rows") { state_ = State::rows_value; return true; }
        return fail("unknown key \"" + k + "\" in dataset (expected params or rows)");
      case State::params:
        param_ = k;
        state_ = State::param_value;
        return true;
      case State::row:
        slot_ = slot_of(k);
        state_ = State::cell_value;
        return true;
      default:
        return fail("unexpected key \"" + k + "\"");
    }
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string msg = ex.what();
    if (const auto p = msg.find("] "); p != std::string::npos) msg = msg.substr(p + 2);
    throw InputError(source_ + ": " + msg);
  }

  // Within the streamed dataset.
  bool counting() const { return counting_; }

  // The streamed dataset: its rows in the request, and its parameters.
  std::size_t streamed_rows = 0;
  std::size_t streamed_occurrence = 0;  // the occurrence of the dataset that holds them (the last)
  std::vector<std::pair<std::string, std::string>> streamed_params;

 private:
  enum class State {
    start, top, layout_value, datasets_value, datasets, dataset_value, dataset_object,
    params_value, params, param_value, rows_value, rows, row, cell_value, done
  };

  template <class N>
  const std::string& number_text(N v) {
    number_ = std::to_string(v);
    return number_;
  }

  bool scalar(std::optional<std::string_view> v, const char* kind) {
    switch (state_) {
      case State::layout_value: {
        const auto d = v ? Decimal::parse(*v) : std::nullopt;
        if (!d || d->scale() > 0) return fail("layout_index must be a whole number");
        screen_.layout = static_cast<int>(d->units());
        state_ = State::top;
        return true;
      }
      case State::param_value:
        table_->set_param(param_, std::string(v.value_or("")));
        if (counting_) streamed_params.emplace_back(param_, std::string(v.value_or("")));
        state_ = State::params;
        return true;
      case State::cell_value:
        // A null leaves the cell as it was (absent, or an earlier value of the same column).
        if (v && !counting_) {
          values_[slot_].assign(*v);
          present_[slot_] = 1;
        }
        state_ = State::row;
        return true;
      default:
        return fail(std::string("unexpected ") + kind);
    }
  }

  void begin_table() {
    if (table_->row_count() > 0 || (counting_ && streamed_rows > 0))
      fail(std::string(table_->name()) + ": columns set after rows");
    try {
      table_->set_input_columns({});
    } catch (const InputError& e) {
      fail(e.what());
    }
    slots_ = ColumnIndex();
    key_order_.clear();
    if (counting_) ++streamed_occurrence;
  }

  // The slot of a row's key: a key new to the dataset becomes its next input column.
  std::size_t slot_of(std::string_view column) {
    // Rows mostly repeat the keys of the row before in the same order: those are found by place.
    const std::size_t place = key_place_++;
    if (place < key_order_.size() && key_order_[place].first == column) return key_order_[place].second;
    const std::size_t slot = find_slot(column);
    if (place < key_order_.size()) {
      key_order_[place] = {std::string(column), slot};
    } else {
      key_order_.emplace_back(std::string(column), slot);
    }
    return slot;
  }

  std::size_t find_slot(std::string_view column) {
    const int known = slots_.find(column);
    if (known >= 0) return static_cast<std::size_t>(known);
    try {
      table_->add_input_column(column);
    } catch (const InputError& e) {
      fail(e.what());
    }
    const auto slot = static_cast<std::size_t>(slots_.add(column));
    if (values_.size() <= slot) {
      values_.resize(slot + 1);
      present_.resize(slot + 1, 0);
    }
    return slot;
  }

  void begin_row() {
    std::fill(present_.begin(), present_.end(), 0);
    key_place_ = 0;
  }
  void end_row() {
    if (counting_) {
      ++streamed_rows;
      return;
    }
    // The row handed over holds this dataset's columns, no more and no fewer; the buffers of the
    // values keep the length of the widest dataset read so far.
    const std::size_t n = slots_.size();
    cells_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      cells_[i] = present_[i] ? std::optional<std::string_view>(values_[i]) : std::nullopt;
    table_->add_row(cells_);
  }

  bool fail(const std::string& what) { throw InputError(source_ + ": " + what); }

  RemittanceScreen& screen_;
  std::string source_;
  std::string streamed_;
  State state_ = State::start;
  State rows_return_ = State::datasets;
  TextTable* table_ = nullptr;
  bool counting_ = false;
  std::string param_, number_;
  ColumnIndex slots_;  // the current dataset's input columns, by key
  std::size_t slot_ = 0;
  std::vector<std::pair<std::string, std::size_t>> key_order_;  // the keys of the last rows by place
  std::size_t key_place_ = 0;
  std::vector<std::string> values_;  // the current row's texts by slot (any dataset read so far)
  std::vector<char> present_;
  std::vector<std::optional<std::string_view>> cells_;  // the row handed to the table
};

}  // namespace

void load_request_json_text(std::string_view text, const std::string& source, RemittanceScreen& screen) {
  RequestSax sax(screen, source);
  nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
}

void load_request_json(const std::string& path, RemittanceScreen& screen) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot read request file " + path);
  // Read whole into one string (no second copy).
  std::string text;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) text.resize(static_cast<std::size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  load_request_json_text(text, path, screen);
}

bool load_request_json_streamed(const std::string& path, RemittanceScreen& screen, std::string_view dataset,
                                const RowStreamOptions& options) {
  // The check pass: the chunked reader first (simdjson on runs of rows); on anything it does not
  // take, nlohmann's reader from the start, whose message the user then sees.
  std::unique_ptr<RequestSax> sax;
  std::uint64_t rows_offset = RowSource::kNoOffset;
  if (options.json_chunked && screen.datasets.empty()) {
    const int layout = screen.layout;
    try {
      JsonFileReader in(path, options.json_read_bytes);
      sax = std::make_unique<RequestSax>(screen, path, dataset);
      // The streamed rows are checked and counted here; their values are read by the stream.
      walk_request(in, *sax, [&](std::uint64_t offset) {
        if (!sax->counting()) return true;
        rows_offset = offset;
        return false;
      });
    } catch (...) {
      JsonFileReader::count_fallback();
      sax.reset();
      rows_offset = RowSource::kNoOffset;
      screen.datasets.clear();
      screen.layout = layout;
    }
  }
  if (!sax) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError("cannot read request file " + path);
    std::vector<char> buffer(1 << 20);
    in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    sax = std::make_unique<RequestSax>(screen, path, dataset);
    nlohmann::json::sax_parse(in, sax.get());
  }
  if (sax->streamed_rows == 0) return false;
  TextTable& table = screen.ensure(dataset);
  RowSource source;
  source.format = RowSource::Format::json;
  source.path = path;
  source.columns = table.input_columns();
  source.rows = sax->streamed_rows;
  source.occurrence = sax->streamed_occurrence;
  source.rows_offset = rows_offset;
  auto rows = std::make_unique<RowStream>(std::move(source), std::string(table.name()),
                                          declared_columns(dataset), options);
  for (auto& [name, value] : sax->streamed_params) rows->set_param(name, std::move(value));
  screen.streamed = std::move(rows);
  return true;
}

namespace {

// The whole file into one table.
class LoadedRows : public CsvRowSink {
 public:
  explicit LoadedRows(TextTable& table) : table_(table) {}
  TextTable* header(const std::vector<std::string>& names) override {
    table_.set_input_columns(names);
    return &table_;
  }
  TextTable* row_read(std::size_t) override { return &table_; }
  // The cells take at most the file's bytes; reserving them at once keeps the table from growing
  // by doubling, which would hold the data twice at its peak.
  void first_read(std::string_view bytes, std::uint64_t file_size) override {
    if (file_size == 0 || bytes.empty()) return;
    std::size_t lines = 0;
    for (const char c : bytes) lines += c == '\n';
    const double per_byte = static_cast<double>(lines) / static_cast<double>(bytes.size());
    table_.reserve(static_cast<std::size_t>(file_size),
                   static_cast<std::size_t>(per_byte * static_cast<double>(file_size) * 1.05) + 16);
  }

 private:
  TextTable& table_;
};

}  // namespace

void load_rows_csv(const std::string& path, TextTable& table, const CsvReadOptions& options) {
  LoadedRows sink(table);
  const CsvReadResult result = read_rows_csv(path, sink, options);
  if (!result.error.empty()) throw InputError(result.error);
}

}  // namespace cobranca::host
