// The rows CSV files of the command line (remessa --rows, and the other commands that take rows
// as CSV): a header row of column names, then one row per line; RFC 4180 quoting. The separator
// is "," or ";" as the header row shows it (spreadsheets set to Brazilian Portuguese save ";"),
// or the one the caller gives. A UTF-8 byte order mark before the header is skipped. A line ends
// at CR, LF or CR LF; empty lines are skipped; the last line needs no line end; blanks and tabs
// are part of a cell, quoted or not; an empty cell is an empty text; a quoted cell may hold
// separators, doubled quotes and line ends. Both ways of reading the rows (loaded whole,
// streamed in blocks) go through here: one set of parser settings, header rules and error texts.
//
// libcsv is the parser of record. A line that holds no quote character is split on its
// separators here (the cells libcsv would give, written into the table in one go); any line with
// a quote, and everything while libcsv is inside a row (a quoted cell that spans lines, a line
// that runs past the read buffer), goes through libcsv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "host/memory_dataset.h"

namespace cobranca::host {

struct CsvReadOptions {
  std::size_t buffer_bytes = 1 << 18;  // the file is read this many bytes at a time
  bool split_plain_lines = true;       // false: every byte goes through libcsv
  std::size_t skip_rows = 0;           // data rows read and checked, but not kept
  bool wide_scan = true;               // false: 16 bytes at a time even where AVX2 is there (tests)
  std::pmr::memory_resource* memory = nullptr;  // where the read buffer lives (null: the default)
  char separator = 0;  // the cell separator; 0: told from the header row (csv_separator_of)
};

// Where the rows go. Each answer names the table that takes the next data row, or nullptr to stop
// reading (no error). A sink may throw: the reading stops with the exception's text as its error.
class CsvRowSink {
 public:
  virtual ~CsvRowSink() = default;
  // The header row's column names: blanks around each trimmed, a UTF-8 byte order mark before the
  // first removed.
  virtual TextTable* header(const std::vector<std::string>& names) = 0;
  // A data row was added to the table; rows: the data rows read so far (skipped ones included).
  // Not told for skipped rows.
  virtual TextTable* row_read(std::size_t rows) = 0;
  // Once, after the first block of the file was read: its bytes and the file's size.
  virtual void first_read(std::string_view /*bytes*/, std::uint64_t /*file_size*/) {}
};

struct CsvReadResult {
  // "" when the file was read to its end or the sink stopped; otherwise the error text, which
  // names the file: "cannot read rows file PATH", "PATH: no header row",
  // "PATH: line 1: the header row reads as one column, "A;B", when split at ","; ...",
  // "PATH: line N: more cells than header columns", "PATH: line N: <libcsv's message>",
  // "PATH: <a sink's message>". N counts the rows (header included) up to the failing one.
  std::string error;
  bool stopped = false;  // the sink stopped the reading
  std::size_t rows = 0;  // data rows read
};

CsvReadResult read_rows_csv(const std::string& path, CsvRowSink& sink, const CsvReadOptions& options = {});

// The separator of a file whose first line (or its beginning) is `header`: ";" when the line
// holds more semicolons than commas outside quoted names, else ",".
char csv_separator_of(std::string_view header);

// The separator a person names ("," ";" "|", "tab"); InputError for anything else (a quote, a
// line end, more than one character).
char parse_csv_separator(std::string_view text);

}  // namespace cobranca::host
