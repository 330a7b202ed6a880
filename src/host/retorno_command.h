// The "retorno" command: the substitute host's return screen on the command line.
#pragma once

#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace cobranca {
class Database;
}

namespace cobranca::host {

// The bank whose return layout (its own or one of its accounts') this is; 0 when none.
std::int64_t bank_of_return_layout(Database& db, std::string_view layout);

class RetornoCommand {
 public:
  // Adds the subcommand to the application.
  explicit RetornoCommand(CLI::App& app);
  bool chosen() const;
  // Runs the import; the global --db, --company and --log-dir apply unless given after the
  // subcommand. Answers the exit status.
  int run(const std::string& db, const std::string& company, const std::string& log_dir);

 private:
  CLI::App* sub_;
  std::string layout_, file_, db_, output_;
  std::optional<std::int64_t> bank_, account_, log_id_;
  int layout_index_ = 1;
  bool save_ = false;
  bool yes_ = false;
  bool tolerant_ = false;
};

}  // namespace cobranca::host
