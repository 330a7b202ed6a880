// The embedded ERP database on SQLite.
//
// Files: the main file holds DUAL, the sequences and the session objects; each ERP schema is an
// attached file beside it, named after the main file plus "-" and the schema name, so that
// schema-qualified names (QUIBA_FIN.TITULO_RECEBER) resolve as written.
//
// The ERP dialect is mapped on the way in: "BEGIN routine(:p, ...); END;" calls a stand-in
// routine, "name.NEXTVAL" draws from a sequence, SYSDATE is the local clock, and a qualified
// function name such as QUIBA.SO_NUMERO(...) calls the stand-in function of that name.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/database.h"

struct sqlite3;

namespace cobranca {

inline constexpr const char* kErpSchemas[] = {"QUIBA",     "QUIBA_FIN", "QUIBA_FIS",
                                              "QUIBA_MAT", "QUIBA_NFE", "quiba_ven"};

class SqliteDatabase;

// Arguments of a stand-in procedure: named values, in and out.
struct RoutineCall {
  SqliteDatabase& db;
  std::map<std::string, Value, std::less<>> params;  // upper-case names
  const Value& in(std::string_view name) const;
};
using Procedure = std::function<void(RoutineCall&)>;
// A scalar function callable from SQL; receives its arguments by position.
using Function = std::function<Value(SqliteDatabase&, const std::vector<Value>&)>;

class SqliteDatabase : public Database {
 public:
  // Opens (create = true: creates) the main file and attaches the schema files.
  SqliteDatabase(const std::string& path, bool create);
  ~SqliteDatabase() override;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  static std::string schema_file(const std::string& main_path, std::string_view schema);

  std::unique_ptr<Query> query(std::string_view sql) override;
  Query& cached(std::string_view sql) override;
  void begin() override;
  void commit() override;
  void rollback() override;
  // A deferred transaction: the import takes no write lock.
  void begin_read() override { exec_script("BEGIN DEFERRED"); }

  // Plain SQLite script (schema creation).
  void exec_script(std::string_view sql) override;

  // Stand-in routines, by their qualified ERP names (upper case).
  void register_procedure(std::string name, Procedure p);
  void register_function(std::string name, int arity, Function f);
  const Procedure* procedure(std::string_view name) const;

  // Session state set by the stand-in routines.
  double company = 0;
  // Database user of the connection: what the ERP's USER pseudo-column answers.
  std::string user_name;
  bool nls_applied = false;
  std::string enabled_role;

  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }

  // The text that SQLite runs for an ERP statement (exposed for tests).
  std::string translate(std::string_view sql) const { return translate(sql, function_names_); }
  static std::string translate(std::string_view sql, const std::set<std::string>& functions);

 private:
  friend class SqliteQuery;
  sqlite3* db_ = nullptr;
  std::string path_;
  std::map<std::string, Procedure, std::less<>> procedures_;
  std::vector<std::unique_ptr<std::pair<SqliteDatabase*, Function>>> functions_;
  std::unordered_map<std::string, std::unique_ptr<Query>> cache_;
  std::set<std::string> function_names_;
};

}  // namespace cobranca
