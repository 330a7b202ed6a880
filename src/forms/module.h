// The forms (Qt) as a module of their own, cobranca-forms.so, loaded with dlopen only by what
// shows or prints a form: the command line's "search", "report" and the PDF of "boleto", the
// plug-in's form and boleto exports.
// The command line and the plug-in thus start without loading the toolkit. This header carries no
// toolkit types; the caller hands over its own session, so the module works on the caller's
// connection and never on a library object of its own.
#pragma once

#include <cstddef>
#include <iosfwd>

namespace cobranca {
class Session;
class Ui;
}  // namespace cobranca

namespace cobranca::forms {

struct SearchCommand;
struct OcorrenciasCommand;
struct BoletoPdfJob;

// What the module offers, looked up once by name (kModuleEntryPoint). The module is built with
// the program from the same sources; the tag refuses a module of another build.
struct ModuleEntries {
  const char* build_tag;
  std::size_t size;
  int (*run_search)(Session& session, const SearchCommand& command, std::ostream& out, std::ostream& err);
  int (*run_ocorrencias)(Session& session, const OcorrenciasCommand& command, Ui& ui, std::ostream& out,
                         std::ostream& err);
  void (*abre_ocorrencias_cliente)(Session& session, bool modal);
  // The printed boletos of a computed request as a PDF file: 0 written, 1 failed (the message on
  // `err`, nothing left at the output).
  int (*write_boletos_pdf)(const BoletoPdfJob& job, std::ostream& err);
};

inline constexpr const char* kModuleFile = "cobranca-forms.so";
inline constexpr const char* kModuleEntryPoint = "cobranca_forms_entries";

}  // namespace cobranca::forms
