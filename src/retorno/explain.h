// What the command line's file tools know of the return layouts: each layout's record tables
// (the Slices its importer reads, by record type) and its motive table, registered by the
// layout's unit with one call; and the tolerant reading of return files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "retorno/frame.h"

namespace cobranca::retorno {

// A record of a return layout: lines whose first characters are `type` are read with `fields`.
struct ReturnRecord {
  std::string name;
  std::string type;
  std::vector<Slice> fields;
};

struct ReturnDescription {
  std::vector<ReturnRecord> records;
  // Motive text of (occurrence, code); null when the layout has no motive table.
  ReturnImport::MotiveTable motives = nullptr;
  std::size_t motive_width = 2;  // characters of one motive code
};

// Registers the description of a return layout (by its suffix); answers true, for a static.
bool describe_return(std::string suffix, ReturnDescription description);
const ReturnDescription* find_return_description(std::string_view suffix);
// Registers the descriptions this library knows (called once, by the first search).
void describe_returns();

// Tolerant reading: the file's bytes with the usual departures corrected, each correction told.
struct TolerantText {
  std::string bytes;  // CP1252 lines ended by CR LF
  std::vector<std::string> warnings;
};
// Converts a UTF-16 file (by its byte-order mark) or a UTF-8 file with a byte-order mark to
// CP1252, ends LF-only lines and the last line with CR LF, and pads lines shorter than
// `pad_to` (0: no padding) with blanks.
TolerantText tolerant_return_text(std::string_view bytes, std::size_t pad_to);

struct ReturnField {
  int from, to;
  std::string name;
  Conversion conversion;
  std::string raw;    // UTF-8
  std::string value;  // converted: trimmed text, number, amount, ISO date
};
struct ReturnLine {
  std::size_t number;
  std::string record;
  std::size_t width;
  std::vector<ReturnField> fields;
};
struct ReturnReading {
  std::vector<ReturnLine> lines;
  std::vector<std::string> warnings;
};
// Reads a return file (tolerantly) field by field with the layout's registered records; a line
// of no known record is one text field, and a layout without a description reads every line so.
ReturnReading read_return(std::string_view suffix, std::string_view bytes);

}  // namespace cobranca::retorno
