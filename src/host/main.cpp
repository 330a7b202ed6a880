// cobranca: command line of the substitute host.
#include <csignal>

#include "host/commands.h"
#include "host/report_command.h"

int main(int argc, char** argv) {
  // A file size limit makes a write fail with EFBIG instead of killing the program, so that the
  // remittance is cut back to whole records and the failure reported.
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef COBRANCA_HAVE_FORMS
  cobranca::host::set_search_runner(&cobranca::forms::run_search);
  cobranca::host::set_ocorrencias_runner(&cobranca::forms::run_ocorrencias);
#endif
  return cobranca::host::run_cli(argc, argv);
}
