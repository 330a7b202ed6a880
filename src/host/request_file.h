// Request files of the substitute host: the datasets of a remittance screen from JSON
// (and qryRemessaCNAB400 from CSV).
//
// JSON: {"layout_index": 1, "datasets": {"NAME": [ {"COLUMN": value, ...}, ... ], ...}}
// A dataset may also be {"params": {...}, "rows": [...]}. Values are strings, numbers (kept as
// written) or null. Text is UTF-8.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/csv_reader.h"
#include "host/memory_dataset.h"
#include "host/row_stream.h"
#include "library/request.h"

namespace cobranca::host {

// The host's column list of a dataset it validates (qryRemessaCNAB400, Q_BradescoRegistro7);
// empty for datasets whose columns are taken as given.
std::vector<std::string> declared_columns(std::string_view dataset);

struct RemittanceScreen : RemittanceRequest {
  std::map<std::string, std::unique_ptr<TextTable>, std::less<>> datasets;
  // A dataset read as the generator walks it (--rows); it takes the place of the one of its
  // name in datasets.
  std::unique_ptr<Dataset> streamed;
  int layout = 1;
  std::string output_file;
  Ui* user_interface = nullptr;

  Dataset& dataset(std::string_view name) override;
  int layout_index() const override { return layout; }
  std::string output_file_name() const override { return output_file; }
  Ui& ui() override { return *user_interface; }

  // The dataset of that name, created empty (with its declared columns) when absent.
  TextTable& ensure(std::string_view name);
};

// Reads a JSON request file into the screen; InputError with the file, line and column on
// malformed JSON, an unknown column or a misplaced value.
void load_request_json(const std::string& path, RemittanceScreen& screen);
void load_request_json_text(std::string_view text, const std::string& source, RemittanceScreen& screen);
// Reads the request as load_request_json does (the same checks and errors, all before the first
// record), but leaves the rows of the dataset in the file: the screen walks them as a RowStream
// (screen.streamed), read in blocks while the records are written, with flat memory. Answers
// false, streaming nothing, when the request has no row of that dataset.
bool load_request_json_streamed(const std::string& path, RemittanceScreen& screen,
                                std::string_view dataset = "qryRemessaCNAB400",
                                const RowStreamOptions& options = {});

// Reads qryRemessaCNAB400 from a CSV file: a header row of column names, then one row per line,
// RFC 4180 quoting, UTF-8. An empty cell reads as an empty text. The file is read 1 MB at a time.
void load_rows_csv(const std::string& path, TextTable& table,
                   const CsvReadOptions& options = CsvReadOptions{1 << 20, true, 0});

}  // namespace cobranca::host
