// The plug-in as the host loads it: the entry points found by name and the set-up calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/erp_database.h"
#include "session/settings.h"
#include "unit/test_support.h"

namespace cobranca {
namespace {

using testing::TempDir;

using DBSyncXEFn = int (*)(void*, void*, const char*);
using SetEmpresaFn = int (*)(double);
using LibExitFn = int (*)();
using LastErrorFn = const char* (*)();

// Only a fallback: setenv runs with overwrite 0, so a value already in the environment stays in
// force. That is why demo_database reads the variable back instead of using this constant.
constexpr const char* kRolePassword = "test-role-password";

// The library is loaded once for the suite and its handle and entry points are static, so its
// state carries over from one test to the next. Tests that connect therefore end with lib_exit.
class Plugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The plug-in reads its settings when it is loaded.
    setenv("COBRANCA_ROLE_PASSWORD", kRolePassword, 0);
    // RTLD_NOW makes an unresolved function fail here rather than at its first call, RTLD_LOCAL
    // keeps the library's symbols out of the global scope, and RTLD_NODELETE leaves it mapped
    // after dlclose.
    handle = dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A fatal assertion only leaves this function; the entry points then stay null, which
    // TearDownTestSuite allows for.
    ASSERT_NE(handle, nullptr) << dlerror();
    sync = reinterpret_cast<DBSyncXEFn>(dlsym(handle, "DBSyncXE"));
    set_empresa = reinterpret_cast<SetEmpresaFn>(dlsym(handle, "SetEmpresa"));
    lib_exit = reinterpret_cast<LibExitFn>(dlsym(handle, "LibExit"));
    last_error = reinterpret_cast<LastErrorFn>(dlsym(handle, "cobranca_last_error"));
  }
  static void TearDownTestSuite() {
    if (lib_exit) lib_exit();
    if (handle) dlclose(handle);
    handle = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(set_empresa, nullptr);
    ASSERT_NE(lib_exit, nullptr);
    ASSERT_NE(last_error, nullptr);
  }

  // Call it at most once in a test: the path is fixed and init_database refuses a file that
  // exists. Each test has its own tmp.
  std::string demo_database() {
    const std::string path = tmp.file("erp.db");
    host::init_database(path, /*demo=*/true, Settings{std::getenv("COBRANCA_ROLE_PASSWORD"), ""});
    return path;
  }

  static inline void* handle = nullptr;
  static inline DBSyncXEFn sync = nullptr;
  static inline SetEmpresaFn set_empresa = nullptr;
  static inline LibExitFn lib_exit = nullptr;
  static inline LastErrorFn last_error = nullptr;
  TempDir tmp;
};

TEST_F(Plugin, exports_only_its_entry_points) {
  for (const char* name : {"DBSyncXE", "SetEmpresa", "LibExit", "cobranca_last_error"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(dlsym(handle, name), nullptr);
  }
  // the library's own code stays inside the plug-in
  EXPECT_EQ(dlsym(handle, "_ZN8cobranca7Library6globalEv"), nullptr);
  // The names are mangled, so a rename or a changed parameter list must be carried over here; a
  // stale name is simply not found, which also satisfies the check.
  EXPECT_EQ(dlsym(handle, "_ZN8cobranca7Session7connectERKNS_15ConnectionBlockE"), nullptr);
}

TEST_F(Plugin, set_up_calls_in_the_host_order) {
  const std::string db = demo_database();
  const std::string block = "SERVER NAME=" + db + "\r\nUSER NAME=quiba\r\nPASSWORD=x\r\nDEFAULT COMPANY=1\r\n";
  EXPECT_EQ(sync(nullptr, nullptr, block.c_str()), 0) << last_error();
  EXPECT_STREQ(last_error(), "");
  EXPECT_EQ(set_empresa(2), 0) << last_error();
  EXPECT_EQ(lib_exit(), 0);
  // after LibExit the connection is gone: the company call fails with the connection's error
  EXPECT_EQ(set_empresa(2), 1);
  EXPECT_STRNE(last_error(), "");
  // and the host may start over
  EXPECT_EQ(sync(nullptr, nullptr, block.c_str()), 0) << last_error();
  EXPECT_EQ(set_empresa(1), 0) << last_error();
  EXPECT_EQ(lib_exit(), 0);
}

TEST_F(Plugin, failures_answer_one_with_a_message) {
  const std::string missing = tmp.file("missing.db");
  const std::string block = "SERVER NAME=" + missing + "\nDEFAULT COMPANY=1\n";
  EXPECT_EQ(sync(nullptr, nullptr, block.c_str()), 1);
  EXPECT_NE(std::string(last_error()).find(missing), std::string::npos) << last_error();
  EXPECT_EQ(sync(nullptr, nullptr, nullptr), 1);  // no block: no database
  EXPECT_STRNE(last_error(), "");
  // a success clears the message
  const std::string db = demo_database();
  // SERVER NAME alone is enough to connect, without user, password or company.
  EXPECT_EQ(sync(nullptr, nullptr, ("SERVER NAME=" + db).c_str()), 0) << last_error();
  EXPECT_STREQ(last_error(), "");
  EXPECT_EQ(lib_exit(), 0);
}

}  // namespace
}  // namespace cobranca
