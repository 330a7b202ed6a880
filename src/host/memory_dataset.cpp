/*
 * Implements two in-memory tables that are read through a cursor and field handles. TextTable
 * appends every cell's bytes to one arena and keeps, per row, a start offset, one end offset per
 * input column and a bit mask of plain cells. Reads go from a column's index to its slot among the
 * input columns, then to the two ends around the cell. Input columns are set first, then rows are
 * added, and open() applies the parameters as a filter. Whatever moves the cursor or touches the
 * rows must call moved(), since reads keep raw pointers to the current row. RowTable keeps typed
 * values and routes changes through an edit buffer until post().
 */
#include "host/memory_dataset.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/errors.h"
#include "common/text.h"

namespace cobranca::host {

// Indexes are handed out densely from 0 and never change, so they can serve as vector positions
// elsewhere. The first spelling is the one kept: adding "Valor" and then "VALOR" answers the same
// index, and names_ holds "Valor".
int ColumnIndex::add(std::string_view name) {
  const std::string key = ascii_upper(name);
  const auto it = index_.find(key);
  if (it != index_.end()) return it->second;
  const int i = static_cast<int>(names_.size());
  names_.emplace_back(name);
  index_.emplace(key, i);
  return i;
}

// Folds the name to upper case just as add() does, because the map holds upper-case keys; -1 means
// there is no such column.
int ColumnIndex::find(std::string_view name) const {
  std::string key(name);
  for (char& c : key) c = ascii_upper(c);
  const auto it = index_.find(key);
  return it == index_.end() ? -1 : it->second;
}

// ---- TextTable ----

namespace {
// Counts up from 1 across all tables of the process, so two slot numberings made separately never
// share a number. The counter is atomic because tables may be made on different threads.
std::uint64_t new_layout() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}
// Slots from 64 on get no bit at all, so setting or clearing their flag does nothing and plain_
// says nothing about them.
constexpr std::uint64_t slot_bit(std::size_t slot) { return slot < 64 ? std::uint64_t{1} << slot : 0; }
// Rows up to this long have their plain cells found from one bit mask of the row.
constexpr std::size_t kMarkedRow = 4096;
}  // namespace

// The row vectors take the arena's allocator, so all cell storage comes from one memory resource.
// Each declared column starts at slot -1, which reads as null until an input column claims it.
TextTable::TextTable(std::string name, std::vector<std::string> declared, bool more_allowed,
                     std::pmr::memory_resource* memory)
    : name_(std::move(name)),
      arena_(memory ? memory : std::pmr::get_default_resource()),
      row_start_(arena_.get_allocator()),
      ends_(arena_.get_allocator()),
      plain_(arena_.get_allocator()) {
  open_columns_ = declared.empty() || more_allowed;
  auto columns = std::make_shared<ColumnIndex>();
  for (const auto& c : declared) columns->add(c);
  columns_ = std::move(columns);
  slot_of_column_.assign(columns_->size(), -1);
  layout_ = new_layout();
}

// Only the name, the column list and the open-columns rule are taken over. Rows, input columns,
// parameters and filter start empty, and the layout number is new because the slots will be
// assigned afresh.
TextTable::TextTable(const TextTable& like, std::pmr::memory_resource* memory)
    : name_(like.name_),
      columns_(like.columns_),
      open_columns_(like.open_columns_),
      arena_(memory ? memory : std::pmr::get_default_resource()),
      row_start_(arena_.get_allocator()),
      ends_(arena_.get_allocator()),
      plain_(arena_.get_allocator()) {
  slot_of_column_.assign(columns_->size(), -1);
  layout_ = new_layout();
}

// Copy on write: a table must call this before adding a column, or the new name would also appear
// in the tables sharing the index, whose slot_of_column_ would then be too short.
ColumnIndex& TextTable::own_columns() {
  if (columns_.use_count() > 1) columns_ = std::make_shared<ColumnIndex>(*columns_);
  // The index is only ever shared as const; this table is its one holder now.
  return const_cast<ColumnIndex&>(*columns_);
}

