// A remittance or a return's rows written to a disk that fills or past the file size limit: the
// program fails with one line, never claims success, and leaves no file that ends inside a record.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "hardening/cli_run.h"
#include "host/erp_database.h"
#include "host/request_file.h"
#include "library/layouts.h"
#include "library/library.h"
#include "remessa/text_file.h"
#include "session/settings.h"

namespace cobranca::testing {
namespace {

namespace fs = std::filesystem;

// Makes the command line program, the record writer, the layout routines and the plug-in's export
// write where writing fails, then checks what they report and what stays on disk. The failures
// come from /dev/full or from a file size limit. Command line cases pass their limit through
// CliConditions, whereas the writer test lowers the limit of the test process itself and so has to
// restore it. Each test works in its own temporary folder. The return test also counts database
// rows, because a run whose output fails must save nothing.
const std::string kExamples = std::string(COBRANCA_SOURCE_DIR) + "/examples/";

std::size_t error_lines(const std::string& err) { return line_count(err); }

class OutputFaults : public ::testing::Test {
 protected:
  TempDir tmp;
};

TEST_F(OutputFaults, remittance_on_a_full_disk_or_past_the_size_limit) {
  const std::string request = kExamples + "remessa/bradesco.json";
  const std::string good = tmp.file("good.REM");
  // This run proves that the request is valid, so the failures below come from the disk or the
  // limit alone; its size also sets the last case's limit.
  ASSERT_EQ(run_cobranca({"remessa", "bradesco", request, "-o", good}, tmp.path()).status, 0);
  const auto size = fs::file_size(good);
  ASSERT_GT(size, 402u * 3);

  struct Case {
    const char* name;
    std::string output;
    rlim_t limit;
  };
  // 502 bytes hold the first record, 400 columns plus CR LF, and stop 100 bytes into the second.
  // With size - 1 a single byte is held back, so even the smallest loss has to count as a failure.
  for (const Case& c : {Case{"disk full", "/dev/full", RLIM_INFINITY},
                        Case{"size limit inside the second record", tmp.file("CB1.REM"), 402 + 100},
                        Case{"size limit one byte short", tmp.file("CB2.REM"), size - 1}}) {
    SCOPED_TRACE(c.name);
    CliConditions cond;
    cond.file_size_limit = c.limit;
    const CliResult r = run_cobranca({"remessa", "bradesco", request, "-o", c.output}, tmp.path(), cond);
    // Passing the limit raises SIGXFSZ, which kills a process by default, so a normal exit is
    // established before the status is looked at.
    ASSERT_TRUE(r.exited()) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(error_lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("Cannot write file \"" + c.output + "\""), std::string::npos) << r.err;
    // "Cannot write file" does not contain "written", so the bare word can be searched for to
    // catch a claim of success.
    EXPECT_EQ(r.err.find("written"), std::string::npos) << r.err;
    if (c.output != "/dev/full") {
      EXPECT_FALSE(fs::exists(c.output)) << "a partial remittance was left behind";
    }
  }
  // Removing a partial output must stop at regular files: /dev/full is a device the run did not
  // create.
  EXPECT_TRUE(fs::exists("/dev/full"));
}

// The writer itself: a flush that the limit stops part-way is cut back to the records before it.
TEST_F(OutputFaults, writer_cuts_a_stopped_write_back_to_whole_records) {
  const std::string path = tmp.file("big.REM");
  const std::string record(400, 'x');
  // Puts the limit and the signal handler back on each way out, including a failed ASSERT, which
  // returns from the test. Both belong to the whole process, so later tests would otherwise
  // inherit them.
  struct Restore {
    rlimit saved{};
    void (*old)(int) = nullptr;
    Restore() {
      ::getrlimit(RLIMIT_FSIZE, &saved);
      // With the signal ignored, a write past the limit returns an error that the writer can turn
      // into an exception.
      old = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~Restore() {
      ::setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, old);
    }
  } restore;
  {
    RemittanceFile file(path);
    // Only the soft limit is lowered. The hard one stays as saved, so a process without privileges
    // may raise the soft limit again in ~Restore.
    rlimit limit = restore.saved;
    limit.rlim_cur = 1536 * 1024;  // the first flush (about 1 MiB) fits, the second does not
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool failed = false;
    try {
      // 4000 records of 402 bytes make 1,608,000 bytes, more than the limit of 1,572,864, so a
      // write has to fail here or in close at the latest.
      for (int i = 0; i < 4000; ++i) file.write_record(record);
      file.close();
    } catch (const OutputWriteError& e) {
      failed = true;
      EXPECT_NE(std::string(e.what()).find("Cannot write file"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(failed);
  }
  const auto size = fs::file_size(path);
  // Zero is also a multiple of 402, so an empty file would pass the next check.
  EXPECT_GT(size, 0u);
  EXPECT_EQ(size % 402, 0u) << "the file ends inside a record";
  const std::string bytes = read_bytes(path);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

class SilentUi : public Ui {
 public:
  int message_box(std::string_view, std::string_view text, BoxKind) override {
    last = text;
    return kBoxOk;
  }
  void progress_reset(std::size_t) override {}
  void progress_step() override {}
  std::string last;
};

// Every layout with an example request: where it writes a file, a full disk is an error that
// reaches the caller (no routine keeps it to itself).
TEST_F(OutputFaults, every_layout_reports_a_full_disk) {
  const std::string db = tmp.file("erp.db");
  host::init_database(db, /*demo=*/true, Settings::load());
  // The routines below get their session from this shared library object, so it has to be
  // connected before the loop.
  Library::global().DBSyncXE("SERVER NAME=" + db + "\nDEFAULT COMPANY=1\n");
  std::size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(kExamples + "remessa")) {
    const std::string stem = entry.path().stem().string();
    const RemittanceLayout* layout = find_remittance_layout(stem);
    if (!layout) continue;
    auto run = [&](const std::string& output) {
      host::RemittanceScreen screen;
      host::load_request_json(entry.path().string(), screen);
      SilentUi ui;
      screen.output_file = output;
      screen.user_interface = &ui;
      layout->routine(screen, Library::global().session());
    };
    const std::string good = tmp.file(stem + ".REM");
    try {
      // A trial run to an ordinary file comes first: only an example that completes there can show
      // that the full disk makes the difference.
      run(good);
    } catch (const std::exception&) {
      continue;  // an example that needs data this database lacks
    }
    // Without bytes to write there is no write that could fail.
    if (fs::file_size(good) == 0) continue;
    SCOPED_TRACE(stem);
    ++checked;
    EXPECT_THROW(run("/dev/full"), OutputWriteError);
  }
  // Keeps the skips above from emptying the test unnoticed.
  EXPECT_GT(checked, 40u);
  Library::shutdown();
}

// The plug-in's export answers a failure with the file's name, no exception crossing.
TEST_F(OutputFaults, export_answers_failed_on_a_full_disk) {
  void* handle = dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(handle, nullptr) << dlerror();
  using Export = int (*)(RemittanceRequest**);
  using LastError = const char* (*)();
  const auto generate = reinterpret_cast<Export>(dlsym(handle, "ex_gera_remessa_cobranca_bradesco"));
  const auto last_error = reinterpret_cast<LastError>(dlsym(handle, "cobranca_last_error"));
  ASSERT_NE(generate, nullptr);
  ASSERT_NE(last_error, nullptr);
  host::RemittanceScreen screen;
  host::load_request_json(kExamples + "remessa/bradesco.json", screen);
  SilentUi ui;
  screen.output_file = "/dev/full";
  screen.user_interface = &ui;
  // The export takes the address of a base class pointer, and a RemittanceScreen** does not
  // convert to that, hence this variable.
  RemittanceRequest* request = &screen;
  EXPECT_EQ(generate(&request), 1);
  EXPECT_NE(std::string(last_error()).find("Cannot write file \"/dev/full\""), std::string::npos) << last_error();
  dlclose(handle);
}

class ReturnOutputFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    db = tmp.file("erp.db");
    host::init_database(db, /*demo=*/true, Settings::load());
    file = tmp.file("CB150127.RET");
    fs::copy_file(kExamples + "retorno/CB150127.RET", file);
  }
  std::vector<std::string> args(std::vector<std::string> more) {
    std::vector<std::string> a = {"retorno", "bradesco", file, "--db", db, "--bank", "237", "--account", "10"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  TempDir tmp;
  std::string db, file;
};

TEST_F(ReturnOutputFaults, rows_that_cannot_be_written_are_a_failure_and_are_not_saved) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::string stdout_path;
    rlim_t limit;
    std::string message;
  };
  const std::string json = tmp.file("rows.json");
  // Each case asks for --save, since the rows must stay out of the database when their output
  // fails. The first has no -o, so its rows go to standard output.
  for (const Case& c : {Case{"standard output on a full disk", {"--save"}, "/dev/full", RLIM_INFINITY,
                             "cannot write the rows to standard output"},
                        Case{"output file on a full disk", {"--save", "-o", "/dev/full"}, "", RLIM_INFINITY,
                             "cannot write /dev/full"},
                        Case{"output file past the size limit", {"--save", "-o", json}, "", 1000,
                             "cannot write " + json}}) {
    SCOPED_TRACE(c.name);
    CliConditions cond;
    cond.stdout_path = c.stdout_path;
    cond.file_size_limit = c.limit;
    const CliResult r = run_cobranca(args(c.extra), tmp.path(), cond);
    ASSERT_TRUE(r.exited()) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("saved"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(json)) << "half a result file was left behind";
  }
  // The three runs share one database, so a single count covers them all.
  EXPECT_EQ(count_rows(db, "QUIBA_FIN.ARQUIVO_RETORNO"), 0);
}

}  // namespace
}  // namespace cobranca::testing
