// In-memory datasets of the substitute host.
//
// TextTable holds text cells compactly (one arena, four bytes per cell) for large read-only
// inputs such as qryRemessaCNAB400; columns declared but absent from the input read as null.
// RowTable holds typed values and supports append/edit/post/cancel (cdsRetorno and the small
// host datasets).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/dataset.h"

namespace cobranca::host {

// Case-insensitive column index.
class ColumnIndex {
 public:
  int add(std::string_view name);  // answers the existing index when present
  int find(std::string_view name) const;
  const std::vector<std::string>& names() const { return names_; }
  std::size_t size() const { return names_.size(); }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, int> index_;
};

class TextTable final : public Dataset {
 public:
  // declared: the host's column list; empty means "whatever the input has". With more_allowed,
  // the declared columns always exist and the input may bring others besides.
  // memory: where the cells and row marks live (null: the default resource); a copy of the table
  // keeps its own in the default resource, a table moved from keeps the one it had.
  explicit TextTable(std::string name, std::vector<std::string> declared = {}, bool more_allowed = false,
                     std::pmr::memory_resource* memory = nullptr);

  // An empty table of the same name and column list as like, which has no input columns yet (a
  // block of a streamed input made like the first): the column list is shared until one of them
  // adds a column.
  TextTable(const TextTable& like, std::pmr::memory_resource* memory);

  std::string_view name() const override { return name_; }

  // Input columns, in input order; InputError for a column outside the declared list.
  // Must be called before the first row is added. Answers the slot of each input column.
  void set_input_columns(const std::vector<std::string>& columns);
  const std::vector<std::string>& input_columns() const { return input_names_; }
  // One more input column, also once rows are held (they read null in it); the errors of
  // set_input_columns. Answers the column's slot (its place among the input columns).
  std::size_t add_input_column(std::string_view column);
  // Appends a row; values[i] belongs to input column i (nullopt = null).
  void add_row(const std::vector<std::optional<std::string_view>>& values);
  // Row building one cell at a time (parsers): begin_row, cell (in input order), end_row.
  void begin_row();
  void cell(std::optional<std::string_view> value);
  void end_row();
  // A whole row at once (parsers that hold a line): its cells are the pieces of text between the
  // separators at the places in cuts (one byte each, not kept); the input columns after them read
  // null. The same row as begin_row, a cell per piece and end_row would give.
  void add_split_row(std::string_view text, std::span<const std::uint32_t> cuts);

  void first() override;
  void next() override;
  bool eof() const override;
  bool is_empty() const override;
  std::size_t row_count() const override { return visible_rows(); }

  Field find_field(std::string_view column) const override;
  using Dataset::is_null;
  using Dataset::text;
  bool is_null(Field f) const override;
  std::string_view text(Field f) const override;
  bool texts(const Field* fields, std::size_t count, std::string_view* out) const override;
  bool row_cells(RowCells& row) const override;
  int cell_slot(Field f) const override;
  Decimal number(Field f) const override;
  std::int64_t integer(Field f) const override { return number(f).round_half_even(0).units(); }

  std::optional<std::string> param(std::string_view name) const override;
  void set_param(std::string_view name, std::string value) override;
  // Opening applies the parameters: only rows whose column of a parameter's name equals its
  // value are visible.
  void open() override;
  void close() override;

  std::size_t memory_bytes() const;
  // Room for about this many text bytes and rows, so that loading does not reallocate.
  void reserve(std::size_t text_bytes, std::size_t rows);
  // Drops every row, keeping the columns and the memory (blocks of a streamed input).
  void clear_rows();
  std::size_t text_bytes() const { return arena_.size(); }

