// The bank layouts the library knows: one remittance routine and one return routine per layout
// suffix, as named by the exports ex_gera_remessa_cobranca_<suffix> and
// ex_importa_retorno_cobranca_<suffix>.
#pragma once

#include <span>
#include <string_view>

#include "library/request.h"
#include "session/session.h"

namespace cobranca {

using RemittanceRoutine = void (*)(RemittanceRequest&, Session&);
using ReturnRoutine = void (*)(ReturnRequest&, Session&);

struct RemittanceLayout {
  std::string_view suffix;
  std::string_view institution;
  RemittanceRoutine routine;
};

struct ReturnLayout {
  std::string_view suffix;
  std::string_view institution;
  ReturnRoutine routine;
  std::string_view export_name;  // ex_importa_retorno_cobranca_<suffix>, or its odd name
};

std::span<const RemittanceLayout> remittance_layouts();
std::span<const ReturnLayout> return_layouts();
const RemittanceLayout* find_remittance_layout(std::string_view suffix);
const ReturnLayout* find_return_layout(std::string_view suffix);

}  // namespace cobranca
