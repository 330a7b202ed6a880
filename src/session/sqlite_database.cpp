/*
 * Runs SQL written in the ERP's Oracle-like dialect on one SQLite connection that has a file
 * attached for each ERP schema. Text comes in through query() or cached(): a BEGIN ... END block
 * becomes a call of a C++ routine registered on the database, while other text goes through
 * translate() and is prepared by SQLite. Callers bind by name, step with next() and read Values,
 * converted to and from SQLite's storage types on the way. Functions and routines have to be
 * registered before SQL that names them is prepared, and queries must be gone before the database
 * closes.
 */
#include "session/sqlite_database.h"

#include <sqlite3.h>

#include <charconv>
#include <cstring>

#include "common/errors.h"
#include "common/text.h"
#include "session/bank_numbers.h"
#include "session/sql_text.h"

namespace cobranca {
namespace {

[[noreturn]] void fail(sqlite3* db, int rc) {
  throw DbError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) fail(db, rc);
}

bool ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }

// SQLite has no schema-qualified function names, so QUIBA.SO_NUMERO is known to it as
// QUIBA__SO_NUMERO. register_function and translate both build the name here; if they differed, a
// registered function would not be found.
std::string mangle(std::string_view qualified) {
  std::string out;
  for (char c : qualified) {
    if (c == '.') {
      out += "__";
    } else {
      out.push_back(ascii_upper(c));
    }
  }
  return out;
}

// Goes through the shortest text that reads back as the same double, so a stored 0.1 becomes the
// decimal 0.1 and not its long binary expansion.
Value from_double(double d) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  if (s.find_first_of("eE") == std::string_view::npos) {
    if (auto dec = Decimal::parse(s)) return *dec;
  }
  char fixed[64];
  std::snprintf(fixed, sizeof fixed, "%.6f", d);
  if (auto dec = Decimal::parse(fixed)) return *dec;
  return Value(std::string(s));
}

void bind_value(sqlite3* db, sqlite3_stmt* st, int idx, const Value& v) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(v)) {
    rc = sqlite3_bind_null(st, idx);
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    rc = sqlite3_bind_text(st, idx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
    rc = sqlite3_bind_int64(st, idx, *i);
  } else if (const auto* d = std::get_if<Decimal>(&v)) {
    // A decimal without a fraction is bound as an integer: 100.00 goes in as 100, which a text
    // column stores as '100', where the double would become '100.0'. 123.45 changes when rounded
    // to scale 0 and is bound as a double.
    if (d->scale() <= 0 || d->round_half_even(0) == *d) {
      rc = sqlite3_bind_int64(st, idx, d->round_half_even(0).units());
    } else {
      rc = sqlite3_bind_double(st, idx, d->to_double());
    }
  } else if (const auto* t = std::get_if<DateTime>(&v)) {
    const std::string iso = t->iso_datetime();
    rc = sqlite3_bind_text(st, idx, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
  } else if (const auto* n = std::get_if<ExactNumber>(&v)) {
    // Beyond 64 bits: the digits as text, which a text column keeps exactly.
    rc = sqlite3_bind_text(st, idx, n->text().data(), static_cast<int>(n->text().size()), SQLITE_TRANSIENT);
  }
  check(db, rc);
}

// decltype_ is null for expressions and for function arguments; text from these stays a string
// even if it looks like a date.
Value read_sqlite_value(sqlite3_value* v, const char* decltype_) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return Value();
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return from_double(sqlite3_value_double(v));
    default: {
      std::string s(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                    static_cast<std::size_t>(sqlite3_value_bytes(v)));
      if (decltype_ && (iequals(decltype_, "DATE") || iequals(decltype_, "TIMESTAMP") ||
                        iequals(decltype_, "DATETIME"))) {
        if (auto d = DateTime::parse_iso(s)) return *d;
      }
      return Value(std::move(s));
    }
  }
}

