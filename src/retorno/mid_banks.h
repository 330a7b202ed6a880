// Returns of six mid-size banks: Industrial do Brasil (604), Rendimento (633), BIC (320),
// Bocom BBM (107, on the Bradesco layout), Banco do Nordeste (4) and Cruzeiro do Sul (229).
#pragma once

#include "library/request.h"
#include "retorno/motives.h"
#include "session/session.h"

namespace cobranca::retorno {

namespace industrial_brasil {
void import(ReturnRequest& request, Session& session);
}
namespace rendimento {
// The Banestes table with Rendimento's own texts of occurrence 3, by the separator-first rule.
std::string MotiveText(std::int64_t occurrence, std::string_view field);
void import(ReturnRequest& request, Session& session);
}  // namespace rendimento
namespace bic {
std::string_view Motive(std::string_view code);
void import(ReturnRequest& request, Session& session);
}  // namespace bic
namespace bocombbm {
void import(ReturnRequest& request, Session& session);
}
namespace banconordeste {
// Motive text of the error-flag field (positions 280-356 of the line).
std::string MotiveText(std::string_view flag_field);
void import(ReturnRequest& request, Session& session);
}  // namespace banconordeste
namespace cruzeirodosul {
void import(ReturnRequest& request, Session& session);
}

}  // namespace cobranca::retorno
