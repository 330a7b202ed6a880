// A number written through a digit mask such as "0000" or "0000000000000": rounded to a whole
// number (an exact half away from zero), zero-filled to the mask's width and never shortened;
// a negative number keeps its sign in front.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "remessa/format.h"
#include "remessa/layout/record.h"

namespace cobranca::layout {

inline void append_masked_whole(std::string& out, Decimal number, int width) {
  std::int64_t units = number.round_half_up(0).units();
  if (units < 0) {
    out.push_back('-');
    units = -units;
  }
  append_pad_left_zeros(out, std::to_string(units), width);
}

// The number that `of` computes for the row, through a mask of the field's width.
inline Expr masked_whole(std::function<Decimal(Context&)> of) {
  return rule([of = std::move(of)](Context& ctx, int w, std::string& out) { append_masked_whole(out, of(ctx), w); });
}

}  // namespace cobranca::layout
