/*
 * Turns a numeric box kind into a titled modal box shown through the caller's Ui.
 */
#include "library/ui.h"

namespace cobranca {

std::string_view box_title(BoxKind kind) {
  switch (kind) {
    case BoxKind::warning:
      return ".:: Advertência ::.";
    case BoxKind::error:
      return ".:: Erro ::.";
    case BoxKind::question:
      return ".:: Confirmação ::.";
    case BoxKind::information:
      return ".:: Informação ::.";
  }
  return {};
}

int ShowMessageBox(Ui& ui, std::string_view text, int kind) {
  // Checked before the cast, so the empty fallback of box_title is never reached from here.
  if (kind < 0 || kind > 3) return 0;
  const auto k = static_cast<BoxKind>(kind);
  return ui.message_box(box_title(k), text, k);
}

}  // namespace cobranca
