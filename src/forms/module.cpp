// Entry point of the forms module (cobranca-forms.so). The rest of the module's code, the core
// included, is linked in hidden: only this table leaves it.
#include "forms/module.h"

#include "forms/boleto_pdf.h"
#include "forms/ocorrencias_command.h"
#include "forms/ocorrencias_export.h"
#include "forms/search_command.h"

namespace {

using namespace cobranca;

// Every entry works on the caller's session for its duration.
class OnSession {
 public:
  explicit OnSession(Session& session) : previous_(forms::set_main_session(&session)) {}
  ~OnSession() { forms::set_main_session(previous_); }
  OnSession(const OnSession&) = delete;
  OnSession& operator=(const OnSession&) = delete;

 private:
  Session* previous_;
};

int run_search(Session& session, const forms::SearchCommand& command, std::ostream& out, std::ostream& err) {
  OnSession on(session);
  return forms::run_search(command, out, err);
}

int run_ocorrencias(Session& session, const forms::OcorrenciasCommand& command, Ui& ui, std::ostream& out,
                    std::ostream& err) {
  OnSession on(session);
  return forms::run_ocorrencias(command, ui, out, err);
}

void abre_ocorrencias_cliente(Session& session, bool modal) {
  // A non-modal form outlives this call and keeps the session it was made on; the session
  // handed over stays the module's for the dialogs it opens later.
  forms::set_main_session(&session);
  forms::AbreOcorrenciasCliente(modal);
}

const forms::ModuleEntries kEntries{COBRANCA_FORMS_BUILD_TAG, sizeof(forms::ModuleEntries), &run_search,
                                    &run_ocorrencias, &abre_ocorrencias_cliente, &forms::run_boletos_pdf};

}  // namespace

extern "C" __attribute__((visibility("default"))) const cobranca::forms::ModuleEntries* cobranca_forms_entries() {
  return &kEntries;
}
