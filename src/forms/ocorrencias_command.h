// FIN102 from the command line: the report of the given filters written to a PDF file without a
// window, or the form opened on them for a person. This header carries no toolkit types.
#pragma once

#include <iosfwd>
#include <string>

#include "library/ocorrencias_cliente.h"
#include "library/ui.h"

namespace cobranca::forms {

struct OcorrenciasCommand {
  ocorrencias::Filtros filtros;
  std::string pdf;       // write the report to this file
  bool preview = false;  // open the form (modal opening, clock check included)
};

// Runs on the main connection of the global library. Messages of the form go to `ui` when
// writing a PDF, to dialogs when the form is shown. Answers the exit status: 0 done; 1 failure
// (no display for the form, the file could not be written); 3 the report stopped at a message
// (period refused, no rows, clocks apart).
int run_ocorrencias(const OcorrenciasCommand& command, Ui& ui, std::ostream& out, std::ostream& err);

}  // namespace cobranca::forms