// Builds the map from column index to slot. With columns A, B, C declared and an input of C, A,
// slot_of_column_ becomes {1, -1, 0}. Rows must not exist yet, because their ends are laid out
// with slots_ entries each.
void TextTable::set_input_columns(const std::vector<std::string>& columns) {
  if (!row_start_.empty()) throw InputError(name_ + ": columns set after rows");
  // The slots remembered by texts() belong to the old numbering; emptying the list forces them to
  // be looked up again.
  texts_fields_.clear();
  layout_ = new_layout();
  input_names_.clear();
  moved();
  slot_of_column_.assign(columns_->size(), -1);
  slots_ = 0;
  for (const auto& c : columns) {
    int col = columns_->find(c);
    if (col < 0) {
      if (!open_columns_) throw InputError("unknown column " + c + " in " + name_);
      col = own_columns().add(c);
      // Keeps slot_of_column_ as long as the column index, so that the new column's position
      // exists when it is read just below.
      slot_of_column_.push_back(-1);
    }
    if (slot_of_column_[static_cast<std::size_t>(col)] >= 0)
      throw InputError("column " + c + " given twice in " + name_);
    slot_of_column_[static_cast<std::size_t>(col)] = static_cast<int>(slots_++);
    input_names_.push_back(c);
  }
}

std::size_t TextTable::add_input_column(std::string_view c) {
  texts_fields_.clear();
  layout_ = new_layout();
  moved();
  int col = columns_->find(c);
  if (col < 0) {
    if (!open_columns_) throw InputError("unknown column " + std::string(c) + " in " + name_);
    col = own_columns().add(c);
    slot_of_column_.push_back(-1);
  }
  if (slot_of_column_[static_cast<std::size_t>(col)] >= 0)
    throw InputError("column " + std::string(c) + " given twice in " + name_);
  // Ends are stored with a fixed stride of slots_ per row, so one more column means rebuilding the
  // whole vector with a stride one larger.
  if (!row_start_.empty()) {
    // Each row held gains a null cell at its end (it ends where the row's last cell ends).
    std::pmr::vector<std::uint32_t> ends(ends_.get_allocator());
    ends.reserve(row_start_.size() * (slots_ + 1));
    for (std::size_t r = 0; r < row_start_.size(); ++r) {
      const std::uint32_t* row = ends_.data() + r * slots_;
      ends.insert(ends.end(), row, row + slots_);
      // The null flag of the last cell is stripped to get the row's length, then set again for the
      // new cell. A row ending at 3 gains 3|kNull; a row without cells gains 0|kNull.
      ends.push_back((slots_ ? row[slots_ - 1] & ~kNull : 0u) | kNull);
    }
    // The new vector was made with the same allocator, which a swap of pmr vectors requires.
    ends_.swap(ends);
  }
  slot_of_column_[static_cast<std::size_t>(col)] = static_cast<int>(slots_);
  input_names_.emplace_back(c);
  return slots_++;
}

// Missing values at the end become null cells, and values beyond the input columns are not read.
void TextTable::add_row(const std::vector<std::optional<std::string_view>>& values) {
  begin_row();
  for (std::size_t i = 0; i < slots_; ++i) cell(i < values.size() ? values[i] : std::nullopt);
  end_row();
}

// Opens a row at the arena's present end. Its cells must follow at once, since their ends are
// counted from this offset, and end_row() must close it so that the row has exactly slots_ ends.
void TextTable::begin_row() {
  moved();
  row_start_.push_back(arena_.size());
  plain_.push_back(0);
  building_cell_ = 0;
}

// Appends the bytes and records where the cell ends relative to the row's start. A null cell adds
// no bytes and repeats the previous end with the flag set: "AB", null, "C" gives 2, 2|kNull, 3.
void TextTable::cell(std::optional<std::string_view> value) {
  if (building_cell_ >= slots_) throw InputError(name_ + ": row has more cells than columns");
  moved();
  const std::uint64_t start = row_start_.back();
  if (value) arena_.append(*value);
  const std::uint64_t rel = arena_.size() - start;
  // The top bit of an end is the null flag, which leaves 31 bits for the offset; a larger one
  // would read as null.
  if (rel >= kNull) throw InputError(name_ + ": row too large");
  ends_.push_back(static_cast<std::uint32_t>(rel) | (value ? 0u : kNull));
  // Null cells count as plain, so a row with missing cells can still be reported as wholly plain.
  if (!value || is_plain_ascii(*value)) plain_.back() |= slot_bit(building_cell_);
  ++building_cell_;
}

