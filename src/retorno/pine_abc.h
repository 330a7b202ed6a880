// Returns of Banco Pine (643) and Banco ABC Brasil (246), CNAB 400.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/request.h"
#include "retorno/frame.h"
#include "session/session.h"

namespace cobranca::retorno::pine_abc {

// Pine's motive table, the same for every occurrence; empty when it has no text.
std::string_view MotivePine(std::int64_t occurrence, std::string_view code);

// ex_importa_retorno_cobranca_pine
void import_pine(ReturnRequest& request, Session& session);
// ex_importa_retorno_cobranca_abc_brasil
void import_abc_brasil(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::pine_abc
