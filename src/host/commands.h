// The command line of the substitute host.
#pragma once

#include <iosfwd>

#include "forms/search_command.h"

namespace CLI {
class App;
}

namespace cobranca::host {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitRefused = 3;  // the routine showed a warning or error box

int run_cli(int argc, char** argv);

// The search dialog's command: the program that has the forms hands its runner over before
// run_cli; without one `cobranca search` says that this build has no forms.
using SearchRunner = int (*)(const forms::SearchCommand&, std::ostream& out, std::ostream& err);
void set_search_runner(SearchRunner runner);

// Options shared by every command.
struct GlobalOptions;

}  // namespace cobranca::host
