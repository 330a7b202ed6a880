// The search dialog as a command of the substitute host: opens it on the library's main
// connection and prints the chosen value. This header carries no toolkit types.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace cobranca {
class Session;
}

namespace cobranca::forms {

struct SearchCommand {
  std::string sql;
  int result_field = 1;
  int default_field = 1;
  int default_operator = 1;
  bool word_search = false;
  std::string order_field;
  // Typed into the search box once the dialog shows, then searched.
  std::optional<std::string> value;
};

// The connection the forms work on: the one set here (the forms module sets its caller's), else
// the global library's. set_main_session answers the one it replaces.
Session& main_session();
Session* set_main_session(Session* session);

// Whether a window can be shown: a platform chosen with QT_QPA_PLATFORM, or a display.
bool display_available();

// Runs the dialog on the main connection of the global library; writes the chosen value and a
// line end to `out`. Answers the exit status: 0 chosen, 1 cancelled or no display.
int run_search(const SearchCommand& command, std::ostream& out, std::ostream& err);

}  // namespace cobranca::forms
