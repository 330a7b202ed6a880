// The two host screens handed to the bank routines: the remittance request and the return
// request. The host owns them; a routine reads them during the call and keeps nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/dataset.h"
#include "library/ui.h"

namespace cobranca {

// Items of the layout radio group rgLayout, the same on both screens.
enum LayoutIndex : int {
  kLayoutCnab240Febraban = 0,
  kLayoutCnab400 = 1,
  kLayoutCnab444 = 2,
  kLayoutCnab240Autbank = 3,
};

class RemittanceRequest {
 public:
  virtual ~RemittanceRequest() = default;
  // A dataset of the screen by name (qryRemessaCNAB400, Q_BradescoRegistro7, Q_ArquivoItau,
  // Q_ArquivoReal, Q_Parametros, Q_Banco); DataError when the screen has none of that name.
  virtual Dataset& dataset(std::string_view name) = 0;
  virtual int layout_index() const = 0;
  virtual std::string output_file_name() const = 0;
  virtual Ui& ui() = 0;
};

class ReturnRequest {
 public:
  virtual ~ReturnRequest() = default;
  // cdsRetorno, qryLocalizaTitulo, cdsLog, cdsLogRetornoErro (the error-log dataset).
  virtual Dataset& dataset(std::string_view name) = 0;
  virtual int layout_index() const = 0;
  virtual std::string input_file_name() const = 0;
  virtual std::int64_t bank_code() const = 0;
  virtual std::int64_t selected_account() const = 0;
  // Current row of the host's return list (CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE).
  virtual Dataset& return_header() = 0;
  // Message boxes and the progress bar ProgressaoImportacao.
  virtual Ui& ui() = 0;
  // Told when the importer cancels the row of a line that failed (1-based line number in the
  // file, the error's text); the importer itself shows nothing for it.
  virtual void row_cancelled(std::size_t /*line_number*/, std::string_view /*error*/) {}
};

}  // namespace cobranca
