// A motive table of a return layout: codes and their texts, sorted by code, looked up by the
// exact code.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

namespace cobranca::retorno {

struct CodeText {
  std::string_view code;
  std::string_view text;
};

constexpr bool code_less(const CodeText& a, const CodeText& b) { return a.code < b.code; }

template <std::size_t N>
constexpr bool sorted_codes(const CodeText (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (!(table[i - 1].code < table[i].code)) return false;
  return true;
}

// The text of a code; empty when the table has none.
template <std::size_t N>
std::string_view find_code(const CodeText (&table)[N], std::string_view code) {
  const auto it = std::lower_bound(std::begin(table), std::end(table), CodeText{code, {}}, code_less);
  return (it != std::end(table) && it->code == code) ? it->text : std::string_view();
}

}  // namespace cobranca::retorno
