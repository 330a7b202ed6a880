#include "session/postgres_database.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <optional>

#include "common/errors.h"
#include "common/text.h"
#include "session/sql_text.h"

namespace cobranca {
namespace {

// Type identifiers of the server's built-in types (pg_type.oid).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kNumeric = 1700, kDate = 1082, kTimestamp = 1114,
              kTimestampTz = 1184;

bool ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }

// A name as the ERP's server keeps an unquoted one: an upper-case letter, then upper-case
// letters, digits, "_", "$" and "#". This server keeps the same unquoted name in lower case.
bool oracle_stored_name(std::string_view name) {
  if (name.empty() || !(name[0] >= 'A' && name[0] <= 'Z')) return false;
  for (const char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) return false;
  return true;
}
// The other way: a lower-case name this server gives an unquoted one, as the ERP's server
// gives it (upper case).
bool server_stored_name(std::string_view name) {
  if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z')) return false;
  for (const char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) return false;
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string trim_message(const char* msg) {
  std::string s = msg ? msg : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The server's message of a failed result, with its SQLSTATE in front.
[[noreturn]] void fail(PGresult* res, pg_conn* conn) {
  std::string msg = trim_message(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
  if (msg.empty()) msg = trim_message(PQerrorMessage(conn));
  const char* state_field = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  const std::string state = state_field ? state_field : "";
  if (res) PQclear(res);
  if (!state.empty()) msg = state + ": " + msg;
  throw DbError(1, msg);
}

// A result that must have succeeded; owned by the caller.
PGresult* checked(PGresult* res, pg_conn* conn) {
  const auto st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(res, conn);
  return res;
}

// The text a value is sent as; nullopt for null. Whole decimals go as integers, so that an
// integer parameter accepts them.
std::optional<std::string> param_text(const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<Decimal>(&v)) {
    if (d->scale() <= 0 || d->round_half_even(0) == *d)
      return std::to_string(d->round_half_even(0).units());
    return d->to_string();
  }
  if (const auto* t = std::get_if<DateTime>(&v)) return t->iso_datetime();
  if (const auto* n = std::get_if<ExactNumber>(&v)) return n->text();
  return std::nullopt;
}

// A numeric as the embedded database answers it: a whole number as an integer, else the exact
// decimal without trailing zeros.
Value numeric_value(std::string_view text) {
  std::string s(text);
  if (const auto dot = s.find('.'); dot != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s.find('.') == std::string::npos) {
    std::int64_t n = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (std::from_chars(b, e, n).ptr == e) return n;
  }
  if (auto d = Decimal::parse(s)) return *d;
  return Value(std::string(text));
}

Value read_value(const PGresult* res, int row, int col) {
  if (PQgetisnull(res, row, col)) return Value();
  const char* raw = PQgetvalue(res, row, col);
  const std::string_view text(raw, static_cast<std::size_t>(PQgetlength(res, row, col)));
  switch (PQftype(res, col)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: {
      std::int64_t n = 0;
      std::from_chars(text.data(), text.data() + text.size(), n);
      return n;
    }
    case kBool:
      return static_cast<std::int64_t>(text == "t" ? 1 : 0);
    case kNumeric:
    case kFloat4:
    case kFloat8:
      return numeric_value(text);
    case kDate:
    case kTimestamp:
    case kTimestampTz:
      if (auto d = DateTime::parse_iso(text.substr(0, 19))) return *d;
      return Value(std::string(text));
    case kBytea: {
      std::size_t n = 0;
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
      if (!bytes) throw DbError(1, "cannot read a binary column");
      std::string out(reinterpret_cast<const char*>(bytes), n);
      PQfreemem(bytes);
      return out;
    }
    default:
      return Value(std::string(text));
  }
}

// "BEGIN routine(args); END;" as "CALL routine(args)"; false for any other text.
bool call_text(std::string_view sql, std::string& out) {
  std::string_view t = trim(sql);
  if (t.size() < 10 || !iequals(t.substr(0, 5), "BEGIN") || static_cast<unsigned char>(t[5]) > ' ')
    return false;
  t = trim(t.substr(6));
  const std::string upper = ascii_upper(t);
  const auto end_pos = upper.rfind("END");
  if (end_pos == std::string::npos) return false;
  t = trim(t.substr(0, end_pos));
  if (!t.empty() && t.back() == ';') t.remove_suffix(1);
  t = trim(t);
  std::size_t i = 0;
  while (i < t.size() && (ident_char(t[i]) || t[i] == '.')) ++i;
  if (i == 0) return false;
  out = "CALL " + std::string(t.substr(0, i));
  const std::string_view args = trim(t.substr(i));
  out += args.empty() ? std::string("()") : std::string(args);
  return true;
}

}  // namespace

bool is_postgres_connection(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.substr(0, 13) == "postgresql://" || t.substr(0, 11) == "postgres://") return true;
  // "host=... dbname=..." connection strings
  const std::string l = lower(t);
  return l.find('=') != std::string::npos &&
         (l.rfind("host=", 0) == 0 || l.rfind("dbname=", 0) == 0 ||
          l.find(" host=") != std::string::npos || l.find(" dbname=") != std::string::npos);
}

std::string mask_connection(std::string_view text) {
  std::string s(text);
  // URI user info: scheme://user:password@host
  if (const auto scheme = s.find("://"); scheme != std::string::npos) {
    const auto start = scheme + 3;
    const auto at = s.find('@', start);
    const auto slash = s.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const auto colon = s.find(':', start);
      if (colon != std::string::npos && colon < at) s.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // password=... in a query string or a key=value string
  std::size_t pos = 0;
  while ((pos = lower(s).find("password", pos)) != std::string::npos) {
    std::size_t eq = pos + 8;
    while (eq < s.size() && s[eq] == ' ') ++eq;
    if (eq >= s.size() || s[eq] != '=') {
      pos += 8;
      continue;
    }
    std::size_t v = eq + 1;
    while (v < s.size() && s[v] == ' ') ++v;
    std::size_t e = v;
    if (e < s.size() && s[e] == '\'') {
      ++e;
      while (e < s.size() && s[e] != '\'') e += (s[e] == '\\' ? 2 : 1);
      e = std::min(e + 1, s.size());
    } else {
      while (e < s.size() && s[e] != ' ' && s[e] != '&') ++e;
    }
    s.replace(v, e - v, "***");
    pos = v + 3;
  }
  return s;
}

std::string PostgresDatabase::translate(std::string_view sql, std::vector<std::string>* params) {
  std::string call;
  if (call_text(sql, call)) return translate(call, params);
  std::vector<std::string> names;
  std::string out;
  out.reserve(sql.size() + 16);
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // quoted literal or identifier, copied as is ('' and "" escapes included), except a quoted
      // name as the ERP's server keeps an unquoted one (upper case): here that name is kept in
      // lower case
      const std::size_t end = quoted_end(sql, i);
      const std::string_view quoted = sql.substr(i, end - i);
      if (c == '"' && oracle_stored_name(quoted.substr(1, quoted.size() >= 2 ? quoted.size() - 2 : 0)))
        out += lower(quoted);
      else
        out.append(quoted);
      i = end;
      continue;
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      // comment to the end of the line
      const auto nl = sql.find('\n', i);
      const std::size_t j = nl == std::string_view::npos ? sql.size() : nl;
      out.append(sql.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      out += "::";
      i += 2;
      continue;
    }
    if (c == ':' && i + 1 < sql.size() && ident_char(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < sql.size() && ident_char(sql[j])) ++j;
      const std::string name = ascii_upper(sql.substr(i + 1, j - i - 1));
      std::size_t k = 0;
      while (k < names.size() && names[k] != name) ++k;
      if (k == names.size()) names.push_back(name);
      out += "$" + std::to_string(k + 1);
      i = j;
      continue;
    }
    if (ident_start(c) && (i == 0 || (!ident_char(sql[i - 1]) && sql[i - 1] != '.'))) {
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
      const bool call_follows = k < sql.size() && sql[k] == '(';
      const std::string_view chain = sql.substr(i, j - i);
      if (parts.size() >= 2 && iequals(parts.back(), "NEXTVAL")) {
        out += "nextval('" + lower(chain.substr(0, chain.size() - 8)) + "')";
      } else if (parts.size() >= 3 && call_follows) {
        // schema.package.routine: the routine package__routine of the schema
        out.append(parts[0]);
        out += '.';
        for (std::size_t p = 1; p < parts.size(); ++p) {
          if (p > 1) out += "__";
          out.append(parts[p]);
        }
      } else if (parts.size() == 1 && iequals(chain, "SYSDATE") && !call_follows) {
        out += "SYSDATE()";
      } else if (parts.size() == 1 && iequals(chain, "USER") && !call_follows) {
        out += "UPPER(SESSION_USER)";
      } else {
        out.append(chain);
      }
      i = j;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  if (params) *params = std::move(names);
  return out;
}

// A statement on the server. Runs unnamed on its first execution; when it is run again it
// becomes a named prepared statement, so repeated statements are parsed and planned once.
class PostgresQuery : public Query {
 public:
  PostgresQuery(PostgresDatabase& db, std::string_view sql, bool prepare_now) : db_(db) {
    const std::string_view t = trim(sql);
    if (t.size() > 9 && iequals(t.substr(0, 9), "SET ROLE ")) {
      // SET ROLE name IDENTIFIED BY :password
      std::string_view rest = trim(t.substr(9));
      role_ = std::string(rest.substr(0, rest.find(' ')));
      const auto by = ascii_upper(rest).find(" IDENTIFIED BY ");
      if (by != std::string::npos) role_password_param_ = ascii_upper(trim(rest.substr(by + 15)));
      if (!role_password_param_.empty() && role_password_param_[0] == ':')
        role_password_param_.erase(0, 1);
      is_role_ = true;
      return;
    }
    text_ = PostgresDatabase::translate(sql, &names_);
    values_.resize(names_.size());
    if (prepare_now) prepare();
  }
  ~PostgresQuery() override {
    clear();
    if (!statement_.empty() && db_.conn_ && PQstatus(db_.conn_) == CONNECTION_OK) {
      const std::string sql = "DEALLOCATE " + statement_;
      PQclear(PQexec(db_.conn_, sql.c_str()));
    }
  }

  void bind(std::string_view name, const Value& value) override {
    std::string key = ascii_upper(name);
    if (!key.empty() && key[0] == ':') key.erase(0, 1);
    if (is_role_) {
      if (key == role_password_param_) role_password_ = value_text(value);
      return;
    }
    bool found = false;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == key) {
        values_[i] = param_text(value);
        found = true;
      }
    }
    if (!found) throw DbError(1, "Parameter '" + std::string(name) + "' not found");
  }

  bool next() override {
    if (is_role_) {
      if (!ran_) {
        ran_ = true;
        db_.set_role(role_, role_password_);
      }
      return false;
    }
    if (!ran_) {
      run();
      ran_ = true;
      row_ = 0;
      return rows_ > 0;
    }
    if (row_ + 1 < rows_) {
      ++row_;
      return true;
    }
    row_ = rows_;
    return false;
  }

  void reset() override {
    if (ran_ && !is_role_ && statement_.empty()) prepare();
    ran_ = false;
    row_ = -1;
  }

  int column_count() const override { return res_ ? PQnfields(res_) : 0; }
  // The names of unquoted columns as the ERP's server gives them: upper case.
  std::string column_name(int i) const override {
    const char* n = res_ ? PQfname(res_, i) : nullptr;
    if (!n) return "";
    return server_stored_name(n) ? ascii_upper(n) : std::string(n);
  }
  int find_column(std::string_view name) const override {
    for (int i = 0; i < column_count(); ++i)
      if (iequals(column_name(i), name)) return i;
    return -1;
  }
  Value get(int column) const override {
    if (!res_ || row_ < 0 || row_ >= rows_ || column < 0 || column >= column_count()) return Value();
    return read_value(res_, row_, column);
  }
  Value out(std::string_view name) const override {
    // A CALL answers its out parameters as one row.
    if (!res_ || rows_ < 1) return Value();
    std::string key = lower(name);
    if (!key.empty() && key[0] == ':') key.erase(0, 1);
    for (int i = 0; i < column_count(); ++i)
      if (iequals(column_name(i), key)) return read_value(res_, 0, i);
    return Value();
  }

 private:
  void clear() {
    if (res_) PQclear(res_);
    res_ = nullptr;
    rows_ = 0;
  }

  void prepare() {
    const std::string name = db_.next_statement_name();
    PQclear(checked(PQprepare(db_.conn_, name.c_str(), text_.c_str(), 0, nullptr), db_.conn_));
    statement_ = name;
  }

  void run() {
    clear();
    std::vector<const char*> values(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i)
      values[i] = values_[i] ? values_[i]->c_str() : nullptr;
    const int n = static_cast<int>(values.size());
    PGresult* res = statement_.empty()
                        ? PQexecParams(db_.conn_, text_.c_str(), n, nullptr, values.data(), nullptr,
                                       nullptr, 0)
                        : PQexecPrepared(db_.conn_, statement_.c_str(), n, values.data(), nullptr,
                                         nullptr, 0);
    res_ = checked(res, db_.conn_);
    rows_ = PQntuples(res_);
  }

  PostgresDatabase& db_;
  std::string text_;
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> values_;
  std::string statement_;
  PGresult* res_ = nullptr;
  int rows_ = 0;
  int row_ = -1;
  bool ran_ = false;
  bool is_role_ = false;
  std::string role_;
  std::string role_password_param_;
  std::string role_password_;
};

PostgresDatabase::PostgresDatabase(const std::string& conninfo, const std::string& user,
                                   const std::string& password)
    : conninfo_(conninfo), user_(user) {
  std::vector<const char*> keys{"dbname"};
  std::vector<const char*> values{conninfo.c_str()};
  if (!user.empty()) {
    keys.push_back("user");
    values.push_back(user.c_str());
  }
  if (!password.empty()) {
    keys.push_back("password");
    values.push_back(password.c_str());
  }
  keys.push_back("fallback_application_name");
  values.push_back("cobranca");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/1);
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const std::string msg = "cannot open database " + mask_connection(conninfo) + ": " +
                            trim_message(conn_ ? PQerrorMessage(conn_) : "out of memory");
    PQfinish(conn_);
    conn_ = nullptr;
    throw DbError(1, msg);
  }
  // Dates as the embedded database writes them; the client text is UTF-8.
  PQclear(checked(PQexec(conn_, "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'; "
                                "SET client_min_messages = warning"),
                  conn_));
}

