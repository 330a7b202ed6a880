#include "session/postgres_schema.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "common/errors.h"
#include "common/text.h"
#include "session/postgres_database.h"
#include "session/schema.h"
#include "session/sqlite_database.h"

namespace cobranca {
namespace {

bool word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The script without its comments, split into statements; a trigger's body is one statement.
std::vector<std::string> split_statements(std::string_view script) {
  std::vector<std::string> out;
  std::string cur;
  bool in_trigger = false;
  const auto finish = [&] {
    const std::string t(trim(cur));
    cur.clear();
    if (t.empty()) return;
    out.push_back(t);
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '\'') {
      const auto end = script.find('\'', i + 1);
      const std::size_t j = end == std::string_view::npos ? script.size() - 1 : end;
      cur.append(script.substr(i, j + 1 - i));
      i = j;
      continue;
    }
    if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      const auto nl = script.find('\n', i);
      i = nl == std::string_view::npos ? script.size() : nl;
      cur.push_back('\n');
      continue;
    }
    if (c == ';') {
      const std::string upper = ascii_upper(trim(cur));
      if (upper.rfind("CREATE TRIGGER", 0) == 0) in_trigger = true;
      if (in_trigger && !(upper.size() >= 3 && upper.compare(upper.size() - 3, 3, "END") == 0 &&
                          (upper.size() == 3 || !word_char(upper[upper.size() - 4])))) {
        cur.push_back(c);
        continue;
      }
      in_trigger = false;
      finish();
      continue;
    }
    cur.push_back(c);
  }
  finish();
  return out;
}

