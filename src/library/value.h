// A single value of a host dataset or a database row.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/datetime.h"
#include "common/decimal.h"

namespace cobranca {

// A number too long for a Decimal is held as an ExactNumber; every other number as an integer
// or a Decimal.
using Value = std::variant<std::monostate, std::string, std::int64_t, Decimal, DateTime, ExactNumber>;

inline bool is_null(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// A number as a value: a Decimal when it fits one, else the exact number.
inline Value value_of(const ExactNumber& n) {
  if (const auto d = n.decimal()) return *d;
  return n;
}

// Text form of a value: numbers in plain digits with '.', dates as dd/mm/yyyy
// (with the time when it is not midnight), null as the empty text.
std::string value_text(const Value& v);

}  // namespace cobranca
