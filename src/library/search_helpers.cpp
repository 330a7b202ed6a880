/*
 * Refuses an incomplete or reversed date range with a single warning, and answers two one-row
 * lookups over the caller's connection. The functions share no state and do not call one another.
 */
#include "library/search_helpers.h"

#include "common/errors.h"

namespace cobranca {

bool CheckPeriod(Ui& ui, const std::function<void()>& focus_start, const std::function<void()>& focus_end,
                 double start, double end) {
  auto refuse = [&](std::string_view text, const std::function<void()>& focus) {
    ShowMessageBox(ui, text, static_cast<int>(BoxKind::warning));
    if (focus) focus();
    return false;
  };
  // The order of the tests decides the warning: with 0 and 0, only the missing start is reported.
  if (start <= 0) return refuse(kPeriodNoStart, focus_start);
  if (end <= 0) return refuse(kPeriodNoEnd, focus_end);
  if (start <= end) return true;
  return refuse(kPeriodReversed, focus_start);
}

std::string DatabaseUser(Database& db) {
  auto q = db.query("SELECT USER FROM DUAL");
  if (!q->next()) return {};
  return value_text(q->get(0));
}

std::optional<std::string> CompanyLogoBytes(Database& db) {
  try {
    auto q = db.query(
        "SELECT LOGOTIPO FROM QUIBA_FIS.EMPRESA WHERE CODIGO_EMPRESA = QUIBA.PKG_QUIBA.GET_EMPRESA()");
    if (!q->next()) return std::nullopt;
    const Value v = q->get(0);
    // Any alternative but a string, null included, gives a null pointer here.
    const auto* bytes = std::get_if<std::string>(&v);
    if (!bytes || bytes->empty()) return std::nullopt;
    return *bytes;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace cobranca