void TextTable::end_row() {
  while (building_cell_ < slots_) cell(std::nullopt);
}

// Copies the pieces without their separators. With four input columns, "12;AB;X" and cuts 2 and 5
// store "12ABX" with ends 2, 4, 5 and 5|kNull. The cuts must be in ascending order and lie inside
// the text.
void TextTable::add_split_row(std::string_view text, std::span<const std::uint32_t> cuts) {
  // n cuts make n + 1 cells, so with three input columns two cuts are the most that fit.
  if (cuts.size() >= slots_) throw InputError(name_ + ": row has more cells than columns");
  if (text.size() >= kNull) {
    // Too large for one row: the cell-by-cell path finds the place and says so.
    begin_row();
    std::size_t from = 0;
    for (const std::uint32_t cut : cuts) {
      cell(text.substr(from, cut - from));
      from = cut + 1;
    }
    cell(text.substr(from));
    end_row();
    return;
  }
  const std::size_t start = arena_.size();
  row_start_.push_back(start);
  moved();
  // Room for the whole text (the cells take it without the separators) and for the last copy's
  // whole 16 bytes.
  arena_.resize(start + text.size() + 16);
  char* out = arena_.data() + start;
  const std::size_t first_end = ends_.size();
  ends_.resize(first_end + slots_);
  std::uint32_t* ends = ends_.data() + first_end;
  // Every cell plain (null ones too) but those holding a byte from 0x80 up or a quote character.
  std::uint64_t plain = slots_ >= 64 ? ~std::uint64_t{0} : slot_bit(slots_) - 1;
  // Cells from i on are null (the row had fewer); the row's bytes end after written.
  const auto close_row = [&](std::size_t i, std::size_t written) {
    for (; i < slots_; ++i) ends[i] = static_cast<std::uint32_t>(written) | kNull;
    plain_.push_back(plain);
    // Drops the spare bytes, so the next row starts right after this one's last cell.
    arena_.resize(start + written);
    // Leaves the row closed: a following end_row() adds nothing and a following cell() throws.
    building_cell_ = slots_;
  };
#if defined(__SSE2__)
  if (text.size() <= kMarkedRow) {
    // The row's bytes that make a cell not plain, a bit each, found 16 at a time; then each such
    // byte's cell (the cuts before it) loses its flag: the cells and the bytes are walked once.
    std::uint64_t bad[kMarkedRow / 64];
    const std::size_t words = (text.size() + 63) / 64;
    for (std::size_t w = 0; w < words; ++w) bad[w] = 0;
    std::size_t k = 0;
    // The sign bit of each byte is set either by the byte itself, when it is 0x80 or above, or by
    // a quote comparison that answers 0xFF; movemask gathers the 16 bits into one number.
    const auto chunk_bits = [](__m128i c) {
      const __m128i q = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('"')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\'')));
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(c, q))));
    };
    for (; k + 16 <= text.size(); k += 16)
      bad[k >> 6] |= chunk_bits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k))) << (k & 63);
    if (k < text.size()) {
      // The last bytes: the top bits of the 16 bytes that end the text (a copy to a buffer of
      // 16 would stall the load behind the copy's smaller stores).
      const std::size_t rem = text.size() - k;
      std::uint64_t bits = 0;
      if (text.size() >= 16) {
        // The load overlaps bytes already examined, and the shift drops them. For 20 bytes, k is
        // 16 and rem is 4: bytes 4 to 19 are loaded, and shifting right by 12 leaves bytes 16 to
        // 19 in bits 0 to 3.
        bits = chunk_bits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16))) >> (16 - rem);
      } else {
        for (std::size_t j = 0; j < rem; ++j) {
          const auto c = static_cast<unsigned char>(text[k + j]);
          if (c >= 0x80 || c == '"' || c == '\'') bits |= std::uint64_t{1} << j;
        }
      }
      bad[k >> 6] |= bits << (k & 63);
    }
    std::size_t cell = 0;
    for (std::size_t w = 0; w < words; ++w) {
      // Clearing the lowest set bit each time visits the marked bytes in ascending order, which is
      // what lets cell move forward only.
      for (std::uint64_t bits = bad[w]; bits; bits &= bits - 1) {
        const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        while (cell < cuts.size() && cuts[cell] < at) ++cell;
        if (cell < cuts.size() && cuts[cell] == at) continue;  // a separator, in no cell
        plain &= ~slot_bit(cell);
      }
    }
    // The cells copied 16 bytes at a time while the text goes on that far.
    std::size_t from = 0, written = 0, i = 0;
    for (; i <= cuts.size(); ++i) {
      const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
      const std::size_t len = to - from;
      // The length is rounded up to whole blocks and must still lie inside the text, so no load
      // reads past its end. What a block writes beyond its cell is overwritten by the next cell or
      // cut off by close_row.
      if (from + ((len + 15) & ~std::size_t{15}) <= text.size()) {
        for (std::size_t c = 0; c < len; c += 16)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + c),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from + c)));
      } else {
        std::memcpy(out + written, text.data() + from, len);
      }
      written += len;
      ends[i] = static_cast<std::uint32_t>(written);
      from = to + 1;
    }
    close_row(i, written);
    return;
  }