// Column types of the embedded schema as the server's types; quoted texts are kept.
std::string map_types(std::string_view stmt) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {"INTEGER", "BIGINT"}, {"DATE", "TIMESTAMP(0)"}, {"BLOB", "BYTEA"}};
  std::string out;
  for (std::size_t i = 0; i < stmt.size();) {
    const char c = stmt[i];
    if (c == '\'') {
      const auto end = stmt.find('\'', i + 1);
      const std::size_t j = end == std::string_view::npos ? stmt.size() : end + 1;
      out.append(stmt.substr(i, j - i));
      i = j;
      continue;
    }
    if (word_char(c)) {
      std::size_t j = i;
      while (j < stmt.size() && word_char(stmt[j])) ++j;
      const std::string_view word = stmt.substr(i, j - i);
      std::string_view mapped = word;
      for (const auto& [from, to] : kTypes)
        if (iequals(word, from)) mapped = to;
      out.append(mapped);
      i = j;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

// "SCHEMA.NAME" after a statement's leading words: the schema, lower case, and the position of
// the name.
bool qualified_after(std::string_view stmt, std::size_t prefix, std::string& schema,
                     std::size_t& name_at) {
  std::size_t i = prefix;
  while (i < stmt.size() && (stmt[i] == ' ' || stmt[i] == '\n' || stmt[i] == '\t')) ++i;
  std::size_t j = i;
  while (j < stmt.size() && word_char(stmt[j])) ++j;
  if (j >= stmt.size() || stmt[j] != '.') return false;
  schema = lower(stmt.substr(i, j - i));
  name_at = j + 1;
  return true;
}

}  // namespace

std::string postgres_data_script(std::string_view sqlite_script) {
  std::string data(sqlite_script);
  for (std::size_t p = 0; p < data.size(); ++p) {
    if (data.compare(p, 2, "--") == 0) {  // a comment, kept
      p = data.find('\n', p);
      if (p == std::string::npos) break;
      continue;
    }
    if (data[p] == '\'') {  // a text literal, kept
      const auto end = data.find('\'', p + 1);
      if (end == std::string::npos) break;
      p = end;
      continue;
    }
    if (p > 0 && word_char(data[p - 1])) continue;
    if (data.compare(p, 5, "char(") == 0) {
      data.replace(p, 5, "chr(");
    } else if ((data[p] == 'X' || data[p] == 'x') && p + 1 < data.size() && data[p + 1] == '\'') {
      const auto end = data.find('\'', p + 2);
      if (end == std::string::npos) break;
      const std::string hex = data.substr(p + 2, end - p - 2);
      const std::string bytes = "decode('" + hex + "', 'hex')";
      data.replace(p, end + 1 - p, bytes);
      p += bytes.size() - 1;
    }
  }
  return data;
}

std::vector<std::string> postgres_schema_statements(std::string_view sqlite_script) {
  std::vector<std::string> out;
  // A column "INTEGER PRIMARY KEY" is SQLite's row id: a row inserted without it gets the
  // greatest key plus one. The server does the same in a trigger (the key stays unique: two
  // writers drawing the same key at once make the second insert fail, never mix rows).
  out.push_back(
      "CREATE FUNCTION public.cobranca_row_id() RETURNS trigger LANGUAGE plpgsql AS $$\n"
      "DECLARE v bigint;\n"
      "BEGIN\n"
      "  IF to_jsonb(NEW) ->> TG_ARGV[0] IS NULL THEN\n"
      "    EXECUTE format('SELECT COALESCE(MAX(%I), 0) + 1 FROM %I.%I', TG_ARGV[0],\n"
      "                   TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO v;\n"
      "    NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], v));\n"
      "  END IF;\n"
      "  RETURN NEW;\n"
      "END $$");
  for (const std::string& stmt : split_statements(sqlite_script)) {
    std::string norm;
    for (char c : stmt) {
      const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
      if (blank && (norm.empty() || norm.back() == ' ')) continue;
      norm.push_back(blank ? ' ' : ascii_upper(c));
    }
    const auto starts = [&](std::string_view p) { return norm.rfind(p, 0) == 0; };
    if (starts("CREATE TRIGGER ")) continue;  // the routines script has the server's triggers
    if (starts("CREATE TABLE MAIN.") || starts("INSERT INTO MAIN.DUAL")) continue;
    if (starts("INSERT INTO MAIN.SEQUENCES")) {
      const auto q1 = stmt.find('\'');
      const auto q2 = stmt.find('\'', q1 + 1);
      if (q1 == std::string::npos || q2 == std::string::npos)
        throw Error("schema script: a sequence without a name: " + stmt);
      out.push_back("CREATE SEQUENCE " + lower(stmt.substr(q1 + 1, q2 - q1 - 1)));
      continue;
    }
    std::string schema;
    std::size_t name_at = 0;
    const std::size_t prefix = starts("CREATE TABLE ")   ? 12
                               : starts("ALTER TABLE ")  ? 11
                               : starts("CREATE INDEX ") ? 12
                               : starts("CREATE VIEW ")  ? 11
                                                         : 0;
    // The leading words of the statement as written (one blank between them in the patterns).
    std::size_t at = 0;
    for (int words = starts("CREATE") || starts("ALTER") ? 2 : 0; words > 0; --words) {
      while (at < stmt.size() && !word_char(stmt[at])) ++at;
      while (at < stmt.size() && word_char(stmt[at])) ++at;
    }
    if (prefix == 0 || !qualified_after(stmt, at, schema, name_at))
      throw Error("schema script: a statement the server schema cannot take: " + stmt);
    // Unqualified names in the statement (references, the table of an index, a view's
    // tables) are those of the statement's schema.
    std::string text;
    if (starts("CREATE INDEX ")) {
      text = "CREATE INDEX " + stmt.substr(name_at);
    } else if (starts("CREATE VIEW ")) {
      text = stmt;
    } else {
      text = map_types(stmt);
    }
    out.push_back("SET LOCAL search_path TO " + schema + ", public");
    out.push_back(text);
    if (starts("CREATE TABLE ")) {
      static const std::regex kRowId(R"(\(\s*(\w+) INTEGER PRIMARY KEY\b|, (\w+) INTEGER PRIMARY KEY\b)");
      std::smatch m;
      if (std::regex_search(norm, m, kRowId)) {
        const std::string column = lower(m[1].matched ? m[1].str() : m[2].str());
        std::size_t t = name_at;
        while (t < stmt.size() && word_char(stmt[t])) ++t;
        const std::string table = lower(stmt.substr(name_at, t - name_at));
        out.push_back("CREATE TRIGGER cobranca_row_id BEFORE INSERT ON " + schema + "." + table +
                      " FOR EACH ROW EXECUTE FUNCTION public.cobranca_row_id('" + column + "')");
      }
    }
  }
  out.push_back("SET LOCAL search_path TO DEFAULT");
  return out;
}

void init_postgres_database(PostgresDatabase& db, bool demo, const std::string& role_password) {
  if (!is_null(scalar(db, "SELECT 1 FROM pg_namespace WHERE nspname = 'quiba_fin'")))
    throw InputError("database " + mask_connection(db.conninfo()) +
                     " already holds the ERP schemas");
  // The role is one for the whole server: two databases set up at once both write it, and the
  // later one fails with "tuple concurrently updated" (or finds the role just created). The
  // whole set-up is one transaction, so it is run again from the start.
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    db.begin();
    try {
      for (const char* schema : kErpSchemas) db.exec_script("CREATE SCHEMA " + lower(schema));
      for (const std::string& s : postgres_schema_statements(erp_schema_sql())) db.exec_script(s);
      db.exec_script(postgres_routines_sql());

      // The role of the session set-up: a login role whose password the server checks. The
      // password travels as its SCRAM verifier only.
      const std::string role = "quiba_user";
      char* verifier =
          PQencryptPasswordConn(db.handle(), role_password.c_str(), role.c_str(), "scram-sha-256");
      if (!verifier) throw DbError(1, PQerrorMessage(db.handle()));
      char* literal = PQescapeLiteral(db.handle(), verifier, std::strlen(verifier));
      PQfreemem(verifier);
      if (!literal) throw DbError(1, PQerrorMessage(db.handle()));
      const std::string password_clause = std::string(" LOGIN PASSWORD ") + literal;
      PQfreemem(literal);
      const bool exists = !is_null(scalar(db, "SELECT 1 FROM pg_roles WHERE rolname = 'quiba_user'"));
      db.exec_script((exists ? "ALTER ROLE " : "CREATE ROLE ") + role + password_clause);
      const Value member = scalar(db, "SELECT pg_has_role(CURRENT_USER, 'quiba_user', 'MEMBER')");
      if (!std::holds_alternative<std::int64_t>(member) || std::get<std::int64_t>(member) == 0)
        db.exec_script("GRANT " + role + " TO CURRENT_USER");
      for (const char* schema : kErpSchemas) {
        const std::string s = lower(schema);
        db.exec_script("GRANT USAGE ON SCHEMA " + s + " TO " + role + "; GRANT ALL ON ALL TABLES IN SCHEMA " +
                       s + " TO " + role + "; GRANT ALL ON ALL SEQUENCES IN SCHEMA " + s + " TO " + role);
      }
      db.exec_script("GRANT SELECT ON public.dual TO " + role);
      if (demo) {
        db.exec_script(postgres_data_script(demo_data_sql()));
      }
      db.commit();
      return;
    } catch (const DbError& e) {
      db.rollback();
      const std::string_view what = e.what();
      const bool role_race = what.find("tuple concurrently updated") != std::string_view::npos ||
                             what.find("pg_authid_rolname_index") != std::string_view::npos ||
                             what.find("pg_auth_members_role_member_index") != std::string_view::npos;
      if (!role_race || attempt == kAttempts) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
    } catch (...) {
      db.rollback();
      throw;
    }
  }
}

}  // namespace cobranca
