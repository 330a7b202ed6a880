// Returns of the cooperative banks: Sicredi (748) CNAB 400, with its check that the file
// belongs to the account chosen on the return screen, and Sicoob (756) in its CNAB 400 form or
// its CNAB 240 form.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/request.h"
#include "retorno/frame.h"
#include "session/session.h"

namespace cobranca::retorno::cooperativas {

namespace sicredi_pos {
// Trailer record ("9").
inline constexpr Slice kTrailerAccountNumber{"file's account number", 6, 10, Conversion::number};
// Detail record ("1").
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 48, 62, Conversion::text};
inline constexpr Slice kNossoNumeroShort{"NOSSO_NUMERO, first eight characters", 48, 55, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 117, 126, Conversion::text};
inline constexpr Slice kTitleCandidate{"title key candidate", 117, 126, Conversion::number};
inline constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
inline constexpr Slice kDiscount{"VALOR_DESCONTO", 241, 253, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kMotives{"motive codes", 319, 328, Conversion::text};
inline constexpr Slice kCreditDate{"DATA_CREDITO, YYYYMMDD", 329, 336, Conversion::text};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace sicredi_pos

namespace sicoob_pos {
// Header record ("02").
inline constexpr Slice kHeaderFileDate{"file date", 95, 100, Conversion::date6};
// Detail record ("1").
inline constexpr Slice kAccountNumber{"account number", 32, 37, Conversion::number};
inline constexpr Slice kCompanyIdentification{"company identification", 38, 62, Conversion::text};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 73, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 176, 181, Conversion::date6};
inline constexpr Slice kExpense{"VALOR_DESPESA", 189, 201, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace sicoob_pos

// Text of a Sicredi motive code under an occurrence; empty when the table has none.
std::string_view SicrediMotive(std::int64_t occurrence, std::string_view motive);

// ex_importa_retorno_cobranca_sicredi
void import_sicredi(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_sicoob
void import_sicoob(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::cooperativas