#endif
  // A long row: each cell copied and looked at on its own.
  std::size_t from = 0, written = 0, i = 0;
  for (; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
    const std::size_t len = to - from;
    std::memcpy(out + written, text.data() + from, len);
    if (!is_plain_ascii(text.substr(from, len))) plain &= ~slot_bit(i);
    written += len;
    ends[i] = static_cast<std::uint32_t>(written);
    from = to + 1;
  }
  close_row(i, written);
}

// Goes to the first visible row; after a filtering open() that need not be the first row stored.
void TextTable::first() {
  cursor_ = 0;
  moved();
}
void TextTable::next() {
  if (!eof()) ++cursor_;
  moved();
}
bool TextTable::eof() const { return cursor_ >= row_count(); }
bool TextTable::is_empty() const { return row_count() == 0; }

Field TextTable::find_field(std::string_view column) const { return Field{columns_->find(column)}; }

// The current row is found once per row: the reads keep its place until the cursor or the rows change.
bool TextTable::find_current() const {
  // The cursor counts visible rows, while the vectors are indexed by stored row; physical_row()
  // translates when a filter is on.
  if (cursor_ >= visible_rows()) return false;
  const std::size_t row = physical_row();
  current_.base = arena_.data() + row_start_[row];
  current_.ends = ends_.data() + row * slots_;
  current_.plain = plain_[row];
  return true;
}

// Hands out pointers into the table's own storage, so they hold only until rows are added or
// storage is reserved. The layout number lets a reader tell whether slots it looked up earlier
// still apply.
bool TextTable::row_cells(RowCells& out) const {
  if (!current_.ends && !find_current()) return false;
  out.base = current_.base;
  out.ends = current_.ends;
  out.plain = current_.plain;
  out.layout = layout_;
  return true;
}

// Answers -1 both for an unknown field and for a column the input did not bring.
int TextTable::cell_slot(Field f) const {
  const auto col = static_cast<std::size_t>(f.index);
  return col < slot_of_column_.size() ? slot_of_column_[col] : -1;
}

bool TextTable::is_null(Field f) const { return !cell_of(f); }

std::string_view TextTable::text(Field f) const { return cell_of(f).value_or(std::string_view()); }

namespace {
// A cell that is neither a number nor blank (kept apart: number() itself stays small).
[[gnu::noinline, gnu::cold]] Decimal blank_or_not_a_number(std::string_view cell) {
  if (trim(cell).empty()) return Decimal();
  throw DataError("'" + std::string(cell) + "' is not a valid floating point value");
}
}  // namespace

// As Dataset::text_number, reading the cell once.
Decimal TextTable::number(Field f) const {
  const auto cell = cell_of(f);
  if (!cell || cell->empty()) return Decimal();
  // Parsed first: most cells are plain digits; a blank one reads 0.
  if (const auto d = Decimal::parse(*cell)) return *d;
  return blank_or_not_a_number(*cell);
}

