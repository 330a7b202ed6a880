#include "forms/itf.h"

#include <stdexcept>
#include <string>

namespace cobranca::forms::itf {

namespace {

// The five elements of each digit, 1 for a wide one, from the first to the last.
constexpr std::uint8_t kPatterns[10][5] = {
    {0, 0, 1, 1, 0},  // 0
    {1, 0, 0, 0, 1},  // 1
    {0, 1, 0, 0, 1},  // 2
    {1, 1, 0, 0, 0},  // 3
    {0, 0, 1, 0, 1},  // 4
    {1, 0, 1, 0, 0},  // 5
    {0, 1, 1, 0, 0},  // 6
    {0, 0, 0, 1, 1},  // 7
    {1, 0, 0, 1, 0},  // 8
    {0, 1, 0, 1, 0},  // 9
};

constexpr std::uint8_t width(std::uint8_t wide) { return wide ? kWide : kNarrow; }

}  // namespace

std::vector<std::uint8_t> elements(std::string_view digits) {
  if (digits.size() % 2 != 0)
    throw std::invalid_argument("interleaved 2 of 5 codes an even count of digits, not " +
                                std::to_string(digits.size()));
  for (char c : digits)
    if (c < '0' || c > '9') throw std::invalid_argument("interleaved 2 of 5 codes digits only");
  std::vector<std::uint8_t> out;
  out.reserve(digits.size() * 5 + 7);
  for (int k = 0; k < 4; ++k) out.push_back(kNarrow);  // start: bar, space, bar, space
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const auto& bars = kPatterns[digits[i] - '0'];
    const auto& spaces = kPatterns[digits[i + 1] - '0'];
    for (int k = 0; k < 5; ++k) {
      out.push_back(width(bars[k]));
      out.push_back(width(spaces[k]));
    }
  }
  for (std::uint8_t w : {kWide, kNarrow, kNarrow}) out.push_back(w);  // stop: wide bar, space, bar
  return out;
}

}  // namespace cobranca::forms::itf
