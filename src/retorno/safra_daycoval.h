// Banco Safra (422) and Banco Daycoval (707) CNAB 400 returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/request.h"
#include "retorno/frame.h"
#include "session/session.h"

namespace cobranca::retorno::safra_daycoval {

namespace safra_pos {
inline constexpr Slice kCompanyIdentification{"company identification", 18, 31, Conversion::text};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 70, Conversion::text};
inline constexpr Slice kMotive{"motive code", 105, 107, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kExpense1{"VALOR_DESPESA, first part", 176, 188, Conversion::amount};
inline constexpr Slice kExpense2{"VALOR_DESPESA, second part", 189, 201, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 296, 301, Conversion::date6};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace safra_pos

namespace daycoval_pos {
inline constexpr Slice kCompanyIdentification{"company identification", 18, 37, Conversion::text};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 63, 70, Conversion::text};
// Version 10/2018: the correspondent's number at 63-70, the bank's number at 95-107.
inline constexpr Slice kNossoNumeroCorrespondente{"NOSSO_NUMERO_CORRESPONDENTE", 63, 70, Conversion::text};
inline constexpr Slice kNossoNumero102018{"NOSSO_NUMERO, version 10/2018", 95, 107, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO, DATA_CREDITO", 111, 116, Conversion::date6};
inline constexpr Slice kExpense{"VALOR_DESPESA", 176, 188, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kMotives{"motive codes", 378, 385, Conversion::text};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace daycoval_pos

// Text of a Safra motive code (three characters, exact); empty when the table has none.
std::string_view SafraMotive(std::string_view code);
// Text of a Daycoval motive code under an occurrence; empty when the table has none.
std::string_view DaycovalMotive(std::int64_t occurrence, std::string_view code);
// The Daycoval motive field read in pairs: the texts found, joined by ", ".
std::string DaycovalMotiveText(std::int64_t occurrence, std::string_view motives);

// ex_importa_retorno_cobranca_safra, _safrav1, _daycoval, _daycoval_102018
void import_safra(ReturnRequest& request, Session& session);
void import_safrav1(ReturnRequest& request, Session& session);
void import_daycoval(ReturnRequest& request, Session& session);
void import_daycoval_102018(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::safra_daycoval
