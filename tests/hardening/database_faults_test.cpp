// `retorno --save` when the embedded database fails it: locked by another writer, missing,
// read-only, not a database, or the program killed part-way. The rows of an import are stored
// all or not at all, and the error says what happened.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "hardening/cli_run.h"
#include "host/erp_database.h"
#include "host/return_screen.h"
#include "session/settings.h"

namespace cobranca::testing {
namespace {

namespace fs = std::filesystem;

class DatabaseFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    db = tmp.file("erp.db");
    host::init_database(db, /*demo=*/true, Settings::load());
    file = tmp.file("CB150127.RET");
    fs::copy_file(std::string(COBRANCA_SOURCE_DIR) + "/examples/retorno/CB150127.RET", file);
    rows_before = count_rows(db, "QUIBA_FIN.ARQUIVO_RETORNO");
    returns_before = count_rows(db, "QUIBA_FIN.RETORNO");
  }
  std::vector<std::string> save_args(const std::string& database, const std::string& out_dir = "") {
    const std::string dir = out_dir.empty() ? tmp.path().string() : out_dir;
    return {"--log-dir", dir + "/", "retorno", "bradesco", file, "--db", database, "--bank", "237",
            "--account", "10", "--save", "-o", dir + "/rows.json"};
  }
  // A copy of the database (every file) under another name.
  std::string copy_database(const std::string& name) {
    const std::string copy = tmp.file(name);
    fs::copy_file(db, copy);
    for (const char* schema : kErpSchemas) fs::copy_file(db + "-" + schema, copy + "-" + schema);
    return copy;
  }
  // Nothing of the import is in the database.
  void expect_nothing_saved() {
    EXPECT_EQ(count_rows(db, "QUIBA_FIN.ARQUIVO_RETORNO"), rows_before);
    EXPECT_EQ(count_rows(db, "QUIBA_FIN.RETORNO"), returns_before);
    EXPECT_EQ(integrity(db), "ok");
  }
  // The import saved whole: its return and its four detail rows.
  void expect_saved_whole() {
    const CliResult r = run_cobranca(save_args(db), tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_rows(db, "QUIBA_FIN.RETORNO"), returns_before + 1);
    EXPECT_EQ(count_rows(db, "QUIBA_FIN.ARQUIVO_RETORNO"), rows_before + 4);
  }
  TempDir tmp;
  std::string db, file;
  std::int64_t rows_before = 0, returns_before = 0;
};

TEST_F(DatabaseFaults, locked_by_another_writer) {
  // Another program is in the middle of a write to the return tables' file.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((db + "-QUIBA_FIN").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM RETORNO WHERE 0;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const CliResult r = run_cobranca(save_args(db), tmp.path());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(r.exited());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("cannot save the rows in " + db + ": database is locked (nothing was saved)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("saved 4 rows"), std::string::npos) << r.err;
  expect_nothing_saved();
  // Once the other writer is done, the same import saves whole.
  expect_saved_whole();
}

