// The FEBRABAN CNAB 240 return (segments T and U) for the bank of the return screen, and the
// CNAB 400 return of the titles collected through a correspondent bank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/request.h"
#include "retorno/explain.h"
#include "retorno/frame.h"
#include "session/session.h"

namespace cobranca::retorno::cnab240 {

// Positions of the CNAB 240 return.
namespace pos {
inline constexpr Slice kRecordType{"record type", 8, 8, Conversion::text};
// Batch header (record type "1").
inline constexpr Slice kBatchDate{"batch date, DDMMYYYY", 200, 207, Conversion::text};
// Detail (record type "3").
inline constexpr Slice kSegment{"segment", 14, 14, Conversion::text};
// Segment T.
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 16, 17, Conversion::number};
inline constexpr Slice kAccountNumber{"account number", 24, 35, Conversion::number};
inline constexpr Slice kAccountNumberItau{"account number, bank 341", 31, 35, Conversion::number};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 38, 57, Conversion::text};
inline constexpr Slice kNossoNumeroItau{"NOSSO_NUMERO, bank 341", 41, 49, Conversion::text};
inline constexpr Slice kNossoNumeroAutbank{"NOSSO_NUMERO, Autbank layout", 47, 57, Conversion::text};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 106, 130, Conversion::text};
inline constexpr Slice kCompanyIdentification{"company identification", 106, 130, Conversion::text};
inline constexpr Slice kAccountCandidate{"account key candidate", 106, 115, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 116, 130, Conversion::number};
// Segment U.
inline constexpr Slice kPaid{"VALOR_PAGO", 78, 92, Conversion::amount};
inline constexpr Slice kExpense{"VALOR_DESPESA", 108, 122, Conversion::amount};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO, DDMMYYYY", 138, 145, Conversion::text};
inline constexpr Slice kCreditDate{"DATA_CREDITO, DDMMYYYY", 146, 153, Conversion::text};
}  // namespace pos

// Positions of the correspondent-bank CNAB 400 return.
namespace correspondente_pos {
inline constexpr Slice kCompanyIdentification{"IDENTIFICACAO_EMPRESA", 18, 37, Conversion::text};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 70, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kCharges{"VALOR_ENCARGOS", 267, 279, Conversion::amount};
inline constexpr Slice kMotives{"motive codes", 378, 385, Conversion::text};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 386, 391, Conversion::date6};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace correspondente_pos

// What a CNAB 240 return differs in by bank.
struct Cnab240Rules {
  std::int64_t bank_code = 0;
  std::string file_name_message;
  // Sicoob: nosso número always at 38-57, account number at 24-35, and occurrences 6, 9 and 17
  // settle the title on both segments.
  bool sicoob = false;
};

// The records of a CNAB 240 return as ImportCnab240 reads them (all the banks' variants, or
// Sicoob's), for the command line's file tools.
std::vector<ReturnRecord> Cnab240Records(std::string_view layout, bool sicoob);

// Imports a CNAB 240 return: a T segment appends and posts a row, the U segment that follows it
// completes that same row. Layout indexes 0 and 1 import.
void ImportCnab240(ReturnRequest& request, Session& session, const Cnab240Rules& rules);

// Text of a correspondent-bank motive code under an occurrence; empty when the table has none.
std::string_view CorrespondenteMotive(std::int64_t occurrence, std::string_view motive);

// ex_importa_retorno_cobranca_cnab240
void import(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_correspondente_autbank
void import_correspondente_autbank(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::cnab240
