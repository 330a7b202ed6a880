// Banco Votorantim (655) and UBS Pactual (208) CNAB 400 returns.
#pragma once

#include "library/request.h"
#include "retorno/motives.h"
#include "session/session.h"

namespace cobranca::retorno {

namespace votorantim {
// Motive text of a motive field: the two-character codes, then the same field again as
// four-character codes.
std::string MotiveText(std::int64_t occurrence, std::string_view field);
void import(ReturnRequest& request, Session& session);
}  // namespace votorantim

namespace ubspactual {
std::string MotiveText(std::int64_t occurrence, std::string_view field);
void import(ReturnRequest& request, Session& session);
}  // namespace ubspactual

}  // namespace cobranca::retorno