void result_value(sqlite3_context* ctx, const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    sqlite3_result_null(ctx);
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(ctx, *i);
  } else if (const auto* d = std::get_if<Decimal>(&v)) {
    if (d->round_half_even(0) == *d) {
      sqlite3_result_int64(ctx, d->round_half_even(0).units());
    } else {
      sqlite3_result_double(ctx, d->to_double());
    }
  } else if (const auto* t = std::get_if<DateTime>(&v)) {
    const std::string iso = t->iso_datetime();
    sqlite3_result_text(ctx, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
  } else if (const auto* n = std::get_if<ExactNumber>(&v)) {
    sqlite3_result_text(ctx, n->text().data(), static_cast<int>(n->text().size()), SQLITE_TRANSIENT);
  }
}

// Parses "BEGIN name(args); END;" into the routine name and its argument texts.
bool parse_block(std::string_view sql, std::string& name, std::vector<std::string>& args) {
  std::string_view t = trim(sql);
  // "SET ROLE name IDENTIFIED BY :password" is the role routine of the embedded database.
  if (t.size() > 9 && iequals(t.substr(0, 9), "SET ROLE ")) {
    std::string_view rest = trim(t.substr(9));
    const std::size_t sp = rest.find(' ');
    // The name is put in quotes so that run_call takes it as a literal: SET ROLE X IDENTIFIED BY
    // :password gives the arguments 'X' and :password.
    args = {"'" + std::string(rest.substr(0, sp)) + "'"};
    const std::string upper = ascii_upper(rest);
    const auto by = upper.find(" IDENTIFIED BY ");
    if (by != std::string::npos) args.emplace_back(trim(rest.substr(by + 15)));
    name = "SET ROLE";
    return true;
  }
  // "BEGIN" followed by any blank or line break
  if (t.size() < 10 || !iequals(t.substr(0, 5), "BEGIN") || static_cast<unsigned char>(t[5]) > ' ')
    return false;
  t = trim(t.substr(6));
  // strip trailing "END;" or "END"
  std::string upper = ascii_upper(t);
  // The last END closes the block. A routine name may contain these letters itself, as in VENDAS,
  // and the first match would cut it there.
  const auto end_pos = upper.rfind("END");
  if (end_pos == std::string::npos) return false;
  t = trim(t.substr(0, end_pos));
  if (!t.empty() && t.back() == ';') t.remove_suffix(1);
  t = trim(t);
  std::size_t i = 0;
  while (i < t.size() && (ident_char(t[i]) || t[i] == '.')) ++i;
  name = ascii_upper(t.substr(0, i));
  std::string_view rest = trim(t.substr(i));
  args.clear();
  if (rest.empty()) return !name.empty();
  if (rest.front() != '(' || rest.back() != ')') return false;
  rest = rest.substr(1, rest.size() - 2);
  std::string cur;
  bool quoted = false;
  for (char c : rest) {
    // A doubled '' flips the flag twice and leaves it as it was. Commas split only outside quotes,
    // so :p, 'a,b' gives two arguments, not three.
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) {
      // An empty argument between commas is kept, because run_call names the arguments by
      // position; only an empty last one is dropped below.
      args.emplace_back(trim(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!trim(cur).empty()) args.emplace_back(trim(cur));
  return !name.empty();
}

}  // namespace

Value Query::get(std::string_view column) const {
  const int i = find_column(column);
  if (i < 0) throw DataError("Field '" + std::string(column) + "' not found");
  return get(i);
}

void execute(Database& db, std::string_view sql,
             std::initializer_list<std::pair<std::string_view, Value>> params) {
  auto q = db.query(sql);
  for (const auto& [n, v] : params) q->bind(n, v);
  q->execute();
}

// Only the first row is fetched. No row at all gives a null, just as a null in the column does.
Value scalar(Database& db, std::string_view sql,
             std::initializer_list<std::pair<std::string_view, Value>> params) {
  auto q = db.query(sql);
  for (const auto& [n, v] : params) q->bind(n, v);
  if (!q->next() || q->column_count() == 0) return Value();
  return q->get(0);
}

const Value& RoutineCall::in(std::string_view name) const {
  static const Value kNull;
  const auto it = params.find(ascii_upper(name));
  return it == params.end() ? kNull : it->second;
}

// A statement, or a call of a stand-in procedure.
class SqliteQuery : public Query {
 public:
  // For a call st_ stays null, and the methods that read columns test for that. A routine that is
  // not registered already fails here, so run_call can use the procedure pointer without a check.
  SqliteQuery(SqliteDatabase& db, std::string_view sql) : db_(db) {
    if (parse_block(sql, routine_, args_)) {
      is_call_ = true;
      if (!db_.procedure(routine_))
        throw DbError(SQLITE_ERROR, "PLS-00201: identifier '" + routine_ + "' must be declared");
      return;
    }
    const std::string text = db_.translate(sql);
    const int rc = sqlite3_prepare_v2(db_.db_, text.c_str(), static_cast<int>(text.size()), &st_,
                                      nullptr);
    if (rc != SQLITE_OK) fail(db_.db_, rc);
  }
  ~SqliteQuery() override { sqlite3_finalize(st_); }

  void bind(std::string_view name, const Value& value) override {
    std::string key = ascii_upper(name);
    if (!key.empty() && key[0] == ':') key.erase(0, 1);
    if (is_call_) {
      binds_[key] = value;
      return;
    }
    const int n = sqlite3_bind_parameter_count(st_);
    bool found = false;
    // The loop goes on after a match because SQLite treats :p and :P as two parameters; both get
    // the value.
    for (int i = 1; i <= n; ++i) {
      const char* pn = sqlite3_bind_parameter_name(st_, i);
      if (pn && (pn[0] == ':' || pn[0] == '@' || pn[0] == '$') && iequals(pn + 1, key)) {
        // SQLite refuses a bind on a statement that was stepped and not reset, so reset() has to
        // come before binding again.
        bind_value(db_.db_, st_, i, value);
        found = true;
      }
    }
    if (!found) throw DbError(SQLITE_RANGE, "Parameter '" + std::string(name) + "' not found");
  }

  bool next() override {
    if (is_call_) {
      if (!called_) {
        called_ = true;
        run_call();
      }
      return false;
    }
    // Without this, stepping a finished statement would start it over, and an INSERT would run a
    // second time.
    if (done_) return false;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) {
      // Ends the failed statement so that it holds no lock. The reset reports the step's error
      // again, so the message read by fail() still belongs to it.
      sqlite3_reset(st_);
      fail(db_.db_, rc);
    }
    return false;
  }

  void reset() override {
    done_ = false;
    called_ = false;
    if (st_) sqlite3_reset(st_);
  }

  int column_count() const override { return st_ ? sqlite3_column_count(st_) : 0; }
  std::string column_name(int i) const override {
    const char* n = st_ ? sqlite3_column_name(st_, i) : nullptr;
    return n ? n : "";
  }
  int find_column(std::string_view name) const override {
    for (int i = 0; i < column_count(); ++i)
      if (iequals(column_name(i), name)) return i;
    return -1;
  }
  Value get(int column) const override {
    if (!st_ || column < 0 || column >= column_count()) return Value();
    return read_sqlite_value(sqlite3_column_value(st_, column),
                             sqlite3_column_decltype(st_, column));
  }
  // Reads the parameters as the routine left them, by bound name or by position such as P1. Before
  // the first run each name gives null.
  Value out(std::string_view name) const override {
    const auto it = outs_.find(ascii_upper(name));
    return it == outs_.end() ? Value() : it->second;
  }

 private:
  // Builds the parameters from the argument texts. With :conta bound, R(:conta, 5) gives P1 and
  // CONTA the bound value and P2 the number 5.
  void run_call() {
    RoutineCall call{db_, {}};
    // Positional arguments are named after the bound parameter they reference, or P1, P2...
    for (std::size_t i = 0; i < args_.size(); ++i) {
      const std::string& a = args_[i];
      std::string pos = std::to_string(i + 1);
      pos.insert(pos.begin(), 'P');
      Value v;
      std::string key;
      if (!a.empty() && a[0] == ':') {
        key = ascii_upper(std::string_view(a).substr(1));
        if (auto it = binds_.find(key); it != binds_.end()) v = it->second;
      } else if (a.size() >= 2 && a.front() == '\'' && a.back() == '\'') {
        v = a.substr(1, a.size() - 2);
      } else if (auto d = Decimal::parse(a)) {
        v = *d;
      }
      // The positional and the named entry are separate copies: what the routine writes under one
      // is not seen under the other.
      call.params[pos] = v;
      if (!key.empty()) call.params[key] = v;
    }
    // Bound values that no argument refers to are passed too, without replacing a parameter
    // already set.
    for (const auto& [k, v] : binds_)
      if (!call.params.count(k)) call.params[k] = v;
    (*db_.procedure(routine_))(call);
    outs_ = call.params;
  }

  SqliteDatabase& db_;
  sqlite3_stmt* st_ = nullptr;
  bool done_ = false;
  bool is_call_ = false;
  bool called_ = false;
  std::string routine_;
  std::vector<std::string> args_;
  std::map<std::string, Value, std::less<>> binds_;
  std::map<std::string, Value, std::less<>> outs_;
};

