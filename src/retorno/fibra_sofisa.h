// Banco Fibra (224) and Banco Sofisa (637) CNAB 400 returns.
#pragma once

#include "library/request.h"
#include "retorno/motives.h"
#include "session/session.h"

namespace cobranca::retorno {

namespace fibra {
// Motive texts of the base layout (ten codes at 302-321) and of versions 3 and 4 (four codes
// at 378-385): only the texts found, joined by ", ".
std::string MotiveText(std::int64_t occurrence, std::string_view field);
std::string MotiveTextV3(std::int64_t occurrence, std::string_view field);
void import(ReturnRequest& request, Session& session);
void import_v3(ReturnRequest& request, Session& session);
void import_v4(ReturnRequest& request, Session& session);
}  // namespace fibra

namespace sofisa {
std::string MotiveText(std::int64_t occurrence, std::string_view field);
void import(ReturnRequest& request, Session& session);
void import_v2(ReturnRequest& request, Session& session);
}  // namespace sofisa

}  // namespace cobranca::retorno