// Reads several columns of the current row in one pass. The result is true only if every cell of
// the row is plain, not just those asked for; past the last row the texts are empty and the answer
// is true.
bool TextTable::texts(const Field* fields, std::size_t count, std::string_view* out) const {
  if (cursor_ >= visible_rows()) {
    for (std::size_t i = 0; i < count; ++i) out[i] = {};
    return true;
  }
  static_assert(sizeof(Field) == sizeof(int));
  // The fields are compared as raw ints, which the size check above makes possible; slots are
  // looked up again only when the list differs from the last one.
  if (texts_fields_.size() != count || std::memcmp(texts_fields_.data(), fields, count * sizeof(int)) != 0) {
    texts_fields_.resize(count);
    texts_slots_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const auto col = static_cast<std::size_t>(fields[i].index);
      texts_fields_[i] = fields[i].index;
      texts_slots_[i] = col < slot_of_column_.size() ? slot_of_column_[col] : -1;
    }
  }
  const std::size_t row = physical_row();
  const std::uint32_t* ends = ends_.data() + row * slots_;
  const char* base = arena_.data() + row_start_[row];
  const int* slots = texts_slots_.data();
  for (std::size_t i = 0; i < count; ++i) {
    const int slot = slots[i];
    if (slot < 0) {
      out[i] = {};
      continue;
    }
    // Null needs no test here: a null cell repeats the end before it, so its text comes out with
    // length 0.
    const std::uint32_t end = ends[slot] & ~kNull;
    const std::uint32_t begin = slot == 0 ? 0u : (ends[slot - 1] & ~kNull);
    out[i] = {base + begin, end - begin};
  }
  // Every cell of the row plain, as found when the row was added.
  const std::uint64_t all = slots_ >= 64 ? ~std::uint64_t{0} : slot_bit(slots_) - 1;
  // With more than 64 slots the mask cannot vouch for the later cells, so the answer is false.
  return slots_ <= 64 && (plain_[row] & all) == all;
}

std::optional<std::string> TextTable::param(std::string_view name) const {
  const auto it = params_.find(ascii_upper(name));
  if (it == params_.end()) return std::nullopt;
  return it->second;
}

// Names are stored in upper case, so a later value replaces an earlier one whatever the spelling.
// A changed parameter affects the visible rows only at the next open().
void TextTable::set_param(std::string_view name, std::string value) {
  params_[ascii_upper(name)] = std::move(value);
}

void TextTable::open() {
  moved();
  // The old filter must be off before the scan, because the reads below use cursor_ as a stored
  // row number.
  filtered_ = false;
  visible_.clear();
  std::vector<std::pair<Field, std::string>> filters;
  // Parameters whose name matches no column do not filter.
  for (const auto& [n, v] : params_) {
    const Field f = find_field(n);
    if (f) filters.emplace_back(f, v);
  }
  if (!filters.empty()) {
    for (std::size_t r = 0; r < row_start_.size(); ++r) {
      cursor_ = r;
      moved();
      bool ok = true;
      // All filters must match. A null cell reads as empty text, so an empty parameter value
      // matches it.
      for (const auto& [f, v] : filters)
        if (text(f) != v) ok = false;
      if (ok) visible_.push_back(static_cast<std::uint32_t>(r));
    }
    // From here on visible_ alone decides what is seen: rows added later stay hidden until the
    // table is opened again. With no match the table reads as empty.
    filtered_ = true;
  }
  cursor_ = 0;
  moved();
}

// Lifts the filter and rewinds; rows and parameters stay.
void TextTable::close() {
  moved();
  filtered_ = false;
  visible_.clear();
  cursor_ = 0;
}

// Best called after the input columns are set, since the room for ends is rows times slots_, and
// one per row while there are none.
void TextTable::reserve(std::size_t text_bytes, std::size_t rows) {
  moved();
  arena_.reserve(text_bytes);
  row_start_.reserve(rows);
  plain_.reserve(rows);
  ends_.reserve(rows * std::max<std::size_t>(slots_, 1));
}

// The layout number stays the same, so slots that readers looked up before remain good for the
// next rows.
void TextTable::clear_rows() {
  moved();
  arena_.clear();
  row_start_.clear();
  plain_.clear();
  ends_.clear();
  building_cell_ = 0;
  filtered_ = false;
  visible_.clear();
  cursor_ = 0;
}

// Counts reserved capacity rather than bytes in use, so the figure does not fall after
// clear_rows().
std::size_t TextTable::memory_bytes() const {
  return arena_.capacity() + ends_.capacity() * sizeof(std::uint32_t) +
         (row_start_.capacity() + plain_.capacity()) * sizeof(std::uint64_t);
}

