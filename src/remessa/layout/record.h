// Records of the remittance layouts, declared as field tables.
//
// A record is its list of fields in position order; each field is {from, to, content}, with
// 1-based inclusive positions as in the banks' manuals, and a content expression that writes
// the field's text. The fields of a record must tile it: the first starts at 1, each starts
// where the previous ended, the last ends at the record's width. check_tiles() enforces this
// for every registered record.
//
// A variant layout is its base record plus its differences: base.with({...}) replaces whole
// base fields (one field by one, several by one, or one by several) and rejects a change that
// cuts a base field or overlaps another change.
//
// Two formatting families are kept apart, as in the manuals:
//   N(e), A(e)            FormatField: trims, fills ("0" in front / blanks after) and cuts
//                         to the field's width;
//   pad_left_zeros(e),    PadLeftZeros / PadRight: fill only, never shorten: a longer value
//   pad_right(e)          overflows the field and shifts the rest of the record.
// Text transforms: up(e) upper-cases a to z only, strip(e) is StripAccents, copy(e, n) the
// first n characters (not trimmed), cut(e) the first width characters.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"
#include "common/errors.h"
#include "library/dataset.h"

namespace cobranca::layout {

class LayoutError : public Error {
 public:
  using Error::Error;
};

struct Context;
class FieldText;

// What a field holds, as its content expression tells it (for reading files back): a fixed
// text, blanks, digits filled with zeros, text filled with blanks, the running record number,
// or something only the expression knows.
enum class FieldKind : unsigned char { computed, constant, blanks, number, text, sequence };

// A content expression: appends its text for the current row to out. `width` is the width of
// the field it fills (formats use it; most texts ignore it).
class Expr {
 public:
  using Fn = std::function<void(Context&, int width, std::string& out)>;
  // A rule that writes its field straight into the record being assembled (see FieldText).
  using Into = std::function<void(Context&, FieldText&)>;
  Expr() = default;
  Expr(Fn fn) : fn_(std::move(fn)) {}  // NOLINT: expressions compose implicitly
  static Expr into(Into fn);
  // The rule's writer, when the expression is one (else empty).
  const Into& writer() const { return into_; }
  // Plain column read (resolved once per run).
  static Expr column(std::string_view name);

  // Text that does not depend on the row (literals, blanks, zeros); set by those helpers.
  static Expr constant(std::function<std::string(int width)> text);
  bool is_constant() const { return static_cast<bool>(constant_); }
  std::string constant_text(int width) const { return constant_(width); }

  void eval(Context& ctx, int width, std::string& out) const;
  // The column this expression reads directly (possibly upper-cased), or -1.
  int column_id() const { return column_; }
  bool upper_cased() const { return upper_; }
  // The same column read, upper-cased (a to z only).
  Expr upper_cased_column() const;

  // What the field holds and where it comes from (a column or a per-file value name, empty
  // when none); the helpers below keep these through their compositions.
  FieldKind kind() const { return kind_; }
  const std::string& source() const { return source_; }
  // Whether the text passes through strip() (accents removed).
  bool stripped() const { return stripped_; }
  Expr described(FieldKind kind, std::string source, bool stripped) const;

  // A column read written as it is or filled to the field (N, A), maybe upper-cased and with
  // accents stripped: record assembly reads such cells in one call per row and writes plain
  // ASCII text itself; any other text goes through eval. column -1: not such a read.
  struct Direct {
    int column = -1;
    char align = 0;  // 'N', 'A', or 0: the text as it is
    bool upper = false;
    bool strip = false;
  };
  const Direct& direct() const { return direct_; }
  Expr with_direct(Direct d) const;

 private:
  void eval_direct(Context& ctx, int width, std::string& out) const;
  void eval_into(Context& ctx, int width, std::string& out) const;

