// cobranca: command line of the substitute host.
#include "host/commands.h"

int main(int argc, char** argv) {
#ifdef COBRANCA_HAVE_FORMS
  cobranca::host::set_search_runner(&cobranca::forms::run_search);
#endif
  return cobranca::host::run_cli(argc, argv);
}
