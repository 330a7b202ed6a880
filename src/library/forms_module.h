// Finds and loads the forms module (cobranca-forms.so) the first time a form is asked for, so
// that neither the command line nor the plug-in loads the toolkit at start. No toolkit types.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "forms/module.h"

namespace cobranca {

// The module is missing or cannot be loaded; the message is one line naming where it was looked
// for, or what the loader said.
class FormsModuleError : public Error {
 public:
  using Error::Error;
};

// The module's entries, loaded on first use and kept for the process. FormsModuleError when the
// module is not found, does not load, or comes from another build.
const forms::ModuleEntries& forms_module();

// Where the module is looked for, in order: beside the program or plug-in that asks for it (a
// build folder), then in the installed layout (the plug-in in LIBDIR finds LIBDIR/cobranca/, the
// program in BINDIR finds BINDIR/../LIBDIR/cobranca/).
std::vector<std::filesystem::path> forms_module_candidates();

}  // namespace cobranca