 private:
  static constexpr std::uint32_t kNull = 0x80000000u;
  std::size_t visible_rows() const { return filtered_ ? visible_.size() : row_start_.size(); }
  // The current row's cell of a column; nullopt when null, absent or past the end.
  std::optional<std::string_view> cell_of(Field f) const {
    // Every field read of every record comes here: one bounds check per step, no copies. A
    // negative index wraps to a large one and fails the first check.
    const auto col = static_cast<std::size_t>(f.index);
    if (col >= slot_of_column_.size()) return std::nullopt;
    const int slot = slot_of_column_[col];
    if (slot < 0 || (!current_.ends && !find_current())) return std::nullopt;
    const std::uint32_t* ends = current_.ends;
    if (ends[slot] & kNull) return std::nullopt;
    const std::uint32_t begin = slot == 0 ? 0u : (ends[slot - 1] & ~kNull);
    return std::string_view(current_.base + begin, ends[slot] - begin);
  }
  std::size_t physical_row() const { return filtered_ ? visible_[cursor_] : cursor_; }

  std::string name_;
  // Shared by the tables made alike (and copies) while none adds a column.
  std::shared_ptr<const ColumnIndex> columns_;
  ColumnIndex& own_columns();
  bool open_columns_ = false;  // input columns outside the declared list become columns
  std::vector<int> slot_of_column_;
  std::vector<std::string> input_names_;
  std::size_t slots_ = 0;
  std::pmr::string arena_;
  std::pmr::vector<std::uint64_t> row_start_;
  std::pmr::vector<std::uint32_t> ends_;
  // Per row: bit s set when cell s (s < 64) is plain, ASCII without quote characters; found as
  // the cells are added, where their bytes are touched anyway.
  std::pmr::vector<std::uint64_t> plain_;
  // Names the slot numbering (RowCells::layout); renewed whenever the input columns change.
  std::uint64_t layout_ = 0;
  // The current row's cells, found on the first read after the cursor or the rows changed
  // (null: to be found again).
  // A copy of the table finds its own.
  struct CurrentRow {
    const char* base = nullptr;
    const std::uint32_t* ends = nullptr;
    std::uint64_t plain = 0;
    CurrentRow() = default;
    CurrentRow(const CurrentRow&) {}
    CurrentRow& operator=(const CurrentRow&) {
      ends = nullptr;
      return *this;
    }
  };
  mutable CurrentRow current_;
  void moved() { current_.ends = nullptr; }
  bool find_current() const;
  std::size_t building_cell_ = 0;
  std::map<std::string, std::string, std::less<>> params_;
  bool filtered_ = false;
  std::vector<std::uint32_t> visible_;
  std::size_t cursor_ = 0;
  // Slots of the field list texts() read last (record assembly asks for the same list each row).
  mutable std::vector<int> texts_fields_;  // the list's column indexes
  mutable std::vector<int> texts_slots_;
};

class RowTable : public Dataset {
 public:
  // columns: the dataset's fields (add_column adds more).
  RowTable(std::string name, std::vector<std::string> columns);

  std::string_view name() const override { return name_; }
  void first() override { cursor_ = 0; }
  void next() override {
    if (cursor_ < rows_.size()) ++cursor_;
  }
  bool eof() const override { return state_ == State::browse && cursor_ >= rows_.size(); }
  bool is_empty() const override { return rows_.empty(); }
  std::size_t row_count() const override { return rows_.size(); }

  Field find_field(std::string_view column) const override;
  using Dataset::is_null;
  using Dataset::text;
  bool is_null(Field f) const override;
  std::string_view text(Field f) const override;
  Value value(Field f) const override;

  std::optional<std::string> param(std::string_view name) const override;
  void set_param(std::string_view name, std::string value) override;

  void append() override;
  void edit() override;
  void post() override;
  void cancel() override;
  void set_value(Field f, Value v) override;

  // Adds a row directly (loading).
  void add_row(std::vector<Value> row);
  Field add_column(std::string_view name);
  const std::vector<std::string>& columns() const { return columns_.names(); }
  const std::vector<std::vector<Value>>& rows() const { return rows_; }

 private:
  enum class State { browse, insert, edit };
  const std::vector<Value>& current() const;

  std::string name_;
  ColumnIndex columns_;
  std::vector<std::vector<Value>> rows_;
  std::vector<Value> buffer_;
  State state_ = State::browse;
  std::size_t cursor_ = 0;
  // Text of the current row's non-text values, one slot per column so that views of several
  // columns stay valid together.
  mutable std::vector<std::string> text_cache_;
  std::map<std::string, std::string, std::less<>> params_;
};

}  // namespace cobranca::host
