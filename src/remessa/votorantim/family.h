// Pieces shared by the Votorantim-family generators.
#pragma once

#include "remessa/layout/record.h"
#include "remessa/votorantim/notation.h"

namespace cobranca::remessa::votorantim {

// The content when the account prints the drawer/guarantor (IMPRIME_SACADOR_AVALISTA 1), else
// blanks.
inline layout::Expr guarantor(layout::Expr content) {
  return layout::when(
      [](layout::Context& ctx) {
        static const int imprime = column_id("IMPRIME_SACADOR_AVALISTA");
        return flag(ctx, imprime);
      },
      std::move(content), layout::blanks());
}

}  // namespace cobranca::remessa::votorantim