PostgresDatabase::~PostgresDatabase() {
  cache_.clear();
  if (conn_) PQfinish(conn_);
}

std::string PostgresDatabase::next_statement_name() {
  return "cobranca_" + std::to_string(++statement_counter_);
}

bool PostgresDatabase::in_transaction() const {
  return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

std::unique_ptr<Query> PostgresDatabase::query(std::string_view sql) {
  return std::make_unique<PostgresQuery>(*this, sql, /*prepare_now=*/false);
}

Query& PostgresDatabase::cached(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end())
    it = cache_.emplace(std::string(sql), std::make_unique<PostgresQuery>(*this, sql, true)).first;
  it->second->reset();
  return *it->second;
}

void PostgresDatabase::begin() { exec_script("BEGIN"); }
void PostgresDatabase::commit() { exec_script("COMMIT"); }
void PostgresDatabase::rollback() {
  if (in_transaction()) exec_script("ROLLBACK");
}
// An import reads with statement-level consistency, as the ERP's server does: each statement
// sees the data committed when it starts, and a statement that fails leaves the others usable.
void PostgresDatabase::begin_read() {}
void PostgresDatabase::commit_read() {}

void PostgresDatabase::exec_script(std::string_view sql) {
  const std::string text(sql);
  PQclear(checked(PQexec(conn_, text.c_str()), conn_));
}

