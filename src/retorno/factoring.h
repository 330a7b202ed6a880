// Returns of the factoring companies whose files follow the compact remittance model (Trend Bank
// and Kobold: four-character error codes at 302-305) and the FATURIZACAO model (Credit
// Partners: two-character motive codes at 378-385).
#pragma once

#include <cstdint>
#include <string_view>

#include "library/request.h"
#include "retorno/frame.h"
#include "session/session.h"

namespace cobranca::retorno::factoring {

// Text of a four-character error code; empty when the member's column has none. Kobold's texts
// keep the tab (or blank and tab) they start with.
std::string_view ErrorTrendBank(std::string_view code);
std::string_view ErrorKobold(std::string_view code);
// The Factoring NA table with the rows Credit Partners adds; empty when it has no text.
std::string_view MotiveCreditPartners(std::int64_t occurrence, std::string_view code);

// ex_importa_retorno_cobranca_trend_bank
void import_trend_bank(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_kobold
void import_kobold(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_creditpartners
void import_creditpartners(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::factoring