TEST_F(DatabaseFaults, missing_or_not_a_database) {
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // answers the database to name
    int status;
    std::string message;
  };
  const std::string garbage(4096, 'x');
  const Case cases[] = {
      {"no such file", [&] { return tmp.file("missing.db"); }, 2, "does not exist"},
      {"a schema file missing",
       [&] {
         fs::copy_file(db, tmp.file("partial.db"));
         return tmp.file("partial.db");
       },
       1, "schema file " + tmp.file("partial.db") + "-QUIBA is missing"},
      {"main file not a database",
       [&] {
         const std::string copy = copy_database("text.db");
         write_bytes(copy, garbage);
         return copy;
       },
       1, "file is not a database"},
      {"a schema file not a database",
       [&] {
         const std::string copy = copy_database("copy.db");
         write_bytes(copy + "-QUIBA_FIN", garbage);
         return copy;
       },
       1, "file is not a database"},
      {"a folder", [&] { fs::create_directory(tmp.file("folder.db")); return tmp.file("folder.db"); }, 1,
       "cannot open database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = run_cobranca(save_args(c.prepare()), tmp.path());
    ASSERT_TRUE(r.exited()) << "signal " << r.signal;
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(line_count(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  expect_nothing_saved();
}

TEST_F(DatabaseFaults, read_only_database) {
  // As root every file is writable: the program then runs as an unprivileged user.
  CliConditions cond;
  const bool root = ::geteuid() == 0;
  if (root) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no unprivileged user to run as";
    cond.uid = nobody->pw_uid;
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // The program's own output and logs go to a folder of its user.
    fs::create_directory(tmp.file("out"));
    fs::permissions(tmp.file("out"), fs::perms::all);
  }
  for (const auto& e : fs::directory_iterator(tmp.path()))
    if (e.path().filename().string().rfind("erp.db", 0) == 0)
      fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const CliResult r = run_cobranca(save_args(db, root ? tmp.file("out") : ""), tmp.path(), cond);
  for (const auto& e : fs::directory_iterator(tmp.path()))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(r.exited()) << "signal " << r.signal;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("readonly database"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("saved 4 rows"), std::string::npos) << r.err;
  expect_nothing_saved();
}

TEST_F(DatabaseFaults, killed_in_the_middle_of_saving) {
  CliConditions cond;
  cond.env = {{"COBRANCA_TEST_KILL_SAVE_AFTER_ROWS", "2"}};
  const CliResult r = run_cobranca(save_args(db), tmp.path(), cond);
  ASSERT_EQ(r.signal, SIGKILL) << "status " << r.status << ": " << r.err;
  // The next program to open the database rolls the interrupted import back.
  expect_nothing_saved();
  expect_saved_whole();
  EXPECT_EQ(integrity(db), "ok");
}

class QuietUi : public Ui {
 public:
  int message_box(std::string_view, std::string_view, BoxKind) override { return kBoxNo; }
  void progress_reset(std::size_t) override {}
  void progress_step() override {}
};

// The plug-in as a host calls it: a file that is not a database and a return file that cannot
// be read answer "failed" with a message naming them.
TEST_F(DatabaseFaults, plugin_answers_failed_with_the_file_named) {
  void* handle = dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto sync = reinterpret_cast<int (*)(void*, void*, const char*)>(dlsym(handle, "DBSyncXE"));
  const auto last_error = reinterpret_cast<const char* (*)()>(dlsym(handle, "cobranca_last_error"));
  const auto lib_exit = reinterpret_cast<int (*)()>(dlsym(handle, "LibExit"));
  const auto import =
      reinterpret_cast<int (*)(ReturnRequest**)>(dlsym(handle, "ex_importa_retorno_cobranca_bradesco"));
  ASSERT_TRUE(sync && last_error && lib_exit && import);

  const std::string garbage = copy_database("text.db");
  write_bytes(garbage, std::string(4096, 'x'));
  EXPECT_EQ(sync(nullptr, nullptr, ("SERVER NAME=" + garbage + "\nDEFAULT COMPANY=1\n").c_str()), 1);
  EXPECT_NE(std::string(last_error()).find("file is not a database"), std::string::npos) << last_error();

  ASSERT_EQ(sync(nullptr, nullptr, ("SERVER NAME=" + db + "\nDEFAULT COMPANY=1\n").c_str()), 0) << last_error();
  fs::create_directory(tmp.file("CB000001.RET"));
  SqliteDatabase own(db, false);
  QuietUi ui;
  host::ReturnScreen screen(own, ui);
  screen.input_file = tmp.file("CB000001.RET");
  screen.set_header(237, 10);
  ReturnRequest* request = &screen;
  EXPECT_EQ(import(&request), 1);
  EXPECT_NE(std::string(last_error()).find(screen.input_file), std::string::npos) << last_error();
  EXPECT_EQ(screen.cdsRetorno.row_count(), 0u);
  EXPECT_EQ(lib_exit(), 0);
  dlclose(handle);
}

}  // namespace
}  // namespace cobranca::testing
