// What the plug-in's export Ex_F_ROcorrenciasCliente runs: the customer-occurrences report form
// on the library's main connection, modal or not. No toolkit types here.
#pragma once

namespace cobranca::forms {

// Creates the form owned by the application and opens it with the form's opening rule. Without
// an application object one is created, which needs a display (InputError otherwise).
void AbreOcorrenciasCliente(bool modal);

}  // namespace cobranca::forms
