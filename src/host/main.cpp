// cobranca: command line of the substitute host.
#include "host/commands.h"
#include "host/report_command.h"

int main(int argc, char** argv) {
#ifdef COBRANCA_HAVE_FORMS
  cobranca::host::set_search_runner(&cobranca::forms::run_search);
  cobranca::host::set_ocorrencias_runner(&cobranca::forms::run_ocorrencias);
#endif
  return cobranca::host::run_cli(argc, argv);
}
