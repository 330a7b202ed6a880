// Runs the command line as a child process under the conditions a test sets: a file size limit,
// standard output sent to a given file (/dev/full), extra environment, another user.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "session/sqlite_database.h"
#include "unit/test_support.h"

namespace cobranca::testing {

struct CliResult {
  int status = -1;  // exit status; -1 when a signal ended the program
  int signal = 0;
  std::string out, err;
  bool exited() const { return signal == 0; }
};

struct CliConditions {
  rlim_t file_size_limit = RLIM_INFINITY;
  std::string stdout_path;  // default: a capture file
  std::vector<std::pair<std::string, std::string>> env;
  uid_t uid = 0;  // run as this user (only when the tests run as root); 0: unchanged
};

inline CliResult run_cobranca(const std::vector<std::string>& args, const std::filesystem::path& dir,
                              const CliConditions& c = {}) {
  const std::string out = (dir / "cli-stdout.txt").string(), err = (dir / "cli-stderr.txt").string();
  std::vector<std::string> argv_text = {COBRANCA_CLI_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open((c.stdout_path.empty() ? out : c.stdout_path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (o < 0 || e < 0) ::_exit(125);
    ::dup2(o, 1);
    ::dup2(e, 2);
    for (const auto& [k, v] : c.env) ::setenv(k.c_str(), v.c_str(), 1);
    // The sanitizers' own reports must not be mistaken for the program's output.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    if (c.file_size_limit != RLIM_INFINITY) {
      const rlimit limit{c.file_size_limit, c.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    if (c.uid != 0 && (::setgid(c.uid) != 0 || ::setuid(c.uid) != 0)) ::_exit(125);
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  CliResult r;
  if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
  r.out = c.stdout_path.empty() ? read_bytes(out) : "";
  r.err = read_bytes(err);
  return r;
}

// Lines of a text (the last may lack its line end).
inline std::size_t line_count(const std::string& text) {
  std::size_t n = 0;
  for (char ch : text) n += ch == '\n';
  return n + (!text.empty() && text.back() != '\n');
}

// Rows of a table of an ERP database (opened and closed for the count).
inline std::int64_t count_rows(const std::string& db, const std::string& table) {
  SqliteDatabase d(db, /*create=*/false);
  auto q = d.query("SELECT COUNT(*) FROM " + table);
  if (!q->next()) return -1;
  return std::get<std::int64_t>(q->get(0));
}

// PRAGMA integrity_check of the main file and of every schema file: "ok" when all are sound.
inline std::string integrity(const std::string& db) {
  SqliteDatabase d(db, /*create=*/false);
  std::string report;
  std::vector<std::string> schemas = {"main"};
  for (const char* s : kErpSchemas) schemas.emplace_back(s);
  for (const auto& schema : schemas) {
    auto q = d.query("PRAGMA " + schema + ".integrity_check");
    while (q->next()) {
      const std::string line = value_text(q->get(0));
      if (line != "ok") report += schema + ": " + line + "\n";
    }
  }
  return report.empty() ? "ok" : report;
}

}  // namespace cobranca::testing
