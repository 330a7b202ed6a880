// What the command line and the plug-in load at start: no toolkit and no PostgreSQL client until a
// form or a server asks for them, and a clear failure of the form commands alone when the forms
// module is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "unit/test_support.h"

namespace {

using cobranca::testing::read_bytes;
using cobranca::testing::TempDir;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(const TempDir& tmp, const std::string& command) {
  const std::string out = tmp.file("run.out"), err = tmp.file("run.err");
  const int rc = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
  return Outcome{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_bytes(out), read_bytes(err)};
}

// The shared libraries the loader maps for a program or library, before any of its code runs.
TEST(start, neither_the_toolkit_nor_libpq_is_loaded_at_start) {
  TempDir tmp;
  struct Case {
    const char* what;
    std::string command;
  };
  for (const Case& c : {Case{"command line", std::string("LD_TRACE_LOADED_OBJECTS=1 '") + COBRANCA_CLI_PATH + "'"},
                        Case{"plug-in", std::string("ldd '") + COBRANCA_PLUGIN_PATH + "'"}}) {
    const Outcome r = run(tmp, c.command);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_NE(r.out.find("libsqlite3"), std::string::npos) << c.what << ":\n" << r.out;
    EXPECT_EQ(r.out.find("libQt6"), std::string::npos) << c.what << ":\n" << r.out;
    EXPECT_EQ(r.out.find("libpq"), std::string::npos) << c.what << ":\n" << r.out;
  }
}

#ifdef COBRANCA_HAVE_FORMS
// A program copied without its forms module: the form commands fail with one line naming where the
// module was looked for; every other command runs.
TEST(start, missing_forms_module_fails_only_the_form_commands) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "bin");
  const std::string cli = tmp.file("bin/cobranca");
  std::filesystem::copy_file(COBRANCA_CLI_PATH, cli);
  const std::string db = tmp.file("erp.db");

  Outcome r = run(tmp, "'" + cli + "' db init --demo '" + db + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = run(tmp, "'" + cli + "' --db '" + db + "' remessa bradesco '" + COBRANCA_SOURCE_DIR +
                   "/examples/remessa/bradesco.json' -o '" + tmp.file("out.REM") + "'");
  EXPECT_EQ(r.status, 0) << r.err;

  const std::string report = "'" + cli + "' report occurrences --db '" + db +
                             "' --from 01/12/2026 --to 31/12/2026 --pdf '" + tmp.file("r.pdf") + "'";
  const std::string search = "QT_QPA_PLATFORM=offscreen '" + cli + "' search --db '" + db +
                             "' 'SELECT NUMERO_TITULO FROM QUIBA_FIN.TITULO_RECEBER' --value 1";
  const std::string boleto = "'" + cli + "' boleto 237 '" + COBRANCA_SOURCE_DIR + "/examples/boleto/bradesco.json' -o '" +
                             tmp.file("b.pdf") + "'";
  for (const std::string& command : {report, search, boleto}) {
    r = run(tmp, command);
    EXPECT_EQ(r.status, 1) << command;
    const std::string expected = "cobranca: error: the forms module cobranca-forms.so is missing (looked in " +
                                 (tmp.path() / "bin").string() + ", ";
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(tmp.file("r.pdf")));
  EXPECT_FALSE(std::filesystem::exists(tmp.file("b.pdf")));
}
#endif

}  // namespace