std::string SqliteDatabase::schema_file(const std::string& main_path, std::string_view schema) {
  return main_path + "-" + std::string(schema);
}

SqliteDatabase::SqliteDatabase(const std::string& path, bool create) : path_(path) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = "cannot open database " + path + ": " +
                      (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    // SQLite can hand out a connection even when opening fails. It has to be closed, but only
    // after its message was copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(rc, msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Another program's short write (an import being saved) is waited for, not taken as a failure.
  sqlite3_busy_timeout(db_, 2000);
  try {
    for (const char* schema : kErpSchemas) {
      const std::string file = schema_file(path, schema);
      if (!create) {
        if (FILE* f = std::fopen(file.c_str(), "rb")) {
          std::fclose(f);
        } else {
          throw DbError(SQLITE_CANTOPEN, "cannot open database " + path + ": schema file " + file +
                                             " is missing");
        }
      }
      auto q = query(std::string("ATTACH DATABASE :file AS ") + schema);
      q->bind("file", Value(file));
      q->execute();
    }
    exec_script("PRAGMA foreign_keys = ON;");
    // The schema files are read through memory maps: lookups on large tables then cost no
    // read call per page.
    for (const char* schema : kErpSchemas)
      exec_script(std::string("PRAGMA ") + schema + ".mmap_size = 1073741824;");
  } catch (...) {
    // The destructor does not run when the constructor throws, so the connection is closed here.
    // The query q is already gone through unwinding; an open statement would make sqlite3_close
    // refuse.
    cache_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }

  // Dialect helpers: sequences and the clock.
  sqlite3_create_function_v2(
      db_, "COBRANCA_SYSDATE", 0, SQLITE_UTF8, nullptr,
      [](sqlite3_context* ctx, int, sqlite3_value**) {
        const std::string s = DateTime::now().iso_datetime();
        sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      },
      nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(
      db_, "COBRANCA_USER", 0, SQLITE_UTF8, this,
      [](sqlite3_context* ctx, int, sqlite3_value**) {
        const auto* self = static_cast<SqliteDatabase*>(sqlite3_user_data(ctx));
        sqlite3_result_text(ctx, self->user_name.data(), static_cast<int>(self->user_name.size()),
                            SQLITE_TRANSIENT);
      },
      nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(
      db_, "COBRANCA_NEXTVAL", 1, SQLITE_UTF8, this,
      [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        auto* self = static_cast<SqliteDatabase*>(sqlite3_user_data(ctx));
        const std::string name =
            ascii_upper(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
        // This is a second statement on the same connection, run while the calling one is active.
        // The draw belongs to the caller's transaction, so a rollback takes it back.
        sqlite3_stmt* st = nullptr;
        // With LAST_VALUE 41 and INCREMENT_BY 1 the row becomes 42 and RETURNING gives 42. SQLite
        // makes the whole change during the first step, so one step is enough.
        const char* sql =
            "UPDATE main.SEQUENCES SET LAST_VALUE = LAST_VALUE + INCREMENT_BY "
            "WHERE SEQUENCE_NAME = ?1 RETURNING LAST_VALUE";
        if (sqlite3_prepare_v2(self->db_, sql, -1, &st, nullptr) != SQLITE_OK) {
          sqlite3_result_error(ctx, sqlite3_errmsg(self->db_), -1);
          return;
        }
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        const int step = sqlite3_step(st);
        if (step == SQLITE_ROW) {
          sqlite3_result_int64(ctx, sqlite3_column_int64(st, 0));
        } else if (step == SQLITE_DONE) {
          const std::string msg = "ORA-02289: sequence does not exist: " + name;
          sqlite3_result_error(ctx, msg.c_str(), -1);
        } else {
          // The sequence exists but cannot move on (a read-only or locked database): say so.
          sqlite3_result_error(ctx, sqlite3_errmsg(self->db_), -1);
          // Has to follow sqlite3_result_error, which sets the code to SQLITE_ERROR; this way the
          // caller sees the real one, for example busy.
          sqlite3_result_error_code(ctx, step);
        }
        sqlite3_finalize(st);
      },
      nullptr, nullptr, nullptr);
  // Functions that the schema's triggers call, so that every writer keeps the search keys.
  install_schema_functions(*this);
}

SqliteDatabase::~SqliteDatabase() {
  // Cached statements go first, because sqlite3_close refuses while one is open and the members
  // are destroyed only after this body. Queries handed out by query() must be gone too.
  cache_.clear();
  if (db_) sqlite3_close(db_);
}

std::unique_ptr<Query> SqliteDatabase::query(std::string_view sql) {
  return std::make_unique<SqliteQuery>(*this, sql);
}

// There is one shared Query per exact text, owned by the cache. Asking for the same text again
// resets it under a caller still reading it, and parameters not bound anew keep their former
// values. The reference stays valid as the cache grows, since entries are held by pointer.
Query& SqliteDatabase::cached(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end()) it = cache_.emplace(std::string(sql), query(sql)).first;
  it->second->reset();
  return *it->second;
}

// IMMEDIATE takes the write lock at once, so another writer is met here, after the busy wait, and
// not halfway through the work.
void SqliteDatabase::begin() { exec_script("BEGIN IMMEDIATE"); }
void SqliteDatabase::commit() { exec_script("COMMIT"); }
void SqliteDatabase::rollback() {
  // After some errors SQLite has already rolled back by itself, and a ROLLBACK with no open
  // transaction would fail and hide the first error.
  if (!sqlite3_get_autocommit(db_)) exec_script("ROLLBACK");
}

void SqliteDatabase::exec_script(std::string_view sql) {
  char* err = nullptr;
  const std::string text(sql);
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw DbError(rc, msg);
  }
}

void SqliteDatabase::register_procedure(std::string name, Procedure p) {
  procedures_[ascii_upper(name)] = std::move(p);
}

const Procedure* SqliteDatabase::procedure(std::string_view name) const {
  const auto it = procedures_.find(ascii_upper(name));
  return it == procedures_.end() ? nullptr : &it->second;
}

void SqliteDatabase::register_function(std::string name, int arity, Function f) {
  // SQLite keeps the pair's address as user data, so the pair lives on the heap, where growth of
  // the vector does not move it. Members are destroyed after the destructor body has closed the
  // connection, so it outlives the last call.
  functions_.push_back(
      std::make_unique<std::pair<SqliteDatabase*, Function>>(this, std::move(f)));
  const std::string sql_name = mangle(name);
  function_names_.insert(sql_name);
  const int rc = sqlite3_create_function_v2(
      db_, sql_name.c_str(), arity, SQLITE_UTF8, functions_.back().get(),
      [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
        auto* fn = static_cast<std::pair<SqliteDatabase*, Function>*>(sqlite3_user_data(ctx));
        std::vector<Value> args;
        args.reserve(static_cast<std::size_t>(argc));
        for (int i = 0; i < argc; ++i) args.push_back(read_sqlite_value(argv[i], nullptr));
        // An exception must not pass through SQLite's C code. It becomes an error of the running
        // statement and comes out of next() as a DbError.
        try {
          result_value(ctx, fn->second(*fn->first, args));
        } catch (const std::exception& e) {
          sqlite3_result_error(ctx, e.what(), -1);
        }
      },
      nullptr, nullptr, nullptr);
  check(db_, rc);
}

std::string SqliteDatabase::translate(std::string_view sql, const std::set<std::string>& functions) {
  std::string out;
  out.reserve(sql.size() + 16);
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // quoted literal or identifier, copied as is ('' and "" escapes included)
      const std::size_t end = quoted_end(sql, i);
      out.append(sql.substr(i, end - i));
      i = end;
      continue;
    }
    // Parameter names are copied whole; otherwise the name in :user would be replaced by
    // COBRANCA_USER().
    if (c == ':' && i + 1 < sql.size() && ident_char(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < sql.size() && ident_char(sql[j])) ++j;
      out.append(sql.substr(i, j - i));
      i = j;
      continue;
    }
    // A name after a dot belongs to something already copied, as USER does in "T".USER, and is not
    // taken for the pseudo-column. The check also keeps the e of 1e5 from starting a name.
    if (ident_start(c) && (i == 0 || (!ident_char(sql[i - 1]) && sql[i - 1] != '.'))) {
      // identifier chain a.b.c
      std::size_t j = i;
      std::vector<std::string_view> parts;
      while (true) {
        const std::size_t s = j;
        while (j < sql.size() && ident_char(sql[j])) ++j;
        parts.push_back(sql.substr(s, j - s));
        if (j + 1 < sql.size() && sql[j] == '.' && ident_start(sql[j + 1])) {
          ++j;
          continue;
        }
        break;
      }
      std::size_t k = j;
      while (k < sql.size() && (sql[k] == ' ' || sql[k] == '\t')) ++k;
      const std::string_view chain = sql.substr(i, j - i);
      if (parts.size() >= 2 && iequals(parts.back(), "NEXTVAL")) {
        out += "COBRANCA_NEXTVAL('";
        // 8 is the length of .NEXTVAL. The schema stays in the name: QUIBA_FIN.SEQ.NEXTVAL becomes
        // COBRANCA_NEXTVAL('QUIBA_FIN.SEQ'), and SEQUENCE_NAME has to hold it in that form.
        out += ascii_upper(chain.substr(0, chain.size() - 8));
        out += "')";
      } else if (parts.size() >= 2 && k < sql.size() && sql[k] == '(' &&
                 functions.count(mangle(chain))) {
        // Takes both a registered name and an opening parenthesis, so qualified tables and columns
        // stay as written.
        out += mangle(chain);
      } else if (parts.size() == 1 && iequals(chain, "SYSDATE")) {
        out += "COBRANCA_SYSDATE()";
      } else if (parts.size() == 1 && iequals(chain, "USER") && (k >= sql.size() || sql[k] != '(')) {
        // The USER pseudo-column: the connection's database user.
        out += "COBRANCA_USER()";
      } else {
        out.append(chain);
      }
      i = j;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace cobranca