  Fn fn_;
  Into into_;
  int column_ = -1;
  bool upper_ = false;
  std::function<std::string(int)> constant_;
  FieldKind kind_ = FieldKind::computed;
  std::string source_;
  bool stripped_ = false;
  Direct direct_;
};

// Generator state visible to the field contents: the current row, the running record
// number and whatever the layout computes once per file.
struct Context {
  explicit Context(const Dataset& rows);

  const Dataset& rows;
  // Running record number kept by generators that count their own records.
  std::int64_t record_number = 0;
  // The last record written by the generator (for records that repeat its fields).
  std::string previous_record;

  std::string_view text(int column_id) const { return rows.text(handle(column_id)); }
  bool is_null(int column_id) const { return rows.is_null(handle(column_id)); }
  Decimal number(int column_id) const { return rows.number(handle(column_id)); }
  std::int64_t integer(int column_id) const { return rows.integer(handle(column_id)); }
  // Values a layout computes once (company identification, address text, ...), by name; empty
  // until set.
  const std::string& value(std::string_view name) const;
  void set_value(std::string_view name, std::string v);
  // The number of a value's name, the same in every run (fields resolve it once).
  static int value_id(std::string_view name);
  const std::string& value(int id) const {
    const auto i = static_cast<std::size_t>(id);
    return i < values_.size() ? values_[i].second : empty_value();
  }

  // A value a rule computes once per record: fields of one record that ask for it again get it
  // without computing it again; a record assembled later (or a read outside assembly) computes
  // it anew. slot: from memo_slot(), one per such value.
  static int memo_slot();
  template <class F>
  std::int64_t once(int slot, F&& compute) {
    if (assembly_ == 0) return compute();
    const auto i = static_cast<std::size_t>(slot);
    if (i >= memos_.size()) memos_.resize(i + 1);
    if (memos_[i].assembly == assembly_) return memos_[i].value;
    const std::int64_t v = compute();  // not kept when it raises
    memos_[i] = {assembly_, v};
    return v;
  }
  // The record assembly in progress (0: none), set by Record::build.
  class Assembly {
   public:
    explicit Assembly(Context& ctx);
    ~Assembly() { ctx_.assembly_ = previous_; }
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;

   private:
    Context& ctx_;
    std::uint64_t previous_;
  };

  // Texts of these columns in the current row, in one read of the dataset; false (nothing
  // read) when one of them is missing, so that the caller's field-by-field reads raise the
  // dataset's error at the field that reads it.
  // plain: every text read is ASCII without quote characters (false: not known).
  bool read_cells(const std::vector<int>& column_ids, std::string_view* out, bool& plain) const;
  // The current row's cells in place (Dataset::row_cells) and the slot of each of these
  // columns in it; false when the dataset does not hand out its rows so or a column is missing
  // (then read_cells applies).
  struct CellSlot {
    int slot;            // in the row (Dataset::cell_slot)
    std::uint64_t bit;   // the slot's bit in RowCells::plain (0: none)
  };
  // plan: names the column list (the same number, the same columns) so that the slots found
  // for it are kept.
  bool row_cells(std::uint64_t plan, const std::vector<int>& column_ids, RowCells& row,
                 const CellSlot*& slots) const;

