// cobranca: command line of the substitute host.
#include <csignal>

#include "host/commands.h"
#include "host/report_command.h"
#include "library/forms_module.h"
#include "library/library.h"

namespace {

#ifdef COBRANCA_HAVE_FORMS
// The form commands load the forms module on first use; the other commands never load it.
int search_in_module(const cobranca::forms::SearchCommand& command, std::ostream& out, std::ostream& err) {
  return cobranca::forms_module().run_search(cobranca::Library::global().session(), command, out, err);
}

int ocorrencias_in_module(const cobranca::forms::OcorrenciasCommand& command, cobranca::Ui& ui, std::ostream& out,
                          std::ostream& err) {
  return cobranca::forms_module().run_ocorrencias(cobranca::Library::global().session(), command, ui, out, err);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // A file size limit makes a write fail with EFBIG instead of killing the program, so that the
  // remittance is cut back to whole records and the failure reported.
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef COBRANCA_HAVE_FORMS
  cobranca::host::set_search_runner(&search_in_module);
  cobranca::host::set_ocorrencias_runner(&ocorrencias_in_module);
#endif
  return cobranca::host::run_cli(argc, argv);
}
