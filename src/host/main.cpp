// cobranca: command line of the substitute host.
#include "host/commands.h"

int main(int argc, char** argv) { return cobranca::host::run_cli(argc, argv); }
