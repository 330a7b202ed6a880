// A single value of a host dataset or a database row.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/datetime.h"
#include "common/decimal.h"

namespace cobranca {

using Value = std::variant<std::monostate, std::string, std::int64_t, Decimal, DateTime>;

inline bool is_null(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Text form of a value: integers and decimals in plain digits with '.', dates as dd/mm/yyyy
// (with the time when it is not midnight), null as the empty text.
std::string value_text(const Value& v);

}  // namespace cobranca
