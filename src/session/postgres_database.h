// The ERP database on a PostgreSQL server, through libpq.
//
// The connection text is a libpq connection URI ("postgresql://user@host:5432/erp",
// "postgresql:///erp?host=/run/postgresql") or a "key=value" connection string. The password
// comes from the connection block, the usual libpq settings (PGPASSWORD, ~/.pgpass, a service
// file) or the URI; it is masked wherever a connection text is shown.
//
// The schema objects live in real schemas (quiba, quiba_fin, ...; unquoted names fold to lower
// case, so the ERP's upper-case names resolve as written). DUAL is a view, the sequences are
// sequences and the stand-in routines are PL/pgSQL functions and procedures created by
// `db init`. The ERP dialect is mapped on the way in, where PostgreSQL cannot take a word as
// written:
//   :name                          a bound parameter ($1, $2 ...; the same name, the same one)
//   BEGIN a.b.routine(...); END;   CALL a.b__routine(...)  (a package routine is named
//                                  package__routine in its schema)
//   a.b.function(...)              a.b__function(...)
//   name.NEXTVAL                   nextval('name')
//   SYSDATE                        SYSDATE()  (the server's local clock, whole seconds)
//   USER                           UPPER(SESSION_USER)  (the login, not the enabled role)
//   "NAME" (upper case)            "name": the server keeps unquoted names in lower case, the
//                                  ERP's in upper case; result columns of such names are
//                                  named in upper case, as the ERP's server names them
//   SET ROLE r IDENTIFIED BY :p    the server authenticates role r with the password (a login
//                                  of its own), then SET ROLE r
// Every statement uses bound parameters; a statement that runs more than once (cached(), or a
// query reset and run again) is a server-side prepared statement.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/database.h"

struct pg_conn;

namespace cobranca {

// True for a connection text that names a PostgreSQL server rather than an embedded database
// file: "postgresql://", "postgres://", or a libpq "key=value" string with host or dbname.
bool is_postgres_connection(std::string_view text);
// The connection text with any password replaced by "***" (URI user info, "password=" keys).
std::string mask_connection(std::string_view text);

class PostgresDatabase : public Database {
 public:
  // Opens a connection; user and password, when not empty, override those of the text.
  explicit PostgresDatabase(const std::string& conninfo, const std::string& user = {},
                            const std::string& password = {});
  ~PostgresDatabase() override;
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  std::unique_ptr<Query> query(std::string_view sql) override;
  Query& cached(std::string_view sql) override;
  void begin() override;
  void commit() override;
  void rollback() override;
  void begin_read() override;
  void commit_read() override;
  void rollback_read() override {}
  void exec_script(std::string_view sql) override;

  pg_conn* handle() const { return conn_; }
  const std::string& conninfo() const { return conninfo_; }
  bool in_transaction() const;

  // The text that PostgreSQL runs for an ERP statement, and the parameter names in the order
  // of $1, $2 ... (exposed for tests).
  static std::string translate(std::string_view sql, std::vector<std::string>* params = nullptr);

  // Name of a new server-side prepared statement.
  std::string next_statement_name();

 private:
  friend class PostgresQuery;
  void set_role(const std::string& role, const std::string& password);

  pg_conn* conn_ = nullptr;
  std::string conninfo_;
  std::string user_;
  std::unordered_map<std::string, std::unique_ptr<Query>> cache_;
  unsigned statement_counter_ = 0;
};

}  // namespace cobranca
