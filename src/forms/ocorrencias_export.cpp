/*
 * Opens the customer-occurrences form inside a host process, creating a QApplication if there is
 * none. A modal form is deleted here, on return or on an exception; a non-modal one deletes itself
 * when closed.
 */
#include "forms/ocorrencias_export.h"

#include <QApplication>
#include <cstdlib>
#include <exception>
#include <string>

#include "common/errors.h"
#include "forms/ocorrencias_cliente_form.h"
#include "forms/search_command.h"
#include "library/library.h"

namespace cobranca::forms {

void AbreOcorrenciasCliente(bool modal) {
  static int argc = 1;
  static char name[] = "cobranca";
  // Static because QApplication refers to argc and argv for its whole life.
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    if (!cobranca::forms::display_available())
      throw cobranca::InputError("no display to show the form on");
    new QApplication(argc, argv);  // the host's application object from now on
  }
  auto* form = new cobranca::forms::TF_ROcorrenciasCliente(main_session());
  if (!modal) {
    // Non-modal: the form stays until the user closes it.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->OpenForm(false);
    return;
  }
  try {
    form->OpenForm(true);
  } catch (...) {
    delete form;
    throw;
  }
  delete form;
}

}  // namespace cobranca::forms
