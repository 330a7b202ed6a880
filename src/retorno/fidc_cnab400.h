// Returns of the credit funds and small banks on the common CNAB 400 return (Voiter, Prosper,
// Indusval) and of the FIDCS Exodus fund on the Banco do Brasil return.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/request.h"
#include "retorno/frame.h"
#include "session/session.h"

namespace cobranca::retorno::fidc_cnab400 {

// Motive texts; empty when the table has none. Voiter's apply to occurrence 3 only, Prosper
// writes "-" for every code of occurrence 3, Indusval's apply to any occurrence.
std::string_view MotiveVoiter(std::int64_t occurrence, std::string_view code);
std::string_view MotiveProsper(std::int64_t occurrence, std::string_view code);
std::string_view MotiveIndusval(std::int64_t occurrence, std::string_view code);

// ex_importa_retorno_cobranca_voiter
void import_voiter(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_prosper
void import_prosper(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_indusval
void import_indusval(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_fidcs_exodus
void import_fidcs_exodus(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::fidc_cnab400
