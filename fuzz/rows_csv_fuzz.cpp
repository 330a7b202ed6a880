// The CSV rows of qryRemessaCNAB400, read both ways: loaded whole (--rows-in-memory) and streamed
// in small blocks while a generator walks them (--rows). Both must agree cell by cell, and on
// whether the file is refused. The lines split without libcsv must read as libcsv alone reads
// them: the same cells or the same error text, at a read buffer of a few bytes too.
#include <optional>
#include <vector>

#include "fuzz_support.h"
#include "host/request_file.h"
#include "host/row_stream.h"

namespace {

using namespace cobranca;
using Rows = std::vector<std::vector<std::optional<std::string>>>;

Rows walk(Dataset& d, const std::vector<std::string>& columns) {
  std::vector<Field> fields;
  for (const auto& c : columns) fields.push_back(d.find_field(c));
  Rows rows;
  for (d.first(); !d.eof(); d.next()) {
    auto& row = rows.emplace_back();
    for (const auto f : fields)
      row.push_back(d.is_null(f) ? std::nullopt : std::optional<std::string>(std::string(d.text(f))));
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::write_scratch(
      "rows.csv", std::string_view(reinterpret_cast<const char*>(data), size));
  const auto declared = host::declared_columns("qryRemessaCNAB400");

  std::optional<Rows> loaded;
  std::vector<std::string> columns;
  std::string loaded_error;
  try {
    host::TextTable table("qryRemessaCNAB400", declared);
    host::load_rows_csv(path, table);
    columns = table.input_columns();
    loaded = walk(table, columns);
  } catch (const InputError& e) {
    loaded_error = e.what();
  }

  // libcsv alone, and the split lines at a buffer size taken from the input (lines straddle it).
  const std::size_t small_buffer = 1 + (size ? data[size / 2] % 37 : 0);
  for (const host::CsvReadOptions& options :
       {host::CsvReadOptions{1 << 20, false, 0}, host::CsvReadOptions{small_buffer, true, 0}}) {
    std::optional<Rows> other;
    std::string other_error;
    try {
      host::TextTable table("qryRemessaCNAB400", declared);
      host::load_rows_csv(path, table, options);
      other = walk(table, table.input_columns());
      if (table.input_columns() != columns) fuzz::fail("the split lines found other columns than libcsv alone");
    } catch (const InputError& e) {
      other_error = e.what();
    }
    if (other_error != loaded_error) fuzz::fail("the split lines and libcsv alone refuse the file differently");
    if (other != loaded) fuzz::fail("the split lines read other cells than libcsv alone");
  }

  std::optional<Rows> streamed;
  try {
    host::RowStreamOptions small;
    small.csv.buffer_bytes = small_buffer;
    small.first_block_rows = 2;
    small.block_rows = 3;
    small.block_bytes = 64;
    small.queued_blocks = 1;
    host::CsvRowStream stream(path, "qryRemessaCNAB400", declared, small);
    // The columns are those of the file's header, as the loaded table found them.
    streamed = walk(stream, columns);
    // A second walk re-reads the file after the first block.
    if (walk(stream, columns) != *streamed) fuzz::fail("a second walk of the stream reads other rows");
  } catch (const InputError&) {
  }

  if (loaded.has_value() != streamed.has_value()) fuzz::fail("one reader refused the file, the other did not");
  if (loaded && (loaded->size() != streamed->size() || *loaded != *streamed))
    fuzz::fail("the streamed rows differ from the loaded ones");
  return 0;
}
