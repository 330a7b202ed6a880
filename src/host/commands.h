// The command line of the substitute host.
#pragma once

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

// Options shared by every command.
struct GlobalOptions;

}  // namespace cobranca::host