 private:
  // Handle of a column, resolved on first use and kept for the run; raises the dataset's
  // missing-field error for a column it does not have.
  Field handle(int column_id) const {
    const auto i = static_cast<std::size_t>(column_id);
    if (i < handles_.size() && handles_[i].index != -2) return handles_[i];
    return resolve(column_id);
  }
  Field resolve(int column_id) const;
  mutable std::vector<Field> handles_;  // index -2: not resolved yet
  mutable std::vector<Field> batch_;
  mutable const std::vector<int>* batch_of_ = nullptr;  // the column list batch_ was resolved for
  // Slots of the column lists of the records written, by plan and the dataset's slot numbering.
  struct PlanSlots {
    std::uint64_t plan = 0;
    std::uint64_t layout = 0;
    std::vector<CellSlot> slots;
  };
  mutable std::vector<PlanSlots> plan_slots_;
  static const std::string& empty_value();
  std::vector<std::pair<std::string, std::string>> values_;  // name and text, by value_id
  struct Memo {
    std::uint64_t assembly = 0;
    std::int64_t value = 0;
  };
  std::vector<Memo> memos_;
  std::uint64_t assembly_ = 0;
  std::uint64_t assemblies_ = 0;
};

// Where a rule made with Expr::into writes its field: straight into the record being assembled
// (or into a text when the expression is evaluated alone). The writes follow each other; the
// field is what they wrote, of any length (a longer text shifts the rest of the record).
class FieldText {
 public:
  int width() const { return width_; }
  void put(char c);  // (defined below)
  void append(std::string_view s);
  // n copies of c.
  void repeat(char c, std::size_t n);
  // append_field of the text to the field's width (align 'N' or 'A'), upper-cased (a to z) when
  // upper is set.
  void fill(std::string_view text, char align, bool upper = false) { fill(text, align, width_, upper); }
  void fill(std::string_view text, char align, int width, bool upper = false);
  // append_number_field to the field's width.
  void fill_number(Decimal value, char align);
  // What the expression writes for this field.
  void eval(Context& ctx, const Expr& e);

  // The record's text under assembly (record assembly's own).
  struct Impl;

 private:
  friend class Record;
  friend class Expr;
  FieldText(Impl& text, std::size_t after, int width) : text_(text), after_(after), width_(width) {}
  Impl& text_;
  std::size_t after_;
  int width_;
};

// The record's text while it is assembled: a cursor into the output, which always has room for
// the bytes of known size still to come (and the slack). Expressions evaluated as texts write
// into a text of their own (they only ever look at what they appended) which is then copied in.
struct FieldText::Impl {
  // Room the record text always keeps past what is written: word-sized copies, fills and
  // upper-casing may run over the end of a field by up to this much (the next field overwrites
  // it).
  static constexpr std::size_t kSlack = 16;

  // room: the bytes the record takes when every field fits its width (and the bytes before the
  // first field of varying size).
  Impl(std::string& out, std::size_t room) : out_(out) {
    // Grown by the few bytes missing only: growing the text writes zeros over what it gains.
    if (out_.size() < room + kSlack) out_.resize(room + kSlack);
    p_ = out_.data();
  }
  // Room for n more bytes and the given bytes of known size after them.
  [[gnu::always_inline]] void ensure(std::size_t n, std::size_t after) {
    const std::size_t pos = static_cast<std::size_t>(p_ - out_.data());
    if (out_.size() < pos + n + after + kSlack) [[unlikely]] {
      out_.resize(pos + n + after + kSlack);
      p_ = out_.data() + pos;
    }
  }
  // The place of the next n bytes (room made for them before).
  [[gnu::always_inline]] char* take(std::size_t n) {
    char* p = p_;
    p_ += n;
    return p;
  }
  void append(std::string_view s, std::size_t after);
  // Cut back to what was written (erase to the end only sets the length).
  void finish() { out_.erase(static_cast<std::size_t>(p_ - out_.data())); }

