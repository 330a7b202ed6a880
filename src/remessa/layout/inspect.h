// Reading remittance files back through the field tables that write them: each line is matched
// to the record of its layout that fits it best, every field is cut out and checked against what
// its content expression writes (fixed text, blanks, digits, dates, running numbers, characters),
// and the file as a whole against the order of its records and the trailer's counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "remessa/layout/record.h"

namespace cobranca::layout {

// How a field reads back: the kind of its content. Zero-filled fields are numbers (amounts,
// counts, rates: digits only), dates (date columns, six or eight wide) or codes (the host's
// text zero-filled, which may hold letters).
enum class ReadKind { computed, constant, blanks, number, code, date, text, sequence };
std::string_view read_kind_name(ReadKind kind);
ReadKind read_kind(const FieldDef& field);
// The field's name for people: the column or value it writes, the fixed text, or "blanks".
std::string field_name(const FieldDef& field);

struct Problem {
  std::size_t line = 0;  // 1-based; 0 for the file as a whole
  int from = 0, to = 0;  // positions in the line; 0 when the rule is about the whole line
  std::string field;     // field name, empty for a line or file rule
  std::string record;    // record the line was read as
  std::string rule;      // the rule broken, in words
};

struct ReadField {
  int from, to;
  std::string name;
  ReadKind kind;
  std::string raw;    // the positions' text, UTF-8
  std::string value;  // read value: trimmed text, digits without leading zeros, ISO date
};

struct ReadLine {
  std::size_t number = 0;
  std::string record;  // names of the records the line was read as ("" when none fits)
  std::size_t width = 0;
  std::vector<ReadField> fields;
};

struct FileReading {
  std::vector<ReadLine> lines;
  std::vector<Problem> problems;
};

// The records a remittance layout may write, in tiers tried in order: the records it was seen
// writing, the rest of their families, pairs of family records written on one line, and every
// other registered record (records shared between families).
struct RecordSet {
  std::vector<std::vector<std::vector<const Record*>>> tiers;
};
RecordSet record_set(const std::vector<const Record*>& written, const std::vector<const Record*>& family);

// Reads a remittance file's bytes (CP1252) against the layout's records.
FileReading read_remittance(std::string_view bytes, const RecordSet& set);

}  // namespace cobranca::layout
