// The layout-index check of the generators that accept the CNAB 400 choice (and, for some, the
// CNAB 444 one) and refuse the others with the error box, leaving the file empty.
#pragma once

#include <string_view>

#include "remessa/layout/generation.h"

namespace cobranca::layout {

// False when refused: the box with the CNAB 240 text (index 0) or the other text was shown and
// the file closed, empty.
inline bool accept_layout(Generation& g, std::string_view cnab240_text, std::string_view other_text,
                          bool accepts_cnab444 = false) {
  const int index = g.layout_index();
  if (index == kLayoutCnab400 || (accepts_cnab444 && index == kLayoutCnab444)) return true;
  g.refuse(index == kLayoutCnab240Febraban ? cnab240_text : other_text);
  g.close();
  return false;
}

}  // namespace cobranca::layout
