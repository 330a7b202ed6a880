// Motive tables as data, and the ways the mid-size banks' returns turn a motive field into text.
//
// A table is a list of rows {occurrence, code, text} in the bank manual's order; a lookup takes
// the first row of the occurrence and code, so a code listed twice answers with its first text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"
#include "retorno/frame.h"

namespace cobranca::retorno {

struct MotiveRow {
  std::int64_t occurrence;
  std::string_view code;
  std::string_view text;
};
using MotiveRows = std::span<const MotiveRow>;

// Text of the first row of (occurrence, code); empty when there is none.
std::string_view FindMotive(MotiveRows rows, std::int64_t occurrence, std::string_view code);
// The same over several tables tried in order (a variant's differences before its base).
std::string_view FindMotive(std::initializer_list<MotiveRows> tables, std::int64_t occurrence,
                            std::string_view code);

// The groups of a motive field: the field trimmed, read `width` characters at a time from the
// left, each group trimmed; blank groups are left out.
template <typename F>
void ForEachMotiveGroup(std::string_view field, std::size_t width, F&& f);

// Separator before each non-blank group once the text is not empty, then the group's text,
// which may be empty: a group without text leaves its separator behind. Appends to `text`.
template <typename Lookup>
void AppendMotiveGroups(std::string& text, std::string_view field, std::size_t width, Lookup&& lookup) {
  ForEachMotiveGroup(field, width, [&](std::string_view group) {
    if (!text.empty()) text += ", ";
    text += lookup(group);
  });
}

// Only texts found are written, separated by ", ": a group without text leaves nothing.
template <typename Lookup>
std::string JoinFoundMotives(std::string_view field, std::size_t width, Lookup&& lookup) {
  std::string text;
  ForEachMotiveGroup(field, width, [&](std::string_view group) {
    const std::string_view found = lookup(group);
    if (found.empty()) return;
    if (!text.empty()) text += ", ";
    text += found;
  });
  return text;
}

// A field of one-character error flags: position i of the field (1-based, counted from the
// field's first character, blanks included) holding "1" marks error i. Calls f(i) in order.
template <typename F>
void ForEachErrorFlag(std::string_view field, F&& f) {
  for (std::size_t i = 0; i < field.size(); ++i)
    if (field[i] == '1') f(static_cast<int>(i + 1));
}

// The raw characters of positions from..to of a line, untrimmed; shorter past the line's end.
std::string_view RawSlice(std::string_view line, int from, int to);

// ---- Small steps the detail handlers share ----

// Clears a date column, then sets the date of a "DDMMYY" text (null for "000000", blank or an
// invalid date).
void SetDate(ReturnImport& r, Col c, std::string_view ddmmyy);

template <typename F>
void ForEachMotiveGroup(std::string_view field, std::size_t width, F&& f) {
  std::string_view rest = trim(field);
  while (!rest.empty()) {
    // A group counts characters; a letter of the file's code page may take two bytes here.
    const std::size_t bytes = utf8_offset(rest, width);
    const std::string_view group = trim(rest.substr(0, bytes));
    rest.remove_prefix(std::min(bytes, rest.size()));
    if (!group.empty()) f(group);
  }
}

}  // namespace cobranca::retorno
