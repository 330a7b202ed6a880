/*
 * Finds motive texts by occurrence and exact code, with an empty result when nothing matches, and
 * gives the fill functions raw columns and date storage.
 */
#include "retorno/motives.h"

namespace cobranca::retorno {

std::string_view FindMotive(MotiveRows rows, std::int64_t occurrence, std::string_view code) {
  for (const MotiveRow& row : rows)
    if (row.occurrence == occurrence && row.code == code) return row.text;
  return {};
}

std::string_view FindMotive(std::initializer_list<MotiveRows> tables, std::int64_t occurrence,
                            std::string_view code) {
  for (MotiveRows rows : tables)
    for (const MotiveRow& row : rows)
      if (row.occurrence == occurrence && row.code == code) return row.text;
  return {};
}

// Columns 17 to 22 give six characters from index 16; a short line gives what it has.
std::string_view RawSlice(std::string_view line, int from, int to) {
  if (from < 1 || to < from) return {};
  const std::size_t start = static_cast<std::size_t>(from - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(to - from + 1));
}

void SetDate(ReturnImport& r, Col c, std::string_view ddmmyy) {
  // Cleared first so that no earlier date can remain.
  r.clear(c);
  r.set_date(c, ReturnDate(ddmmyy));
}

}  // namespace cobranca::retorno
