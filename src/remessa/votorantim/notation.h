// Field notation of the Votorantim, UBS Pactual, Rural, Banestes and Paulista layouts. These
// manuals fill without cutting: a value longer than its field lengthens the record. Cuts are
// written out where the layout makes them.
//
//   R(e, w)    PadRight: blanks after up to w, never shortened
//   Z(e, w)    PadLeftZeros: zeros in front up to w, never shortened
//   C(e, n)    the first n characters
//   mid(e, i, n)  n characters from the i-th (1-based), fewer at the end of the text
//   up(e)      upper-casing of a to z; strip(e) StripAccents
//   NF(x, w)   the name field: strip(R(up(C(x, w)), w))
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"
#include "remessa/layout/record.h"

namespace cobranca::remessa::votorantim {

inline layout::Expr R(layout::Expr e, int w) { return layout::pad_right(std::move(e), w); }
inline layout::Expr Z(layout::Expr e, int w) { return layout::pad_left_zeros(std::move(e), w); }
inline layout::Expr C(layout::Expr e, int n) { return layout::copy(std::move(e), n); }
inline layout::Expr NF(layout::Expr e, int w) {
  return layout::strip(layout::pad_right(layout::copy(layout::up(std::move(e)), w), w));
}
inline layout::Expr NF(std::string_view column, int w) { return NF(layout::col(column), w); }

inline layout::Expr mid(layout::Expr e, int from, int count) {
  return layout::rule([e = std::move(e), from, count](layout::Context& ctx, int w, std::string& out) {
    std::string v;
    e.eval(ctx, w, v);
    const std::size_t b = utf8_offset(v, static_cast<std::size_t>(from - 1));
    const std::size_t end = utf8_offset(v, static_cast<std::size_t>(from - 1 + count));
    out.append(v, b, end - b);
  });
}

inline int column_id(std::string_view name) { return layout::col(name).column_id(); }

// The column read as an integer is 1 (the host's check-box flags).
inline bool flag(layout::Context& ctx, int column) { return ctx.integer(column) == 1; }

}  // namespace cobranca::remessa::votorantim
