// Export table of the plug-in. Each bank export forwards the host's screen to its layout
// routine; exceptions stop here and become a status plus cobranca_last_error().
#include "library/exports.h"

#include <exception>
#include <sstream>
#include <string>

#include "boleto/options.h"
#include "boleto/request.h"
#include "common/errors.h"
#include "forms/boleto_pdf.h"
#include "library/dados_para_json.h"
#include "library/forms_module.h"
#include "library/library.h"
#include "library/routines.h"

namespace {

thread_local std::string g_last_error;

template <class F>
int guarded(F&& f) {
  g_last_error.clear();
  try {
    f();
    return COBRANCA_OK;
  } catch (const cobranca::SilentAbort&) {
    return COBRANCA_ABORTED;
  } catch (const std::exception& e) {
    g_last_error = e.what();
    return COBRANCA_FAILED;
  } catch (...) {
    g_last_error = "unknown error";
    return COBRANCA_FAILED;
  }
}

// Library start: the global library object exists before any export is called.
__attribute__((constructor)) void library_start() {
  try {
    cobranca::Library::global();
  } catch (...) {
  }
  // The dataset-to-JSON maps live from load to unload.
  cobranca::CriaMapasDeDadosParaJSON();
}

// They are freed by their own destructors when the plug-in is unloaded or the process ends; a
// destructor function calling LiberaMapasDeDadosParaJSON ran after those and touched freed maps.

}  // namespace

extern "C" {

int DBSyncXE(void*, void*, const char* connection_block) {
  return guarded([&] {
    cobranca::Library::global().DBSyncXE(connection_block ? connection_block : "");
  });
}

int SetEmpresa(double company) {
  return guarded([&] { cobranca::Library::global().session().SetEmpresa(company); });
}

int LibExit(void) {
  return guarded([] { cobranca::Library::shutdown(); });
}

const char* cobranca_last_error(void) { return g_last_error.c_str(); }

int Ex_F_ROcorrenciasCliente(void*, bool modal) {
  return guarded([&] {
#ifdef COBRANCA_HAVE_FORMS
    // The forms module is loaded on the first form asked for.
    cobranca::forms_module().abre_ocorrencias_cliente(cobranca::Library::global().session(), modal);
#else
    (void)modal;
    throw cobranca::InputError("this build has no forms (Qt 6 was not found when it was built)");
#endif
  });
}

int cobranca_boleto_pdf(const char* bank, const char* request, const char* pdf_path, int carne) {
  return guarded([&] {
    if (!bank || !request || !pdf_path || !*pdf_path)
      throw cobranca::InputError("cobranca_boleto_pdf: give the bank, the request and the PDF file");
    const auto titles = cobranca::boleto::parse_request_json(request, "request");
    const auto boletos = cobranca::boleto::compute_all(bank, titles, cobranca::boleto::configured_options());
#ifdef COBRANCA_HAVE_FORMS
    cobranca::forms::BoletoPdfJob job;
    job.titles = &titles;
    job.boletos = &boletos;
    job.output = pdf_path;
    job.carne = carne != 0;
    std::ostringstream err;
    if (cobranca::forms_module().write_boletos_pdf(job, err) != 0) {
      std::string message = err.str();
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw cobranca::IoError(message);
    }
#else
    (void)carne;
    throw cobranca::InputError("this build has no forms (Qt 6 was not found when it was built): no PDF");
#endif
  });
}

#define REMESSA(suffix, institution, routine)                                                   \
  COBRANCA_EXPORT int ex_gera_remessa_cobranca_##suffix(cobranca::RemittanceRequest** request) { \
    return guarded([&] { routine(**request, cobranca::Library::global().session()); });        \
  }
#define RETORNO(suffix, institution, routine)                                                    \
  COBRANCA_EXPORT int ex_importa_retorno_cobranca_##suffix(cobranca::ReturnRequest** request) { \
    return guarded([&] { routine(**request, cobranca::Library::global().session()); });         \
  }
#define RETORNO_NAMED(name, suffix, institution, routine)                 \
  COBRANCA_EXPORT int name(cobranca::ReturnRequest** request) {           \
    return guarded([&] { routine(**request, cobranca::Library::global().session()); }); \
  }
#include "library/exports.inc"
#undef REMESSA
#undef RETORNO
#undef RETORNO_NAMED

}  // extern "C"