  std::string& out_;
  char* p_;
};

inline void FieldText::put(char c) {
  text_.ensure(1, after_);
  *text_.take(1) = c;
}

// Column reference by its database name.
Expr col(std::string_view name);
Expr lit(std::string_view text);
// Text of a value computed once per file (Context::set_value).
Expr value(std::string_view name);
Expr blanks();  // the field's width in blanks
Expr zeros();   // the field's width in zeros
Expr N(Expr e);
Expr A(Expr e);
Expr pad_right(Expr e);
Expr pad_left_zeros(Expr e);
Expr pad_right(Expr e, int width);
Expr pad_left_zeros(Expr e, int width);
Expr up(Expr e);
Expr strip(Expr e);
Expr copy(Expr e, int n);
Expr cut(Expr e);
Expr trimmed(Expr e);
Expr concat(std::initializer_list<Expr> parts);
// The running record number, as digits.
Expr record_number();
// Characters from..to (1-based) of the previous record written.
Expr previous_slice(int from, int to);
// Conditional content.
Expr when(std::function<bool(Context&)> condition, Expr then, Expr otherwise);
// Free rule: a function of the context that writes its text.
Expr rule(std::function<void(Context&, int width, std::string& out)> fn);
// Free rule writing straight into the record (FieldText).
Expr rule_into(Expr::Into fn);

struct FieldDef {
  int from;
  int to;
  Expr content;
  int width() const { return to - from + 1; }
};

class Record {
 public:
  Record(std::string name, int width, std::vector<FieldDef> fields);

  // This record with fields replaced (see the header comment); checked at once.
  Record with(std::string name, std::vector<FieldDef> changes) const;
  // This record followed by more fields, up to a new width.
  Record extended(std::string name, int width, std::vector<FieldDef> more) const;

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  const std::vector<FieldDef>& fields() const { return fields_; }

  // Assembles the record for the current row into out (cleared first).
  void build(Context& ctx, std::string& out) const;

  // Told of every record built on this thread while set (tools that learn which records a
  // layout writes); answers the observer it replaces.
  using Observer = std::function<void(const Record&)>;
  static Observer* set_observer(Observer* observer);

  // LayoutError unless the fields start at 1, follow each other without gap or overlap, and
  // end at the width.
  void check_tiles() const;

 private:
  void prepare();

  std::string name_;
  int width_;
  std::vector<FieldDef> fields_;
  // Assembly plan: runs of constant fields joined into one text, direct column reads, other
  // fields evaluated. Each step is one operation chosen here, so that writing a row tests
  // nothing but the text it writes.
  enum class Op : unsigned char {
    constant,      // constants_[at, at + size)
    eval,          // fields_[field] through its expression
    into,          // fields_[field] through its expression's writer, into the record
    copy,          // direct read written as it is
    copy_upper,
    fill_n,        // trimmed, zeros in front, cut to the width
    fill_n_upper,
    fill_a,        // trimmed, blanks after, cut to the width
    fill_a_upper,
  };
  struct Step {
    Op op;
    bool strip = false;   // direct read: accents stripped (quote characters are not plain)
    int cell = -1;        // direct read: index into direct_columns_ (and the row's cells)
    int field = -1;       // index into fields_ (direct reads and evaluated fields)
    std::uint32_t at = 0;    // constant: where its text starts in constants_
    std::uint32_t size = 0;  // constant: its bytes; direct fill: the width
    // Bytes the steps after this one write before the next step whose size varies: the room a
    // step of varying size leaves behind it.
    std::uint32_t fixed_after = 0;
    Expr::Direct direct;  // direct read: how the cell is written
  };
  std::vector<Step> plan_;
  std::string constants_;
  std::uint32_t fixed_first_ = 0;  // bytes of the steps before the first of varying size
  std::uint64_t plan_id_ = 0;      // names direct_columns_ (Context::row_cells)
  std::vector<int> direct_columns_;
};

// Every record of every layout, for the table check and the file tools. A family registers the
// functions that give its records; the records themselves are built when they are first used
// (by a remittance, or by registered_records()), never at program start.
struct RegisteredRecord {
  std::string layout;
  const Record* record;
};
using RecordAccessor = const Record& (*)();
using RecordList = std::vector<const Record*> (*)();
bool register_records(std::string layout, std::initializer_list<RecordAccessor> records);
// A family whose records come as a list (records kept inside other tables).
bool register_records(std::string layout, RecordList records);
// Builds every registered record on the first call.
const std::vector<RegisteredRecord>& registered_records();

}  // namespace cobranca::layout
