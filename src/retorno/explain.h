// What the command line's file tools know of the return layouts: each layout's record tables
// (the Slices its importer reads, by record type) and its motive table, registered by the
// layout's unit with one call; and the tolerant reading of return files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "retorno/frame.h"

namespace cobranca::retorno {

// A record of a return layout: lines whose first characters are `type`, and that hold each text
// of `at` at its 1-based position, are read with `fields`. Of the records a line fits, the one
// with the most characters to match wins. `width`, when set, is the record's width (a CNAB 240
// record), so that a layout of both widths reads each line by its own.
struct ReturnRecord {
  std::string name;
  std::string type;
  std::vector<Slice> fields;
  std::vector<std::pair<int, std::string>> at = {};
  std::size_t width = 0;
};

struct ReturnDescription {
  std::vector<ReturnRecord> records;
  // Motive text of (occurrence, code); null when the layout has no motive table.
  std::function<std::string_view(std::int64_t occurrence, std::string_view code)> motives = nullptr;
  std::size_t motive_width = 2;  // characters of one motive code
  // The importer's MOTIVO_REJEICAO of a whole motive field, for layouts whose field is no list of
  // codes (error flags by position); null when `motives` tells it.
  std::function<std::string(std::int64_t occurrence, std::string_view field)> motive_text = nullptr;
};

// The usual CNAB 400 return: a header "0" (the importer's header fields), detail records of each
// first character of `detail_types`, a trailer "9", and records of `other_types` that the importer
// passes over.
ReturnDescription cnab400_return(std::string_view layout, std::vector<Slice> header, std::string_view detail_types,
                                 std::vector<Slice> detail, std::vector<Slice> trailer = {},
                                 std::string_view other_types = {});
// The FEBRABAN CNAB 240 return: file and batch headers and trailers, segments T and U with the
// fields given, and any other segment as a detail the importer passes over.
std::vector<ReturnRecord> cnab240_records(std::string_view layout, std::vector<Slice> batch_header,
                                          std::vector<Slice> segment_t, std::vector<Slice> segment_u);

// Registers the description of a return layout (by its suffix); answers true, for a static.
bool describe_return(std::string suffix, ReturnDescription description);
const ReturnDescription* find_return_description(std::string_view suffix);
// Registers the descriptions this library knows (called once, by the first search): each
// return unit registers its own layouts, from the positions its importer reads.
void describe_returns();
void describe_bradesco_returns();
void describe_fidc_bradesco_returns();
void describe_retail_returns();
void describe_factoring_returns();
void describe_fidc_cnab400_returns();
void describe_pine_abc_returns();
void describe_fibra_sofisa_returns();
void describe_mid_bank_returns();
void describe_votorantim_ubs_returns();
void describe_rural_banestes_paulista_returns();
void describe_cooperative_returns();
void describe_cnab240_returns();
void describe_safra_daycoval_returns();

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
