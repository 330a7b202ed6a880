// Interleaved 2 of 5, the symbology of the boleto barcode: a digit string as the widths of its
// bars and spaces. No toolkit; the drawing is the caller's.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cobranca::forms::itf {

// Element widths in narrow modules: wide elements are three times the narrow ones.
inline constexpr std::uint8_t kNarrow = 1;
inline constexpr std::uint8_t kWide = 3;

// The whole symbol, start pattern to stop pattern, as element widths in narrow modules: a bar
// first, then space, bar, space, ... (the stop pattern ends on a bar). The digits are coded in
// pairs, the first of a pair in the bars and the second in the spaces between them.
// std::invalid_argument for an odd count of digits or a character that is not a digit.
std::vector<std::uint8_t> elements(std::string_view digits);

// The symbol's width in narrow modules: 9 per pair of wide-narrow digits, 2 wide and 3 narrow
// elements per digit, plus the start (4) and stop (5) patterns.
constexpr int modules(std::size_t digit_count) {
  return static_cast<int>(digit_count) * (2 * kWide + 3 * kNarrow) + 4 * kNarrow + (kWide + 2 * kNarrow);
}

}  // namespace cobranca::forms::itf
