// The ERP schema on a PostgreSQL server. The tables, keys and indexes come from the embedded
// database's schema script (one definition for both), translated statement by statement; the
// session objects and stand-in routines come from the server's own script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cobranca {

class PostgresDatabase;

// The PostgreSQL statements of the embedded schema script: tables, keys, indexes, views and
// sequences (the embedded database's own DUAL, sequence and role tables, and its triggers, have
// server counterparts in the routines script).
std::vector<std::string> postgres_schema_statements(std::string_view sqlite_script);

// A data script of the embedded database (its demo data) as the server takes it: SQLite's
// char(n) is chr(n), a blob literal X'..' is decode('..', 'hex').
std::string postgres_data_script(std::string_view sqlite_script);

// The server's session objects and stand-in routines (PL/pgSQL).
std::string_view postgres_routines_sql();

// Creates the ERP schemas on an empty database in one transaction, the role QUIBA_USER with the
// role password (sent as a SCRAM verifier, never in clear) and its grants, and with demo the
// demo data set. InputError when the database already holds the schemas.
void init_postgres_database(PostgresDatabase& db, bool demo, const std::string& role_password);

}  // namespace cobranca
