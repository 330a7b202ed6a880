/*
 * Holds the data a return import works on and writes the result out. One dataset runs a SQL query
 * with named parameters and keeps the rows it reads; another collects the import's rows, which
 * append or edit puts in a buffer, post packs into byte blocks, and reading unpacks again. The
 * screen owns both, next to small tables for the header, the log and the errors, and hands out all
 * but the header by name. The output functions walk posted rows by number, so they leave the
 * cursor alone and omit a row that is still being edited.
 */
#include "host/return_screen.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "common/text.h"
#include "retorno/columns.h"
#include "session/sqlite_database.h"

namespace cobranca::host {

// ---- SqlDataset ----

SqlDataset::SqlDataset(std::string name, Database& db, std::string sql)
    : name_(std::move(name)), db_(db), sql_(std::move(sql)) {}

// The single bounds check behind is_null, text and value: a cursor past the last row, an unknown
// column (negative index) or a row that is too short gives nullptr, which the callers turn into
// null or empty text.
const Value* SqlDataset::cell(Field f) const {
  if (cursor_ >= rows_.size() || f.index < 0) return nullptr;
  const auto& row = rows_[cursor_];
  if (static_cast<std::size_t>(f.index) >= row.size()) return nullptr;
  return &row[static_cast<std::size_t>(f.index)];
}

bool SqlDataset::is_null(Field f) const {
  const Value* v = cell(f);
  return !v || cobranca::is_null(*v);
}

// A string cell is returned as a view into rows_, valid until open or close clears them. Other
// types are rendered into text_cache_, so that view lasts only until the next call on a non-string
// cell.
std::string_view SqlDataset::text(Field f) const {
  const Value* v = cell(f);
  if (!v) return {};
  if (const auto* s = std::get_if<std::string>(v)) return *s;
  text_cache_ = value_text(*v);
  return text_cache_;
}

Value SqlDataset::value(Field f) const {
  const Value* v = cell(f);
  return v ? *v : Value();
}

std::optional<std::string> SqlDataset::param(std::string_view name) const {
  const auto it = params_.find(ascii_upper(name));
  if (it == params_.end()) return std::nullopt;
  return it->second;
}

// Names are stored in upper case and param looks them up the same way, so callers may use either
// case. A new value takes effect only at the next open.
void SqlDataset::set_param(std::string_view name, std::string value) {
  params_[ascii_upper(name)] = std::move(value);
}

void SqlDataset::open() {
  rows_.clear();
  cursor_ = 0;
  Query& q = db_.cached(sql_);
  for (const auto& [name, text] : params_) {
    Value v(text);
    // Text that parses with scale 0, such as "42", is bound as the integer 42; a value with
    // decimal places or other text is bound as the string it was.
    if (const auto d = Decimal::parse(text); d && d->scale() == 0) v = d->units();
    q.bind(name, v);
  }
  try {
    while (q.next()) {
      // The column list is filled once and kept across later opens, so a Field found earlier still
      // points to the same column.
      if (columns_.size() == 0)
        for (int i = 0; i < q.column_count(); ++i) columns_.add(q.column_name(i));
      std::vector<Value> row(static_cast<std::size_t>(q.column_count()));
      for (int i = 0; i < q.column_count(); ++i) row[static_cast<std::size_t>(i)] = q.get(i);
      rows_.push_back(std::move(row));
    }
    // With an empty result the loop body never ran, so the names are taken here; otherwise
    // find_field would know no columns.
    if (columns_.size() == 0)
      for (int i = 0; i < q.column_count(); ++i) columns_.add(q.column_name(i));
  } catch (...) {
    // The query comes from the connection's cache and outlives this call, so it is reset on
    // failure as well as on success, not left halfway through its rows.
    q.reset();
    throw;
  }
  q.reset();
}

// Parameters and column names stay, so a later open can run with the same values.
void SqlDataset::close() {
  rows_.clear();
  cursor_ = 0;
}

// ---- ReturnRows ----

namespace {

// The tag tells row() how many bytes follow, so pack() and row() must agree on every layout. The
// sizes with the tag are 9 bytes for an integer, 10 for a decimal, 8 for a date, and 5 plus the
// length for text or an exact number.
enum Tag : char { kNull = 0, kText = 1, kInteger = 2, kDecimal = 3, kDate = 4, kExactNumber = 5 };

// Copies the value's bytes in the machine's own order, which is enough because the blocks are only
// read back within this process.
template <class T>
void put_raw(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Packed values start at any byte, so memcpy is used instead of a cast pointer, which could be
// misaligned. The pointer is passed by reference and moves past the value.
template <class T>
T get_raw(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

}  // namespace

ReturnRows::ReturnRows(std::string name, std::vector<std::string> columns) : name_(std::move(name)) {
  for (const auto& c : columns) columns_.add(c);
}

void ReturnRows::pack(const std::vector<Value>& row) {
  constexpr std::size_t kBlock = 1 << 20;
  std::string packed;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // Cells missing at the end of a short row are packed as null. Each row thus has exactly one
    // tag per column, which row() depends on because no column count is stored.
    const Value& v = i < row.size() ? row[i] : Value();
    if (const auto* s = std::get_if<std::string>(&v)) {
      packed.push_back(kText);
      put_raw(packed, static_cast<std::uint32_t>(s->size()));
      packed.append(*s);
    } else if (const auto* x = std::get_if<ExactNumber>(&v)) {
      packed.push_back(kExactNumber);
      put_raw(packed, static_cast<std::uint32_t>(x->text().size()));
      packed.append(x->text());
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
      packed.push_back(kInteger);
      put_raw(packed, *n);
    } else if (const auto* d = std::get_if<Decimal>(&v)) {
      packed.push_back(kDecimal);
      put_raw(packed, d->units());
      packed.push_back(static_cast<char>(d->scale()));
    } else if (const auto* t = std::get_if<DateTime>(&v)) {
      packed.push_back(kDate);
      // The year needs two bytes; the other five parts fit in one byte each and must be read back
      // in this order.
      put_raw(packed, static_cast<std::int16_t>(t->year));
      for (int part : {t->month, t->day, t->hour, t->minute, t->second})
        packed.push_back(static_cast<char>(part));
    } else {
      packed.push_back(kNull);
    }
  }
  // A row never spans two blocks, and a block never grows past its reserved capacity, so its bytes
  // are not moved. A row larger than 1 MiB gets a block of its own size.
  if (blocks_.empty() || blocks_.back().size() + packed.size() > blocks_.back().capacity()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlock, packed.size()));
  }
  // Must come before the append, while the block's size is still the offset of the new row. Offset
  // 100 in the third block (index 2) gives (2 << 32) | 100 = 8589934692.
  starts_.push_back((static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | blocks_.back().size());
  blocks_.back().append(packed);
}

// Counts reserved capacity, not bytes in use, so a new block adds its full size at once. The edit
// buffer and the decoded row are left out.
std::size_t ReturnRows::memory_bytes() const {
  std::size_t n = starts_.capacity() * sizeof(std::uint64_t);
  for (const auto& b : blocks_) n += b.capacity();
  return n;
}

std::vector<Value> ReturnRows::row(std::size_t i) const {
  std::vector<Value> out(columns_.size());
  // An index past the last posted row throws std::out_of_range here, before any pointer is formed.
  const std::uint64_t start = starts_.at(i);
  const char* p = blocks_[static_cast<std::size_t>(start >> 32)].data() + (start & 0xFFFFFFFFu);
  for (auto& v : out) {
    switch (*p++) {
      case kText: {
        const auto n = get_raw<std::uint32_t>(p);
        v = std::string(p, n);
        p += n;
        break;
      }
      case kExactNumber: {
        const auto n = get_raw<std::uint32_t>(p);
        // The result is dereferenced unchecked: the text was produced by an ExactNumber in pack(),
        // so parse has to accept what text() returns.
        v = *ExactNumber::parse(std::string_view(p, n));
        p += n;
        break;
      }
      case kInteger:
        v = get_raw<std::int64_t>(p);
        break;
      case kDecimal: {
        const auto units = get_raw<std::int64_t>(p);
        v = Decimal(units, static_cast<int>(*p++));
        break;
      }
      case kDate: {
        DateTime t;
        t.year = get_raw<std::int16_t>(p);
        t.month = *p++;
        t.day = *p++;
        t.hour = *p++;
        t.minute = *p++;
        t.second = *p++;
        v = t;
        break;
      }
      // A null has no bytes after its tag, and the element of out is already a default Value.
      default:
        break;
    }
  }
  return out;
}

// Chooses the row that reads see: the buffer during insert or edit, otherwise the posted row at
// the cursor, or an empty row past the end, which value and text report as null or empty. The
// unpacked row is kept, so reading many columns of one row decodes it once.
const std::vector<Value>& ReturnRows::current() const {
  static const std::vector<Value> kEmpty;
  if (state_ != State::browse) return buffer_;
  if (cursor_ >= starts_.size()) return kEmpty;
  if (decoded_index_ != cursor_) {
    decoded_ = row(cursor_);
    decoded_index_ = cursor_;
  }
  return decoded_;
}

Value ReturnRows::value(Field f) const {
  const auto& r = current();
  if (f.index < 0 || static_cast<std::size_t>(f.index) >= r.size()) return Value();
  return r[static_cast<std::size_t>(f.index)];
}

// The view points into the current row or into text_cache_, so it must be used before the cursor
// moves to another row that is read, the buffer changes, or another non-string cell is read.
std::string_view ReturnRows::text(Field f) const {
  const auto& r = current();
  if (f.index < 0 || static_cast<std::size_t>(f.index) >= r.size()) return {};
  const Value& v = r[static_cast<std::size_t>(f.index)];
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  text_cache_ = value_text(v);
  return text_cache_;
}

// A row still being inserted or edited is posted first, not lost. The cursor stays where it was
// until post, so cancel returns to the earlier row.
void ReturnRows::append() {
  if (state_ != State::browse) post();
  buffer_.assign(columns_.size(), Value());
  state_ = State::insert;
}

void ReturnRows::edit() {
  // A second edit, or an edit during insert, keeps the values set so far instead of reloading the
  // posted row over them.
  if (state_ != State::browse) return;
  if (cursor_ >= starts_.size())
    throw DataError(name_ + ": Cannot perform this operation on an empty dataset");
  buffer_ = row(cursor_);
  state_ = State::edit;
}

void ReturnRows::post() {
  if (state_ == State::insert) {
    pack(buffer_);
    cursor_ = starts_.size() - 1;
  } else if (state_ == State::edit) {
    // An edited row is packed anew at the end of the arena.
    const std::size_t at = cursor_;
    pack(buffer_);
    // pack() added a start at the end; moving it to the old position keeps the row's number and
    // the count. Editing row 2 of 5 makes a sixth start, copies it to slot 2 and drops it. The old
    // bytes stay in their block, so each edit uses more memory.
    starts_[at] = starts_.back();
    starts_.pop_back();
    cursor_ = at;
  }
  // The edited row keeps its index, so without this current() would go on returning the values
  // decoded before the edit. The largest size_t can match no row.
  decoded_index_ = static_cast<std::size_t>(-1);
  buffer_.clear();
  state_ = State::browse;
}

void ReturnRows::cancel() {
  buffer_.clear();
  state_ = State::browse;
}

void ReturnRows::set_value(Field f, Value v) {
  if (state_ == State::browse) throw DataError(name_ + ": Dataset not in edit or insert mode");
  // Tested against the column count, which is also the buffer's size: append fills one value per
  // column and row() returns as many.
  if (f.index < 0 || static_cast<std::size_t>(f.index) >= columns_.size())
    throw DataError(name_ + ": Field not found");
  buffer_[static_cast<std::size_t>(f.index)] = std::move(v);
}

// ---- qryLocalizaTitulo ----

const char* const kLocalizaTituloSql =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER,\n"
    "       C.SEQUENCIAL_CONTA_CORRENTE,\n"
    "       T.DATA_VENCIMENTO,\n"
    "       T.CODIGO_CARTEIRA CARTEIRA_ESP_COBRANCA,\n"
    "       T.CODIGO_EMPRESA,\n"
    "       S.CONTA_ACRESCIMO1, S.CONTA_DESCONTO1, S.CODIGO_TIPO_BAIXA, S.CODIGO_HISTORICO,\n"
    "       S.CODIGO_ESPECIE_MOVIMENTO, S.VALOR_LIQUIDAR_RETORNO,\n"
    "       T.NUMERO_TITULO,\n"
    "       CASE WHEN T.SEQUENCIAL_TITULO_RECEBER IS NOT NULL\n"
    "            THEN COALESCE(NULLIF(TRIM(T.NUMERO_TITULO_BANCO), ''), '.') END NOSSO_NUMERO,\n"
    "       T.VALOR_ABERTO VALOR,\n"
    "       T.VALOR_ABERTO,\n"
    "       T.DATA_DESCONTO, T.DESCONTO, T.QTD_RECEBIMENTO,\n"
    "       C.NUMERO_CONTA, C.DIGITO_CONTA, A.PREFIXO_AGENCIA CODIGO_AGENCIA, A.DIGITO_AGENCIA,\n"
    "       P.CARTEIRA_BANCO\n"
    "  FROM (SELECT CAST(:sequencial_titulo_receber AS BIGINT) CHAVE_TITULO,\n"
    "               CAST(:sequencial_conta_corrente AS BIGINT) CHAVE_CONTA,\n"
    "               CAST(:sequencial_conta_original AS BIGINT) CHAVE_ORIGINAL,\n"
    "               CAST(:CARTEIRA_BANCO AS BIGINT) CARTEIRA_BANCO\n"
    "          FROM DUAL) P\n"
    "  LEFT JOIN QUIBA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = P.CHAVE_TITULO\n"
    "  LEFT JOIN QUIBA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = P.CHAVE_CONTA\n"
    "  LEFT JOIN QUIBA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
    "  -- settlement parameters: those of the registered account, else of the title's account\n"
    "  LEFT JOIN QUIBA_FIN.CONTA_CORRENTE S\n"
    "    ON T.SEQUENCIAL_TITULO_RECEBER IS NOT NULL\n"
    "   AND S.SEQUENCIAL_CONTA_CORRENTE =\n"
    "       COALESCE(NULLIF(P.CHAVE_ORIGINAL, 0), T.SEQUENCIAL_CONTA_CORRENTE)\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER IS NOT NULL OR C.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL";

// ---- ReturnScreen ----

namespace {
std::vector<std::string> return_columns() {
  return {std::begin(retorno::kColumnNames), std::end(retorno::kColumnNames)};
}
}  // namespace

ReturnScreen::ReturnScreen(Database& db, Ui& ui)
    : cdsRetorno("cdsRetorno", return_columns()),
      qryLocalizaTitulo("qryLocalizaTitulo", db, kLocalizaTituloSql),
      cdsLog("cdsLog", {"ID_LOG_RETORNO"}),
      cdsLogRetornoErro("cdsLogRetornoErro", {"ID_LOG_RETORNO_ERRO", "ID_LOG_RETORNO", "LINHA", "MENSAGEM"}),
      header("qryRetorno", {"CODIGO_BANCO", "SEQUENCIAL_CONTA_CORRENTE"}),
      user_interface(&ui) {
  // The header and the log each start with one row of nulls, so code that reads them before an
  // import is set up finds a row and not an empty dataset.
  set_header(0, 0);
  set_log_id(std::nullopt);
}

// Zero means none: the members keep the 0, while the dataset row holds null. The table is replaced
// within the same object, so a reference from return_header() still refers to the current header.
void ReturnScreen::set_header(std::int64_t bank_code, std::int64_t account_key) {
  bank = bank_code;
  account = account_key;
  header = RowTable("qryRetorno", {"CODIGO_BANCO", "SEQUENCIAL_CONTA_CORRENTE"});
  std::vector<Value> row(2);
  if (bank_code != 0) row[0] = bank_code;
  if (account_key != 0) row[1] = account_key;
  header.add_row(std::move(row));
}

// Without an id the table still has its one row, with a null key.
void ReturnScreen::set_log_id(std::optional<std::int64_t> id) {
  cdsLog = RowTable("cdsLog", {"ID_LOG_RETORNO"});
  std::vector<Value> row(1);
  if (id) row[0] = *id;
  cdsLog.add_row(std::move(row));
}

// Names match without regard to case. The header is not among them and is reached through
// return_header(); an unknown name throws DataError.
Dataset& ReturnScreen::dataset(std::string_view name) {
  if (iequals(name, "cdsRetorno")) return cdsRetorno;
  if (iequals(name, "qryLocalizaTitulo")) return qryLocalizaTitulo;
  if (iequals(name, "cdsLog")) return cdsLog;
  if (iequals(name, "cdsLogRetornoErro")) return cdsLogRetornoErro;
  throw DataError("Component '" + std::string(name) + "' not found on the return screen");
}

void ReturnScreen::row_cancelled(std::size_t line_number, std::string_view error) {
  cancelled.push_back({line_number, std::string(error)});
  // The callback receives a reference into the vector, so it should copy what it wants to keep:
  // the next cancelled line may move the elements.
  if (on_cancelled) on_cancelled(cancelled.back());
}

// ---- Output ----

namespace {

void append_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void append_json_value(std::string& out, const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) append_json_string(out, *s);
  else if (const auto* i = std::get_if<std::int64_t>(&v)) out += std::to_string(*i);
  else if (const auto* d = std::get_if<Decimal>(&v)) out += d->to_fixed_string();
  else if (const auto* n = std::get_if<ExactNumber>(&v)) out += n->text();
  else if (const auto* t = std::get_if<DateTime>(&v)) append_json_string(out, t->iso_date());
  else out += "null";
}

// These two overloads let the one template below write both table types.
std::vector<Value> row_of(const RowTable& t, std::size_t i) { return t.rows()[i]; }
std::vector<Value> row_of(const ReturnRows& t, std::size_t i) { return t.row(i); }

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the inner
// quotes: a"b,c becomes "a""b,c".
std::string csv_value(const Value& v) {
  std::string s;
  if (const auto* d = std::get_if<Decimal>(&v)) s = d->to_fixed_string();
  else if (const auto* t = std::get_if<DateTime>(&v)) s = t->iso_date();
  else s = value_text(v);
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

template <class Table>
void write_rows_json(std::FILE* out, const Table& t) {
  const auto& cols = t.columns();
  // Each key is escaped once with its separator, since it repeats in every row; all but the first
  // column's start with a comma.
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    std::string k = i ? ", " : "";
    append_json_string(k, cols[i]);
    k += ": ";
    keys.push_back(std::move(k));
  }
  std::string buffer = "[";
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::vector<Value> row = row_of(t, r);
    buffer += r ? ",\n    {" : "\n    {";
    for (std::size_t i = 0; i < cols.size(); ++i) {
      buffer += keys[i];
      append_json_value(buffer, i < row.size() ? row[i] : Value());
    }
    buffer += "}";
    // Output is flushed in pieces of a little over 64 KiB, so memory stays small however many rows
    // there are.
    if (buffer.size() > (1 << 16)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  // Decided by the row count, as the buffer may just have been flushed. A table without rows gives
  // [].
  buffer += t.row_count() ? "\n  ]" : "]";
  std::fwrite(buffer.data(), 1, buffer.size(), out);
}

}  // namespace

void write_return_json(std::FILE* out, const ReturnScreen& screen) {
  std::fputs("{\n  \"rows\": ", out);
  write_rows_json(out, screen.cdsRetorno);
  std::fputs(",\n  \"cancelled\": [", out);
  for (std::size_t i = 0; i < screen.cancelled.size(); ++i)
  {
    std::string error;
    append_json_string(error, screen.cancelled[i].error);
    std::fprintf(out, "%s\n    {\"line\": %zu, \"error\": %s}", i ? "," : "", screen.cancelled[i].line,
                 error.c_str());
  }
  std::fputs(screen.cancelled.empty() ? "]" : "\n  ]", out);
  std::fputs(",\n  \"error_log\": ", out);
  write_rows_json(out, screen.cdsLogRetornoErro);
  std::fputs("\n}\n", out);
}

// Column names go out unquoted, so they must not contain separators or quotes. Lines end in CR LF,
// the header included.
void write_return_csv(std::FILE* out, const ReturnScreen& screen) {
  const auto& cols = screen.cdsRetorno.columns();
  std::string buffer;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) buffer += ',';
    buffer += cols[i];
  }
  buffer += "\r\n";
  for (std::size_t r = 0; r < screen.cdsRetorno.row_count(); ++r) {
    const std::vector<Value> row = screen.cdsRetorno.row(r);
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (i) buffer += ',';
      buffer += csv_value(i < row.size() ? row[i] : Value());
    }
    buffer += "\r\n";
    if (buffer.size() > (1 << 16)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
}

