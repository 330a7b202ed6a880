// The host's datasets as the library sees them: a cursor over rows with named columns.
//
// Column names match without regard to case. Loops resolve a column once with field() and read
// it per row through the handle, so a million-row walk does no name lookups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/datetime.h"
#include "common/decimal.h"
#include "library/value.h"

namespace cobranca {

struct Field {
  int index = -1;
  explicit operator bool() const { return index >= 0; }
};

// Number held by a value: decimals and integers as they are, texts parsed, null as 0; an exact
// number too long for a Decimal raises DataError.
Decimal number_of_value(const Value& v);

// The current row's cells as a dataset that keeps a row's texts one after the other holds them:
// cell s runs from the end of cell s - 1 (from base for s = 0) to ends[s]; an end with kNull set
// is a null cell (its text is empty). Bit s of plain (s < 64) is set when cell s is known to be
// plain: ASCII without quote characters. layout names the dataset's slot numbering: slots
// answered by cell_slot() hold for every row answered with the same layout.
struct RowCells {
  static constexpr std::uint32_t kNull = 0x80000000u;
  const char* base = nullptr;
  const std::uint32_t* ends = nullptr;
  std::uint64_t plain = 0;
  std::uint64_t layout = 0;

  [[gnu::always_inline]] std::string_view cell(int slot) const {
    if (slot < 0) return {};
    const std::uint32_t begin = slot == 0 ? 0u : (ends[slot - 1] & ~kNull);
    return {base + begin, (ends[slot] & ~kNull) - begin};
  }
};

class Dataset {
 public:
  virtual ~Dataset() = default;

  virtual std::string_view name() const = 0;

  // Navigation.
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;
  virtual bool is_empty() const = 0;
  virtual std::size_t row_count() const = 0;

  // Column lookup: find_field answers an invalid handle, field() raises
  // DataError "<dataset>: Field '<NAME>' not found".
  virtual Field find_field(std::string_view column) const = 0;
  Field field(std::string_view column) const;

  // Typed reads of the current row.
  virtual bool is_null(Field f) const = 0;
  virtual std::string_view text(Field f) const = 0;  // null reads as empty
  // Texts of several fields of the current row at once (record assembly reads every cell of a
  // row in one call): out[i] = text(fields[i]); the views stay valid while the row does.
  // Answers true when every text of the row is known to be plain: ASCII without quote
  // characters (false: not known).
  virtual bool texts(const Field* fields, std::size_t count, std::string_view* out) const;
  // The current row's cells in place (RowCells); false when the dataset does not hold its rows
  // so, or when there is no current row: then texts() and the reads above apply.
  virtual bool row_cells(RowCells&) const { return false; }
  // Slot of a field in the rows row_cells() answers; -1 for a field without cells (reads null).
  virtual int cell_slot(Field) const { return -1; }
  virtual Value value(Field f) const;
  // Number read: text converted with '.' as the decimal separator; empty or null is 0;
  // a text that is no number raises DataError.
  virtual Decimal number(Field f) const;
  // Integer read: as number, rounded half-even to a whole number.
  virtual std::int64_t integer(Field f) const;
  // Number read of a text cell, without copying it (for datasets that hold texts).
  Decimal text_number(Field f) const;
  // Date-time read: ISO text; null when empty.
  virtual std::optional<DateTime> datetime(Field f) const;

  // Convenience reads by name (resolve once in loops instead).
  std::string_view text(std::string_view column) const { return text(field(column)); }
  Decimal number(std::string_view column) const { return number(field(column)); }
  std::int64_t integer(std::string_view column) const { return integer(field(column)); }
  bool is_null(std::string_view column) const { return is_null(field(column)); }

  // Parameters (queries the library re-opens, such as Q_BradescoRegistro7).
  virtual std::optional<std::string> param(std::string_view name) const;
  virtual void set_param(std::string_view name, std::string value);
  virtual void open();
  virtual void close();

  // Editing (the return dataset). Read-only datasets raise DataError.
  virtual void append();
  virtual void edit();
  virtual void post();
  virtual void cancel();
  virtual void set_value(Field f, Value v);
  void set_text(Field f, std::string v) { set_value(f, Value(std::move(v))); }
  void set_integer(Field f, std::int64_t v) { set_value(f, Value(v)); }
  void set_number(Field f, Decimal v) { set_value(f, Value(v)); }
  void set_datetime(Field f, std::optional<DateTime> v) {
    set_value(f, v ? Value(*v) : Value());
  }
  void set_null(Field f) { set_value(f, Value()); }
  void clear(Field f) { set_null(f); }
};

}  // namespace cobranca
