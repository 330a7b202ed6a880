// Small database and text helpers of the search dialog's unit, free of any window toolkit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/search_helpers.h"
#include "library/ui.h"
#include "session/database.h"

namespace cobranca {

// ReplaceAll is the shared text helper of common/search_helpers.h.

// Validates a date pair given as day numbers (0 or less: empty). On a problem shows the warning,
// focuses the box named by the rule (when a focus action is given) and answers false.
bool CheckPeriod(Ui& ui, const std::function<void()>& focus_start, const std::function<void()>& focus_end,
                 double start, double end);

inline constexpr std::string_view kPeriodNoStart = "ATENÇÃO: É necessário informar a data inicial.";
inline constexpr std::string_view kPeriodNoEnd = "ATENÇÃO: É necessário informar a data final.";
inline constexpr std::string_view kPeriodReversed =
    "ATENÇÃO: A data final deve ser maior ou igual a data inicial.";

// The database user of the connection (SELECT USER FROM DUAL).
std::string DatabaseUser(Database& db);

// The bytes of the current company's logo (LOGOTIPO of QUIBA_FIS.EMPRESA), or none when there
// is no row, the column is empty, or anything fails. Never raises.
std::optional<std::string> CompanyLogoBytes(Database& db);

}  // namespace cobranca