// ---- RowTable ----

RowTable::RowTable(std::string name, std::vector<std::string> columns) : name_(std::move(name)) {
  for (const auto& c : columns) columns_.add(c);
}

// A new column widens the held rows and the buffer with default values, so they keep one entry per
// column; a known name just answers its field.
Field RowTable::add_column(std::string_view name) {
  const std::size_t before = columns_.size();
  const int i = columns_.add(name);
  if (columns_.size() > before) {
    for (auto& r : rows_) r.resize(columns_.size());
    buffer_.resize(columns_.size());
  }
  return Field{i};
}

Field RowTable::find_field(std::string_view column) const { return Field{columns_.find(column)}; }

// During an insert or edit, reads see the buffer with its unposted values; in browse past the last
// row they see an empty row, which makes every field out of range.
const std::vector<Value>& RowTable::current() const {
  static const std::vector<Value> kEmpty;
  if (state_ != State::browse) return buffer_;
  if (cursor_ >= rows_.size()) return kEmpty;
  return rows_[cursor_];
}

Value RowTable::value(Field f) const {
  const auto& row = current();
  if (f.index < 0 || static_cast<std::size_t>(f.index) >= row.size()) return Value();
  return row[static_cast<std::size_t>(f.index)];
}

bool RowTable::is_null(Field f) const { return cobranca::is_null(value(f)); }

// String values are viewed in place, others through text_cache_. A cached view lasts until the
// same column is read again.
std::string_view RowTable::text(Field f) const {
  const auto& row = current();
  if (f.index < 0 || static_cast<std::size_t>(f.index) >= row.size()) return {};
  const Value& v = row[static_cast<std::size_t>(f.index)];
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  // Sized for the whole row at once, because growing it column by column could move strings that
  // earlier views point into.
  if (text_cache_.size() < row.size()) text_cache_.resize(row.size());
  auto& cached = text_cache_[static_cast<std::size_t>(f.index)];
  cached = value_text(v);
  return cached;
}

std::optional<std::string> RowTable::param(std::string_view name) const {
  const auto it = params_.find(ascii_upper(name));
  if (it == params_.end()) return std::nullopt;
  return it->second;
}

void RowTable::set_param(std::string_view name, std::string value) {
  params_[ascii_upper(name)] = std::move(value);
}

// Posts a pending insert or edit first, so starting a new row does not lose it.
void RowTable::append() {
  if (state_ != State::browse) post();
  buffer_.assign(columns_.size(), Value());
  state_ = State::insert;
}

// Works on a copy of the current row, which is what lets cancel() leave the stored one untouched;
// during an insert or edit it does nothing.
void RowTable::edit() {
  if (state_ != State::browse) return;
  if (cursor_ >= rows_.size()) throw DataError(name_ + ": Cannot perform this operation on an empty dataset");
  buffer_ = rows_[cursor_];
  state_ = State::edit;
}

// An inserted row goes to the end and becomes the current one; an edited row is replaced in place.
// In browse there is nothing to store.
void RowTable::post() {
  if (state_ == State::insert) {
    rows_.push_back(std::move(buffer_));
    cursor_ = rows_.size() - 1;
  } else if (state_ == State::edit) {
    rows_[cursor_] = std::move(buffer_);
  }
  buffer_.clear();
  state_ = State::browse;
}

void RowTable::cancel() {
  buffer_.clear();
  state_ = State::browse;
}

void RowTable::set_value(Field f, Value v) {
  if (state_ == State::browse)
    throw DataError(name_ + ": Dataset not in edit or insert mode");
  if (f.index < 0 || static_cast<std::size_t>(f.index) >= columns_.size())
    throw DataError(name_ + ": Field not found");
  if (buffer_.size() < columns_.size()) buffer_.resize(columns_.size());
  buffer_[static_cast<std::size_t>(f.index)] = std::move(v);
}

// Fits the row to the column count, padding short rows with default values and cutting long ones.
// Neither the cursor nor a pending edit changes.
void RowTable::add_row(std::vector<Value> row) {
  row.resize(columns_.size());
  rows_.push_back(std::move(row));
}

}  // namespace cobranca::host
