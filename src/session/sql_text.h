// Small pieces of reading ERP SQL text shared by the database back ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace cobranca {

// End (one past the closing quote) of the quoted literal or identifier that starts at sql[i];
// doubled quotes ('' and "") are part of it. An unclosed quote runs to the end of the text.
inline std::size_t quoted_end(std::string_view sql, std::size_t i) {
  const char quote = sql[i];
  std::size_t j = i + 1;
  while (j < sql.size()) {
    if (sql[j] == quote) {
      if (j + 1 < sql.size() && sql[j + 1] == quote) {
        j += 2;
        continue;
      }
      break;
    }
    ++j;
  }
  return j + 1 < sql.size() ? j + 1 : sql.size();
}

}  // namespace cobranca
