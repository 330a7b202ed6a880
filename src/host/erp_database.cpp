/*
 * Creates the ERP database and bulk-loads it from JSON, on a PostgreSQL server or in SQLite files
 * as is_postgres_connection judges the path. For SQLite, schema, role verifier and optional demo
 * rows go in as one transaction, and a failure removes the files again. Loading works through the
 * shared Database interface: each table and column name in the JSON is matched against the
 * database's own catalogue, then each row becomes one INSERT with bound values. A load is
 * committed only after its last row went in.
 */
#include "host/erp_database.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/errors.h"
#include "common/text.h"
#include "session/postgres_database.h"
#include "session/postgres_schema.h"
#include "session/routines.h"
#include "session/schema.h"
#include "session/sqlite_database.h"

namespace cobranca::host {
namespace {

// The cost of the role verifier a new database gets. Test builds make their throwaway databases
// with libsodium's least cost when COBRANCA_TEST_LEAST_VERIFIER_COST is set (the test binaries
// set it), so that a run's thousands of logins stay fast; every other build, and every database
// a user makes, gets the interactive cost.
VerifierCost new_verifier_cost() {
#ifdef COBRANCA_TEST_HOOKS
  // Being set is not enough: an empty variable leaves the interactive cost, while any non-empty
  // text, even "0", selects the least one.
  if (const char* least = std::getenv("COBRANCA_TEST_LEAST_VERIFIER_COST"); least && *least)
    return VerifierCost::least;
#endif
  return VerifierCost::interactive;
}

}  // namespace

void init_database(const std::string& path, bool demo, const Settings& settings) {
  if (settings.role_password.empty())
    throw InputError(
        "the role password setting is missing (set COBRANCA_ROLE_PASSWORD or role_password in "
        "the configuration file)");
  if (is_postgres_connection(path)) {
    PostgresDatabase db(path);
    init_postgres_database(db, demo, settings.role_password);
    return;
  }
  namespace fs = std::filesystem;
  // These checks must come before the try block: its handler deletes the main file and the schema
  // files, so a database that was already there would be lost if it were only noticed inside.
  if (fs::exists(path)) throw InputError("database " + path + " already exists");
  for (const char* schema : kErpSchemas)
    if (fs::exists(SqliteDatabase::schema_file(path, schema)))
      throw InputError("database file " + SqliteDatabase::schema_file(path, schema) +
                       " already exists");
  try {
    // The database object lives inside the try block, so on an exception it is destroyed before
    // the handler runs and no longer holds the files when they are removed.
    SqliteDatabase db(path, /*create=*/true);
    db.begin();
    db.exec_script(erp_schema_sql());
    store_role_verifier(db, "QUIBA_USER", settings.role_password, new_verifier_cost());
    if (demo) db.exec_script(demo_data_sql());
    db.commit();
  } catch (...) {
    // With an error_code, remove reports a failure there instead of throwing, so the exception
    // that is rethrown is the one that stopped the creation.
    std::error_code ec;
    fs::remove(path, ec);
    for (const char* schema : kErpSchemas) fs::remove(SqliteDatabase::schema_file(path, schema), ec);
    throw;
  }
}

namespace {

Value json_value(const nlohmann::ordered_json& v, const std::string& where) {
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::null:
      return Value();
    case nlohmann::ordered_json::value_t::string:
      return Value(v.get<std::string>());
    case nlohmann::ordered_json::value_t::boolean:
      return Value(static_cast<std::int64_t>(v.get<bool>() ? 1 : 0));
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
      return Value(v.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_float: {
      // The number is written back as short JSON text, so 0.1 reaches Decimal as "0.1" and not as
      // the long binary fraction behind it. What Decimal cannot parse is kept as that text.
      const std::string text = v.dump();
      if (auto d = Decimal::parse(text)) return *d;
      return Value(text);
    }
    default:
      throw InputError(where + ": a value must be a string, a number or null");
  }
}

}  // namespace

std::size_t load_database(const std::string& path, const std::string& json_file) {
  std::ifstream in(json_file, std::ios::binary);
  if (!in) throw InputError("cannot read data file " + json_file);
  // Tables load in the order of the file, so that a table comes after the ones it refers to.
  nlohmann::ordered_json data;
  try {
    data = nlohmann::ordered_json::parse(in);
  } catch (const nlohmann::ordered_json::parse_error& e) {
    std::string msg = e.what();
    if (const auto p = msg.find("] "); p != std::string::npos) msg = msg.substr(p + 2);
    throw InputError(json_file + ": " + msg);
  }
  if (!data.is_object())
    throw InputError(json_file + ": expected an object of \"SCHEMA.TABLE\": [rows]");
  const bool server = is_postgres_connection(path);
  if (!server && !std::filesystem::exists(path))
    throw InputError("database " + path + " does not exist");

  std::unique_ptr<Database> opened;
  if (server) opened = std::make_unique<PostgresDatabase>(path);
  else opened = std::make_unique<SqliteDatabase>(path, /*create=*/false);
  Database& db = *opened;
  std::size_t inserted = 0;
  db.begin();
  try {
    for (const auto& [qualified, rows] : data.items()) {
      // The key is split at its first dot. Without a dot both parts stay empty, and the empty
      // table name is refused below together with an unknown schema.
      const auto dot = qualified.find('.');
      std::string schema, table;
      if (dot != std::string::npos) {
        schema = qualified.substr(0, dot);
        table = qualified.substr(dot + 1);
      }
      // Keeps the spelling from kErpSchemas, since this text is joined into the SQL; the one from
      // the file is only compared, without regard to case.
      const char* known_schema = nullptr;
      for (const char* s : kErpSchemas)
        if (iequals(s, schema)) known_schema = s;
      if (!known_schema || table.empty()) throw InputError("unknown table " + qualified);
      // Table and columns come from the schema's own catalogue, never from the input text.
      auto tq = server ? db.query("SELECT table_name FROM information_schema.tables "
                                  "WHERE table_schema = lower(:s) AND table_type = 'BASE TABLE' "
                                  "AND upper(table_name) = upper(:t)")
                       : db.query(std::string("SELECT name FROM ") + known_schema +
                                  ".sqlite_master WHERE type = 'table' AND upper(name) = upper(:t)");
      if (server) tq->bind("s", Value(std::string(known_schema)));
      tq->bind("t", Value(table));
      if (!tq->next()) throw InputError("unknown table " + qualified);
      const std::string real_table = value_text(tq->get(0));
      std::vector<std::string> columns;
      {
        auto cq = server ? db.query("SELECT column_name FROM information_schema.columns "
                                    "WHERE table_schema = lower(:s) AND table_name = :t "
                                    "ORDER BY ordinal_position")
                         : db.query(std::string("SELECT name FROM pragma_table_info(:t, :s)"));
        cq->bind("t", Value(real_table));
        cq->bind("s", Value(std::string(known_schema)));
        while (cq->next()) columns.push_back(value_text(cq->get(0)));
      }
      if (!rows.is_array()) throw InputError(qualified + ": expected an array of rows");
      std::size_t n = 0;
      for (const auto& row : rows) {
        ++n;
        const std::string where = qualified + " row " + std::to_string(n);
        if (!row.is_object()) throw InputError(where + ": expected an object");
        std::string cols, params;
        std::vector<std::pair<std::string, Value>> binds;
        int k = 0;
        for (const auto& [col, val] : row.items()) {
          const std::string* real = nullptr;
          for (const auto& c : columns)
            if (iequals(c, col)) real = &c;
          if (!real) throw InputError("unknown column " + col + " in " + qualified);
          if (!cols.empty()) {
            cols += ", ";
            params += ", ";
          }
          cols += "\"" + *real + "\"";
          // Placeholders are numbered per row: {"A": 1, "B": "x"}, with both columns in the table,
          // gives the parameters :p0, :p1 and the binds p0 and p1, so no name from the file enters
          // the statement.
          std::string name = "p";
          name += std::to_string(k);
          params += ":";
          params += name;
          binds.emplace_back(std::move(name), json_value(val, where));
          ++k;
        }
        if (binds.empty()) throw InputError(where + ": a row needs at least one column");
        // (unquoted, the schema's name folds to the server's lower case)
        auto ins = db.query(std::string("INSERT INTO ") + known_schema + ".\"" + real_table +
                            "\" (" + cols + ") VALUES (" + params + ")");
        for (const auto& [p, v] : binds) ins->bind(p, v);
        try {
          // A refusal by the database, such as a broken constraint, is given the table and row
          // number, counted from 1, before the outer handler undoes the load.
          ins->execute();
        } catch (const DbError& e) {
          throw InputError(where + ": " + e.what());
        }
        ++inserted;
      }
    }
    db.commit();
  } catch (...) {
    db.rollback();
    throw;
  }
  return inserted;
}

}  // namespace cobranca::host
