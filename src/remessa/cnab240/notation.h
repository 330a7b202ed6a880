// Field notation of the FEBRABAN CNAB 240 and correspondent-bank (Autbank) layouts, as the
// tables of those layouts write it. Each notation is a small composition of the layout
// expressions, so that a table reads like the bank's manual:
//
//   nine(e)       9(n): zeros in front up to the field's width; a longer value is not shortened
//   ex(e)         X(n): blanks after up to the field's width; a longer value is not shortened
//   cut(e)        cut: the value is first cut to the field's width (copy(e, n) for n columns)
//   up(e)         upper: letters a to z upper-cased before filling
//   plain(e)      plain: StripAccents after filling
//   A(e)          fmt-cut: FormatField with "A" and cut (trim, left-align, cut)
//   delivered(e)  as delivered: the column's text as the dataset gives it (see below)
//   second_char   2nd char: the second character of the column ("01" gives "1")
//
// Fill-only fields (nine, ex) that receive a value longer than their width overflow and push
// the rest of the record right: the width of such a value is the host's data, not the layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "remessa/layout/record.h"

namespace cobranca::remessa::cnab240 {

inline layout::Expr nine(layout::Expr e) { return layout::pad_left_zeros(std::move(e)); }
inline layout::Expr nine(layout::Expr e, int n) { return layout::pad_left_zeros(std::move(e), n); }
inline layout::Expr ex(layout::Expr e) { return layout::pad_right(std::move(e)); }
inline layout::Expr ex(layout::Expr e, int n) { return layout::pad_right(std::move(e), n); }
inline layout::Expr plain(layout::Expr e) { return layout::strip(std::move(e)); }

// As delivered: the dataset's text unchanged. The host produces these columns at their exact
// width (amount and counter texts); a shorter text (a null on an empty remittance) is filled
// with zeros in front so that the record keeps its width, and a longer one is kept whole.
inline layout::Expr delivered(layout::Expr e) { return layout::pad_left_zeros(std::move(e)); }

// 2nd char: the registration kinds arrive as "01" or "02"; a text without a second character
// gives "0".
inline layout::Expr second_char(std::string_view column) {
  const int id = layout::col(column).column_id();
  return layout::rule([id](layout::Context& ctx, int, std::string& out) {
    const std::string_view v = ctx.text(id);
    const std::size_t b = utf8_offset(v, 1);
    const std::size_t e = utf8_offset(v, 2);
    if (e > b) {
      out.append(v.substr(b, e - b));
    } else {
      out.push_back('0');
    }
  });
}

}  // namespace cobranca::remessa::cnab240
