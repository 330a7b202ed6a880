// The plug-in's exported entry points (C linkage, one calling convention).
//
// The host calls them in this order: DBSyncXE, SetEmpresa, any number of bank exports,
// LibExit. Every export answers 0 when the work ended normally, 1 when it failed (the message
// is then in cobranca_last_error()), and 2 for a silent abort: the routine stopped after showing
// its own message box, and the host shows nothing more.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
namespace cobranca {
class RemittanceRequest;
class ReturnRequest;
}  // namespace cobranca
#define COBRANCA_REMITTANCE_REQUEST cobranca::RemittanceRequest
#define COBRANCA_RETURN_REQUEST cobranca::ReturnRequest
extern "C" {
#else
struct cobranca_RemittanceRequest;
struct cobranca_ReturnRequest;
#define COBRANCA_REMITTANCE_REQUEST struct cobranca_RemittanceRequest
#define COBRANCA_RETURN_REQUEST struct cobranca_ReturnRequest
#endif

#define COBRANCA_EXPORT __attribute__((visibility("default")))

enum { COBRANCA_OK = 0, COBRANCA_FAILED = 1, COBRANCA_ABORTED = 2 };

COBRANCA_EXPORT int DBSyncXE(void* reserved1, void* reserved2, const char* connection_block);
COBRANCA_EXPORT int SetEmpresa(double company);
COBRANCA_EXPORT int LibExit(void);
COBRANCA_EXPORT const char* cobranca_last_error(void);
// Opens the customer-occurrences report form (FIN102); `reserved` is not used. Fails with a
// message when this build has no forms or no display is available.
COBRANCA_EXPORT int Ex_F_ROcorrenciasCliente(void* reserved, bool modal);
// Renders the boletos of a request to a PDF file: `bank` is the 3-digit code ("237"), `request`
// the JSON text {"boletos": [{"AGENCIA": "1234", ...}, ...]} (UTF-8, the columns of
// `cobranca boleto`), `pdf_path` the file written; `carne` nonzero puts three boletos on a page.
// Every title is computed and checked (PIX CRC included) before a page is drawn: a refused
// request answers COBRANCA_FAILED with the row and column in cobranca_last_error() and writes
// nothing. Needs no DBSyncXE; the forms module draws the pages (loaded on the first call).
COBRANCA_EXPORT int cobranca_boleto_pdf(const char* bank, const char* request, const char* pdf_path, int carne);

// The bank exports, one pair per layout suffix, looked up by name (dlsym):
//   int ex_gera_remessa_cobranca_<suffix>(RemittanceRequest** request);
//   int ex_importa_retorno_cobranca_<suffix>(ReturnRequest** request);
typedef int (*cobranca_remessa_export)(COBRANCA_REMITTANCE_REQUEST** request);
typedef int (*cobranca_retorno_export)(COBRANCA_RETURN_REQUEST** request);
typedef int (*cobranca_dbsync_export)(void* reserved1, void* reserved2, const char* connection_block);
typedef int (*cobranca_set_empresa_export)(double company);
typedef int (*cobranca_lib_exit_export)(void);
typedef const char* (*cobranca_last_error_export)(void);
typedef int (*cobranca_boleto_pdf_export)(const char* bank, const char* request, const char* pdf_path, int carne);

#ifdef __cplusplus
}
#endif
