// qryRemessaCNAB400 read from a file as the generator walks it, with flat memory: the rows of a
// CSV file (--rows), or the dataset's rows of a large JSON request.
//
// A reader thread splits the file into blocks of rows (each a small TextTable) and hands them
// over a bounded queue to the generator's thread, so that parsing and record assembly run side
// by side. The first block is read before the constructor returns (header errors and an empty
// file show at once) and is kept for the whole run: a generator that goes back to the first row
// after walking (trailers that read TOTAL_LINHAS) finds it without a re-read; walking on from
// there re-reads the file after the first block.
//
// A text read stays valid while the walk is on the same row only (the block's memory is reused
// once the walk has left it).
//
// The cells read exactly as TextTable loaded by load_rows_csv or load_request_json reads them:
// the same parser settings, header rules, column checks and error messages; only the moment an
// error of a later CSV row shows differs (when the generator reaches it, before that row's
// record). A JSON request is checked whole before it is streamed (load_request_json_streamed).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/page_arena.h"
#include "host/csv_reader.h"
#include "host/memory_dataset.h"

namespace cobranca::host {

struct RowStreamOptions {
  // Blocks small enough to stay in the caches between the two threads and few enough that the
  // pages they need are touched once: every block is reused from the first rows on.
  std::size_t first_block_rows = 256;
  std::size_t block_rows = 512;
  std::size_t block_bytes = 256 << 10;  // a block closes at this many cell bytes, too
  std::size_t queued_blocks = 3;        // blocks read ahead
  std::size_t json_read_bytes = 1 << 18;  // a JSON request is read this many bytes at a time
  bool json_chunked = true;               // false: nlohmann's reader alone (measuring)
  CsvReadOptions csv{};               // how a CSV file is read (its skip_rows is the stream's own)
  // Inputs of this many bytes or more (or of a size not known) get their blocks and read buffer
  // in huge pages where the system has them; smaller ones in ordinary pages.
  std::uint64_t huge_pages_from = 1 << 20;
};

// Where the rows are: a CSV file (header row first), or the rows of the dataset of that name in a
// JSON request already checked, whose columns (the union of the rows' keys) and row count the
// check found.
struct RowSource {
  enum class Format { csv, json };
  Format format = Format::csv;
  std::string path;
  std::vector<std::string> columns;  // json only
  std::size_t rows = 0;              // json only
  std::size_t occurrence = 1;        // json: the dataset's occurrence in the request that holds them
  // json: the file offset of the '[' of those rows when the check found it (the rows are then
  // read from there by the chunked reader).
  static constexpr std::uint64_t kNoOffset = static_cast<std::uint64_t>(-1);
  std::uint64_t rows_offset = kNoOffset;
};

class RowStream : public Dataset {
 public:
  // InputError (with the file's name) for an unreadable file, a bad header or a bad row within
  // the first block.
  RowStream(RowSource source, std::string name, std::vector<std::string> declared, RowStreamOptions options = {});
  ~RowStream() override;
  RowStream(const RowStream&) = delete;
  RowStream& operator=(const RowStream&) = delete;

  std::string_view name() const override { return name_; }

  void first() override;
  void next() override;
  bool eof() const override;
  bool is_empty() const override;
  // Known once a walk reached the end; otherwise the file is counted (without keeping rows).
  std::size_t row_count() const override;

  Field find_field(std::string_view column) const override { return first_->find_field(column); }
  using Dataset::is_null;
  using Dataset::text;
  bool is_null(Field f) const override { return current_->is_null(f); }
  std::string_view text(Field f) const override { return current_->text(f); }
  bool texts(const Field* fields, std::size_t count, std::string_view* out) const override {
    return current_->texts(fields, count, out);
  }
  bool row_cells(RowCells& row) const override { return current_->row_cells(row); }
  int cell_slot(Field f) const override { return current_->cell_slot(f); }
  Decimal number(Field f) const override { return current_->number(f); }
  std::int64_t integer(Field f) const override { return current_->integer(f); }

  // Parameters are kept; a parameter naming a column filters the rows on open(), as the
  // in-memory table does.
  std::optional<std::string> param(std::string_view name) const override;
  void set_param(std::string_view name, std::string value) override;
  void open() override;
  void close() override;

  // Rows the walk has passed so far (the furthest position reached), and a callback told of it
  // each time a block is taken.
  std::size_t rows_passed() const { return furthest_; }
  void on_progress(std::function<void(std::size_t rows_passed)> f) { progress_ = std::move(f); }
  // The row count when a walk has reached the end.
  std::optional<std::size_t> known_row_count() const {
    return total_known_ ? std::optional<std::size_t>(total_) : std::nullopt;
  }
  // A row of the file could not be read (the walk raised InputError).
  bool failed() const { return failed_; }

 private:
  struct Item {
    TextTable* block = nullptr;  // null: an error, or the end when last
    bool last = false;           // no rows after this item; total is the file's row count
    std::size_t total = 0;
    std::string error;
  };
  struct Shared;

  void start_reader(bool fill_first, std::size_t skip_rows);
  void stop_reader();
  Item pop();
  void take_next_block();
  void advance_raw();
  bool visible() const;
  void skip_hidden();
  std::size_t count_rows() const;

  RowSource source_;
  std::string name_;
  std::vector<std::string> declared_;
  RowStreamOptions options_;
  // The blocks' cells and row marks and the read buffer: touched once, then refilled.
  PageArena memory_;

  std::unique_ptr<Shared> shared_;
  std::thread reader_;
  std::vector<std::unique_ptr<TextTable>> blocks_;  // blocks_[0] is the first block
  TextTable* first_ = nullptr;
  TextTable* current_ = nullptr;
  std::size_t base_ = 0;  // rows before the current block
  std::size_t pos_ = 0;   // row within the current block
  bool first_last_ = false;    // the first block holds every row
  bool current_last_ = false;  // no block follows the current one
  bool beyond_first_ = false;  // the reader has handed over blocks after the first one
  bool restart_ = false;       // the reader must start again after the first block
  bool at_end_ = false;
  bool failed_ = false;
  mutable bool total_known_ = false;
  mutable std::size_t total_ = 0;
  std::size_t furthest_ = 0;
  std::function<void(std::size_t)> progress_;
  std::map<std::string, std::string, std::less<>> params_;
  std::vector<std::pair<Field, std::string>> filters_;
};

class CsvRowStream : public RowStream {
 public:
  CsvRowStream(std::string path, std::string name, std::vector<std::string> declared, RowStreamOptions options = {})
      : RowStream(RowSource{RowSource::Format::csv, std::move(path), {}, 0, 1}, std::move(name), std::move(declared),
                  options) {}
};

}  // namespace cobranca::host
