// The ERP database of a test, on the backend the run chose.
//
// By default the embedded database: a file in the test's folder. With COBRANCA_TEST_ON_POSTGRES
// set to the URI of a test server's "postgres" database (CTest runs the database-backed test
// binaries a second time so, on the server its fixture starts), each test gets a new database
// on the server, a copy of its demo database "erp_demo" or an empty one, dropped at the end.
// COBRANCA_TEST_POSTGRES names the server for the tests that compare both backends in one run;
// without it their server cases are skipped, visibly.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/erp_database.h"
#include "session/postgres_database.h"
#include "session/settings.h"

namespace cobranca::testing {

inline std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline bool postgres_backend() { return !env_text("COBRANCA_TEST_ON_POSTGRES").empty(); }
inline std::string postgres_admin_uri() {
  const std::string on = env_text("COBRANCA_TEST_ON_POSTGRES");
  return on.empty() ? env_text("COBRANCA_TEST_POSTGRES") : on;
}

// The URI of another database of the test server ("postgresql:///postgres?..." with the
// database's name in place of postgres).
inline std::string postgres_uri(const std::string& database) {
  std::string uri = postgres_admin_uri();
  const auto at = uri.find("/postgres?");
  if (at == std::string::npos) return uri;
  return uri.replace(at + 1, 8, database);
}

// Skips a test of both backends, visibly, in its server case when no server was started.
#define COBRANCA_REQUIRE_SERVER(server)                                                \
  do {                                                                                 \
    if ((server) && ::cobranca::testing::postgres_admin_uri().empty())                 \
      GTEST_SKIP() << "no PostgreSQL test server (set COBRANCA_TEST_POSTGRES to the URI " \
                      "of its postgres database)";                                     \
  } while (0)

// A login of the test server that may enable the session's role, as a person's login on the ERP's
// server does; created once per server (logins belong to the whole server, and test processes
// running at once may ask for the same one).
inline void ensure_server_login(const std::string& login) {
  for (int attempt = 0;; ++attempt) {
    try {
      PostgresDatabase admin(postgres_admin_uri());
      admin.exec_script("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + login +
                        "') THEN CREATE ROLE " + login + " LOGIN; END IF; END $$; GRANT quiba_user TO " + login);
      return;
    } catch (const std::exception&) {
      if (attempt == 4) throw;
      ::usleep(200000);
    }
  }
}

class TestDatabase {
 public:
  // A new database: on the server a copy of erp_demo (demo) or an empty database with the ERP
  // schema; embedded, a file "erp.db" in dir created by db init.
  TestDatabase(const std::filesystem::path& dir, bool demo, const Settings& settings,
               bool server = postgres_backend()) {
    if (!server) {
      connection_ = (dir / "erp.db").string();
      host::init_database(connection_, demo, settings);
      return;
    }
    static std::atomic<int> counter{0};
    name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    PostgresDatabase admin(postgres_admin_uri());
    admin.exec_script("DROP DATABASE IF EXISTS " + name_);
    admin.exec_script("CREATE DATABASE " + name_ + (demo ? " TEMPLATE erp_demo" : ""));
    connection_ = postgres_uri(name_);
    if (!demo) host::init_database(connection_, false, settings);
  }
  ~TestDatabase() {
    if (name_.empty()) return;
    try {
      PostgresDatabase admin(postgres_admin_uri());
      admin.exec_script("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
      // the server is gone with its databases
    }
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // The connection's SERVER NAME: the file or the URI.
  const std::string& connection() const { return connection_; }
  bool server() const { return !name_.empty(); }

 private:
  std::string connection_;
  std::string name_;
};

}  // namespace cobranca::testing