void PostgresDatabase::set_role(const std::string& role, const std::string& password) {
  const std::string upper = ascii_upper(role);
  const std::string name = lower(role);
  {
    auto q = query("SELECT 1 FROM pg_roles WHERE rolname = :r");
    q->bind("r", Value(name));
    if (!q->next()) throw DbError(1, "ORA-01919: role '" + upper + "' does not exist");
  }
  // The server checks the password: a login as the role on the same server and database.
  const char* keys[] = {"dbname", "user", "password", "passfile", "fallback_application_name",
                        nullptr};
  const char* values[] = {conninfo_.c_str(), name.c_str(), password.c_str(), "/dev/null",
                          "cobranca", nullptr};
  pg_conn* check = password.empty() ? nullptr : PQconnectdbParams(keys, values, 1);
  const bool ok = check && PQstatus(check) == CONNECTION_OK;
  PQfinish(check);
  if (!ok) throw DbError(1, "ORA-01979: missing or invalid password for role '" + upper + "'");
  char* ident = PQescapeIdentifier(conn_, name.c_str(), name.size());
  if (!ident) throw DbError(1, trim_message(PQerrorMessage(conn_)));
  const std::string sql = std::string("SET ROLE ") + ident;
  PQfreemem(ident);
  exec_script(sql);
}

}  // namespace cobranca
