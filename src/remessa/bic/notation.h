// Field notation of the BIC, Bocom BBM, Banco do Nordeste and Cruzeiro do Sul tables (the
// CNAB 400 notation of the bank manuals, as in the CNAB 240 tables):
//
//   nine(e)     9(n): zeros in front up to the width, never shortened
//   ex(e)       X(n): blanks after up to the width, never shortened
//   cut(e)      cut: the value first cut to the field's width
//   up(e)       upper: a to z upper-cased before filling
//   plain(e)    plain: StripAccents after filling
//   N(e), A(e)  FormatField "N" / "A" with the cut flag: trimmed, filled, cut
#pragma once

#include <string_view>

#include "remessa/cnab240/notation.h"
#include "remessa/layout/record.h"

namespace cobranca::remessa::bic {

using cnab240::ex;
using cnab240::nine;
using cnab240::plain;

inline int column_id(std::string_view name) { return layout::col(name).column_id(); }

// X(n), cut, upper, plain: the names and addresses.
inline layout::Expr name_field(std::string_view column) {
  return plain(ex(layout::cut(layout::up(layout::col(column)))));
}

}  // namespace cobranca::remessa::bic