void run_in_read_transaction(Database& db, const std::function<void()>& import) {
  // Begun outside the try, so a failed begin does not lead to a rollback of a transaction that
  // never started.
  db.begin_read();
  try {
    import();
  } catch (...) {
    db.rollback_read();
    throw;
  }
  db.commit_read();
}

std::int64_t save_return_rows(Database& db, const ReturnScreen& screen) {
  // Column names come from the fixed list of the return dataset; values are always bound.
  const auto& cols = screen.cdsRetorno.columns();
  std::string names = "SEQUENCIAL_ARQUIVO_RETORNO, SEQUENCIAL_RETORNO";
  std::string params = ":chave, :retorno";
  std::vector<std::string> param_names;
  // Builds the column list and the placeholders in step, so column i is always bound as p0, p1 and
  // so on by its position. The two key columns come first under names of their own.
  for (std::size_t i = 0; i < cols.size(); ++i) {
    std::string p = "p";
    p += std::to_string(i);
    names += ", ";
    names += cols[i];
    params += ", :";
    params += p;
    param_names.push_back(std::move(p));
  }
  db.begin();
  try {
    // std::get throws if the sequence value is not an integer; the catch below then rolls back
    // like any other failure.
    const std::int64_t retorno = std::get<std::int64_t>(
        scalar(db, "SELECT QUIBA_FIN.SQ_RETORNO.NEXTVAL FROM DUAL"));
    execute(db,
            "INSERT INTO QUIBA_FIN.RETORNO (SEQUENCIAL_RETORNO, CODIGO_BANCO, "
            "SEQUENCIAL_CONTA_CORRENTE, NOME_ARQUIVO, DATA_IMPORTACAO) "
            "VALUES (:retorno, :banco, :conta, :arquivo, SYSDATE)",
            {{"retorno", Value(retorno)},
             {"banco", screen.bank ? Value(screen.bank) : Value()},
             {"conta", screen.account ? Value(screen.account) : Value()},
             {"arquivo", Value(screen.input_file)}});
    auto insert = db.query("INSERT INTO QUIBA_FIN.ARQUIVO_RETORNO (" + names + ") VALUES (" + params +
                           ")");
    auto next_key = db.query("SELECT QUIBA_FIN.SQ_ARQUIVO_RETORNO.NEXTVAL FROM DUAL");
    // The tests stop the program here, part-way through the rows, to show that the database
    // then holds all of an import or none of it (test builds only).
#ifdef COBRANCA_TEST_HOOKS
    const char* kill_after = std::getenv("COBRANCA_TEST_KILL_SAVE_AFTER_ROWS");
#else
    const char* kill_after = nullptr;
#endif
    // Without the variable, or with text that is not a number, this is 0, which r + 1 never
    // equals, so the save runs to its end.
    const std::size_t kill_at = kill_after ? std::strtoull(kill_after, nullptr, 10) : 0;
    for (std::size_t r = 0; r < screen.cdsRetorno.row_count(); ++r) {
      const std::vector<Value> row = screen.cdsRetorno.row(r);
      // Both statements are prepared once and reused for all rows. This one must be reset to run
      // again and yield a fresh key; the key is copied out before the second reset.
      next_key->reset();
      if (!next_key->next()) throw DbError(1, "no sequence value");
      const Value key = next_key->get(0);
      next_key->reset();
      insert->reset();
      insert->bind("chave", key);
      insert->bind("retorno", Value(retorno));
      // Every parameter is bound again for each row, nulls included, so no value carries over from
      // the row before.
      for (std::size_t i = 0; i < cols.size(); ++i)
        insert->bind(param_names[i], i < row.size() ? row[i] : Value());
      insert->execute();
      if (kill_after && r + 1 == kill_at) std::raise(SIGKILL);
    }
    // The only commit, after the last row: the return row and its lines become visible together.
    db.commit();
    return retorno;
  } catch (...) {
    // Also reached when the commit itself throws. The original exception is passed on, so the
    // caller gets no key for a save that failed.
    db.rollback();
    throw;
  }
}

}  // namespace cobranca::host
