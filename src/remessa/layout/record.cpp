#include "remessa/layout/record.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/text.h"
#include "remessa/format.h"

namespace cobranca::layout {
namespace {

// Names given numbers, the same for the whole process, so that a run resolves each once.
class Names {
 public:
  int id(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    const int next = static_cast<int>(names_.size());
    names_.push_back(key);
    ids_.emplace(key, next);
    return next;
  }
  std::string name(int id) {
    std::lock_guard lock(mutex_);
    return names_[static_cast<std::size_t>(id)];
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return names_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, int> ids_;
};

// Column names used by the layouts (upper-cased: the datasets find them in any case).
Names& column_names() {
  static Names c;
  return c;
}
int intern(std::string_view name) { return column_names().id(ascii_upper(name)); }
std::string column_name(int id) { return column_names().name(id); }
std::size_t column_count() { return column_names().count(); }

std::size_t chars(std::string_view s) { return is_ascii(s) ? s.size() : utf8_length(s); }

// Evaluates e into the tail of out and hands the tail to f, which rewrites it.
template <class F>
void rewrite_tail(const Expr& e, Context& ctx, int width, std::string& out, F&& f) {
  thread_local std::string scratch;
  const std::size_t start = out.size();
  e.eval(ctx, width, out);
  scratch.assign(out, start, std::string::npos);
  out.resize(start);
  f(std::string_view(scratch), out);
}

}  // namespace

// ---- Expr ----

Expr Expr::column(std::string_view name) {
  Expr e;
  e.column_ = intern(name);
  e.source_ = ascii_upper(name);
  e.direct_.column = e.column_;
  return e;
}

Expr Expr::described(FieldKind kind, std::string source, bool stripped) const {
  Expr e = *this;
  e.kind_ = kind;
  e.source_ = std::move(source);
  e.stripped_ = stripped;
  return e;
}

Expr Expr::constant(std::function<std::string(int)> text) {
  Expr e([text](Context&, int w, std::string& out) { out.append(text(w)); });
  e.constant_ = std::move(text);
  e.kind_ = FieldKind::constant;
  return e;
}

Expr Expr::into(Into fn) {
  Expr e;
  e.into_ = std::move(fn);
  return e;
}

Expr Expr::upper_cased_column() const {
  Expr e = *this;
  e.upper_ = true;
  e.direct_.upper = true;
  return e;
}

Expr Expr::with_direct(Direct d) const {
  Expr e = *this;
  e.direct_ = d;
  return e;
}

namespace {
void upper_from(std::string& out, std::size_t start) { upper_in_place(out, start); }

// A column's text v, filled (N, A), upper-cased and stripped of accents as d says, appended to
// out: what the composed calls write, in one pass. Upper-casing maps a to z one to one, so it may
// follow the fill and cut; accents are stripped last.
void append_direct(const Expr::Direct& d, std::string_view v, int width, std::string& out) {
  const std::size_t start = out.size();
  if (d.align != 0) {
    append_field(out, v, d.align, width);
  } else {
    out.append(v);
  }
  if (d.upper) upper_from(out, start);
  if (d.strip && !is_plain_ascii(std::string_view(out).substr(start))) strip_accents_in_place(out, start);
}
}  // namespace

void Expr::eval(Context& ctx, int width, std::string& out) const {
  if (direct_.column >= 0) {
    eval_direct(ctx, width, out);
  } else if (into_) {
    eval_into(ctx, width, out);
  } else if (fn_) {
    fn_(ctx, width, out);
  }
}

// A column read, filled (N, A), upper-cased and stripped of accents as its description says.
void Expr::eval_direct(Context& ctx, int width, std::string& out) const {
  append_direct(direct_, ctx.text(direct_.column), width, out);
}

// ---- Context ----

Context::Context(const Dataset& r) : rows(r), handles_(column_count(), Field{-2}) {}

int Context::memo_slot() {
  static std::atomic<int> slots{0};
  return slots++;
}

Context::Assembly::Assembly(Context& ctx) : ctx_(ctx), previous_(ctx.assembly_) { ctx.assembly_ = ++ctx.assemblies_; }

Field Context::resolve(int id) const {
  const auto i = static_cast<std::size_t>(id);
  if (i >= handles_.size()) handles_.resize(column_count(), Field{-2});
  if (handles_[i].index == -2) handles_[i] = rows.field(column_name(id));
  return handles_[i];
}

bool Context::read_cells(const std::vector<int>& column_ids, std::string_view* out, bool& plain) const {
  if (batch_of_ == &column_ids) {
    plain = rows.texts(batch_.data(), batch_.size(), out);
    return true;
  }
  batch_of_ = nullptr;
  batch_.resize(column_ids.size());
  for (std::size_t i = 0; i < column_ids.size(); ++i) {
    const auto id = static_cast<std::size_t>(column_ids[i]);
    if (id >= handles_.size()) handles_.resize(column_count(), Field{-2});
    if (handles_[id].index == -2) {
      // A missing column is not remembered: the field's own read raises its error.
      const Field f = rows.find_field(column_name(static_cast<int>(id)));
      if (!f) return false;
      handles_[id] = f;
    }
    batch_[i] = handles_[id];
  }
  batch_of_ = &column_ids;
  plain = rows.texts(batch_.data(), batch_.size(), out);
  return true;
}

int Context::value_id(std::string_view name) {
  static Names values;  // as the layouts spell them
  return values.id(std::string(name));
}

const std::string& Context::empty_value() {
  static const std::string kEmpty;
  return kEmpty;
}

const std::string& Context::value(std::string_view name) const {
  for (const auto& [k, v] : values_)
    if (k == name) return v;
  return empty_value();
}

void Context::set_value(std::string_view name, std::string v) {
  const auto i = static_cast<std::size_t>(value_id(name));
  if (i >= values_.size()) values_.resize(i + 1);
  values_[i] = {std::string(name), std::move(v)};
}

// ---- expressions ----

Expr col(std::string_view name) { return Expr::column(name); }

Expr lit(std::string_view text) {
  return Expr::constant([s = std::string(text)](int) { return s; });
}

Expr value(std::string_view name) {
  return Expr::into([id = Context::value_id(name)](Context& ctx, FieldText& out) {
    out.append(ctx.value(id));
  }).described(FieldKind::computed, std::string(name), false);
}

Expr blanks() {
  const Expr e = Expr::constant([](int w) { return std::string(static_cast<std::size_t>(w), ' '); });
  return e.described(FieldKind::blanks, "", false);
}

Expr zeros() {
  return Expr::constant([](int w) { return std::string(static_cast<std::size_t>(w), '0'); });
}

namespace {
Expr format_any(Expr e, char align);

// The kind of a filled field: digits or text, a record number stays one.
FieldKind filled_kind(const Expr& e, FieldKind fill) {
  return e.kind() == FieldKind::sequence ? FieldKind::sequence : fill;
}

Expr format_as(Expr e, char align) {
  const FieldKind kind = filled_kind(e, align == 'N' ? FieldKind::number : FieldKind::text);
  std::string source = e.source();
  const bool stripped = e.stripped();
  if (e.is_constant()) {
    // A fixed text formats to a fixed text.
    return Expr::constant([e = std::move(e), align](int w) {
      std::string out;
      append_field(out, e.constant_text(w), align, w);
      return out;
    });
  }
  return format_any(std::move(e), align).described(kind, std::move(source), stripped);
}

Expr format_any(Expr e, char align) {
  if (e.column_id() >= 0) {
    // Upper-casing maps a-z one to one, so it may follow the trim, fill and cut.
    const int id = e.column_id();
    const bool upper = e.upper_cased();
    return Expr([id, align, upper](Context& ctx, int w, std::string& out) {
      const std::size_t start = out.size();
      append_field(out, ctx.text(id), align, w);
      if (upper) upper_from(out, start);
    }).with_direct({id, align, upper, false});
  }
  return Expr([e = std::move(e), align](Context& ctx, int w, std::string& out) {
    rewrite_tail(e, ctx, w, out, [&](std::string_view v, std::string& o) { append_field(o, v, align, w); });
  });
}
}  // namespace

Expr N(Expr e) { return format_as(std::move(e), 'N'); }
Expr A(Expr e) { return format_as(std::move(e), 'A'); }

Expr pad_right(Expr e, int width) {
  const FieldKind kind = filled_kind(e, FieldKind::text);
  std::string source = e.source();
  const bool stripped = e.stripped();
  return Expr([e = std::move(e), width](Context& ctx, int w, std::string& out) {
    const int target = width > 0 ? width : w;
    const std::size_t start = out.size();
    e.eval(ctx, w, out);
    const std::size_t n = chars(std::string_view(out).substr(start));
    if (n < static_cast<std::size_t>(target)) out.append(static_cast<std::size_t>(target) - n, ' ');
  }).described(kind, std::move(source), stripped);
}

Expr pad_left_zeros(Expr e, int width) {
  const FieldKind kind = filled_kind(e, FieldKind::number);
  std::string source = e.source();
  const bool stripped = e.stripped();
  return Expr([e = std::move(e), width](Context& ctx, int w, std::string& out) {
    const int target = width > 0 ? width : w;
    rewrite_tail(e, ctx, w, out, [&](std::string_view v, std::string& o) { append_pad_left_zeros(o, v, target); });
  }).described(kind, std::move(source), stripped);
}

Expr pad_right(Expr e) { return pad_right(std::move(e), 0); }
Expr pad_left_zeros(Expr e) { return pad_left_zeros(std::move(e), 0); }

Expr up(Expr e) {
  if (e.column_id() >= 0) return e.upper_cased_column();
  const FieldKind kind = e.kind();
  std::string source = e.source();
  const bool stripped = e.stripped();
  return Expr([e = std::move(e)](Context& ctx, int w, std::string& out) {
    const std::size_t start = out.size();
    e.eval(ctx, w, out);
    upper_from(out, start);
  }).described(kind, std::move(source), stripped);
}

Expr strip(Expr e) {
  const FieldKind kind = e.kind();
  std::string source = e.source();
  Expr::Direct direct = e.direct();
  direct.strip = true;
  return Expr([e = std::move(e)](Context& ctx, int w, std::string& out) {
    const std::size_t start = out.size();
    e.eval(ctx, w, out);
    if (!is_plain_ascii(std::string_view(out).substr(start))) strip_accents_in_place(out, start);
  }).described(kind == FieldKind::constant ? FieldKind::computed : kind, std::move(source), true)
      .with_direct(direct);
}

Expr copy(Expr e, int n) {
  const FieldKind kind = e.kind() == FieldKind::constant ? FieldKind::computed : e.kind();
  std::string source = e.source();
  const bool stripped = e.stripped();
  return Expr([e = std::move(e), n](Context& ctx, int w, std::string& out) {
    const std::size_t start = out.size();
    e.eval(ctx, w, out);
    const std::string_view tail = std::string_view(out).substr(start);
    const std::size_t keep = is_ascii(tail) ? std::min<std::size_t>(tail.size(), static_cast<std::size_t>(n))
                                            : utf8_offset(tail, static_cast<std::size_t>(n));
    out.resize(start + keep);
  }).described(kind, std::move(source), stripped);
}

Expr cut(Expr e) {
  const FieldKind kind = e.kind() == FieldKind::constant ? FieldKind::computed : e.kind();
  std::string source = e.source();
  const bool stripped = e.stripped();
  return Expr([e = std::move(e)](Context& ctx, int w, std::string& out) {
    const std::size_t start = out.size();
    e.eval(ctx, w, out);
    const std::string_view tail = std::string_view(out).substr(start);
    const std::size_t keep = is_ascii(tail) ? std::min<std::size_t>(tail.size(), static_cast<std::size_t>(w))
                                            : utf8_offset(tail, static_cast<std::size_t>(w));
    out.resize(start + keep);
  }).described(kind, std::move(source), stripped);
}

Expr trimmed(Expr e) {
  std::string source = e.source();
  const bool stripped = e.stripped();
  return Expr([e = std::move(e)](Context& ctx, int w, std::string& out) {
    rewrite_tail(e, ctx, w, out, [](std::string_view v, std::string& o) { o.append(trim(v)); });
  }).described(FieldKind::computed, std::move(source), stripped);
}

Expr concat(std::initializer_list<Expr> parts) {
  std::string source;
  bool stripped = true;
  for (const auto& e : parts) {
    stripped = stripped && (e.stripped() || e.is_constant());
    if (e.source().empty()) continue;
    if (!source.empty()) source += "+";
    source += e.source();
  }
  return Expr([p = std::vector<Expr>(parts)](Context& ctx, int w, std::string& out) {
    for (const auto& e : p) e.eval(ctx, w, out);
  }).described(FieldKind::computed, std::move(source), stripped && parts.size() > 0);
}

Expr record_number() {
  return Expr([](Context& ctx, int, std::string& out) { out.append(std::to_string(ctx.record_number)); })
      .described(FieldKind::sequence, "", false);
}

Expr previous_slice(int from, int to) {
  return Expr([from, to](Context& ctx, int, std::string& out) {
    const std::string_view prev = ctx.previous_record;
    const std::size_t b = utf8_offset(prev, static_cast<std::size_t>(from - 1));
    const std::size_t e = utf8_offset(prev, static_cast<std::size_t>(to));
    out.append(prev.substr(b, e - b));
  });
}

Expr when(std::function<bool(Context&)> condition, Expr then, Expr otherwise) {
  // Either branch may be written: the field keeps a kind only when both have it.
  const bool same = then.kind() == otherwise.kind() && then.kind() != FieldKind::constant;
  const FieldKind kind = same ? then.kind() : FieldKind::computed;
  std::string source = then.source().empty() ? otherwise.source() : then.source();
  if (!then.source().empty() && !otherwise.source().empty() && then.source() != otherwise.source())
    source += "|" + otherwise.source();
  const bool stripped = (then.stripped() || then.is_constant()) && (otherwise.stripped() || otherwise.is_constant());
  return Expr([c = std::move(condition), t = std::move(then), o = std::move(otherwise)](
                  Context& ctx, int w, std::string& out) { (c(ctx) ? t : o).eval(ctx, w, out); })
      .described(kind, std::move(source), stripped);
}

Expr rule(std::function<void(Context&, int, std::string&)> fn) { return Expr(std::move(fn)); }

Expr rule_into(Expr::Into fn) { return Expr::into(std::move(fn)); }

// ---- Record ----

Record::Record(std::string name, int width, std::vector<FieldDef> fields)
    : name_(std::move(name)), width_(width), fields_(std::move(fields)) {
  check_tiles();
  prepare();
}

void Record::prepare() {
  plan_.clear();
  constants_.clear();
  direct_columns_.clear();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const FieldDef& f = fields_[i];
    const Expr::Direct& d = f.content.direct();
    if (f.content.is_constant()) {
      if (plan_.empty() || plan_.back().op != Op::constant)
        plan_.push_back({.op = Op::constant, .at = static_cast<std::uint32_t>(constants_.size())});
      const std::string text = f.content.constant_text(f.width());
      constants_ += text;
      plan_.back().size += static_cast<std::uint32_t>(text.size());
    } else if (d.column >= 0 && (d.align == 0 || d.align == 'N' || d.align == 'A')) {
      const auto known = std::find(direct_columns_.begin(), direct_columns_.end(), d.column);
      const auto cell = static_cast<int>(known - direct_columns_.begin());
      if (known == direct_columns_.end()) direct_columns_.push_back(d.column);
      const Op op = d.align == 0     ? (d.upper ? Op::copy_upper : Op::copy)
                    : d.align == 'N' ? (d.upper ? Op::fill_n_upper : Op::fill_n)
                                     : (d.upper ? Op::fill_a_upper : Op::fill_a);
      plan_.push_back({.op = op,
                       .strip = d.strip,
                       .cell = cell,
                       .field = static_cast<int>(i),
                       .size = static_cast<std::uint32_t>(f.width()),
                       .direct = d});
    } else if (f.content.writer()) {
      plan_.push_back({.op = Op::into, .field = static_cast<int>(i)});
    } else {
      plan_.push_back({.op = Op::eval, .field = static_cast<int>(i)});
    }
  }
  // A constant or a filled plain cell writes a known number of bytes; an evaluated field or a
  // cell written as it is may write any number.
  std::uint32_t fixed = 0;
  for (std::size_t i = plan_.size(); i-- > 0;) {
    Step& step = plan_[i];
    step.fixed_after = fixed;
    if (step.op == Op::eval || step.op == Op::into || step.op == Op::copy || step.op == Op::copy_upper) {
      fixed = 0;
    } else {
      fixed += step.size;
    }
  }
  fixed_first_ = fixed;
  constants_.append(16, ' ');  // read in blocks of 16 (see build)
  static std::atomic<std::uint64_t> plans{0};
  plan_id_ = ++plans;
}

void Record::check_tiles() const {
  int next = 1;
  for (const auto& f : fields_) {
    if (f.from != next)
      throw LayoutError(name_ + ": field " + std::to_string(f.from) + "-" + std::to_string(f.to) +
                        (f.from > next ? " leaves a gap at " : " overlaps at ") + std::to_string(next));
    if (f.to < f.from)
      throw LayoutError(name_ + ": field " + std::to_string(f.from) + "-" + std::to_string(f.to) +
                        " ends before it starts");
    next = f.to + 1;
  }
  if (next != width_ + 1)
    throw LayoutError(name_ + ": fields end at " + std::to_string(next - 1) + ", record width is " +
                      std::to_string(width_));
}

Record Record::with(std::string name, std::vector<FieldDef> changes) const {
  std::sort(changes.begin(), changes.end(), [](const FieldDef& a, const FieldDef& b) { return a.from < b.from; });
  for (std::size_t i = 1; i < changes.size(); ++i)
    if (changes[i].from <= changes[i - 1].to)
      throw LayoutError(name + ": changes " + std::to_string(changes[i - 1].from) + "-" +
                        std::to_string(changes[i - 1].to) + " and " + std::to_string(changes[i].from) +
                        "-" + std::to_string(changes[i].to) + " overlap");
  std::vector<FieldDef> merged;
  for (const auto& f : fields_) {
    bool replaced = false;
    for (const auto& c : changes) {
      if (c.to < f.from || c.from > f.to) continue;
      replaced = true;
    }
    if (!replaced) merged.push_back(f);
  }
  // Each change must cover whole base fields: the base boundaries must match its ends.
  for (const auto& c : changes) {
    bool starts = false, ends = false;
    for (const auto& f : fields_) {
      if (f.from == c.from) starts = true;
      if (f.to == c.to) ends = true;
    }
    const bool inside_split = [&] {
      // A change may also be one piece of a base field split into several changes: then the
      // changes together must cover that base field exactly.
      for (const auto& f : fields_) {
        if (c.from < f.from || c.to > f.to) continue;
        int next = f.from;
        for (const auto& d : changes) {
          if (d.from < f.from || d.to > f.to) continue;
          if (d.from != next) return false;
          next = d.to + 1;
        }
        return next == f.to + 1;
      }
      return false;
    }();
    if (!(starts && ends) && !inside_split)
      throw LayoutError(name + ": change " + std::to_string(c.from) + "-" + std::to_string(c.to) +
                        " cuts a field of " + name_);
  }
  merged.insert(merged.end(), changes.begin(), changes.end());
  std::sort(merged.begin(), merged.end(), [](const FieldDef& a, const FieldDef& b) { return a.from < b.from; });
  return Record(std::move(name), width_, std::move(merged));
}

Record Record::extended(std::string name, int width, std::vector<FieldDef> more) const {
  std::vector<FieldDef> all = fields_;
  all.insert(all.end(), more.begin(), more.end());
  return Record(std::move(name), width, std::move(all));
}

namespace {
thread_local Record::Observer* record_observer = nullptr;
}  // namespace

Record::Observer* Record::set_observer(Observer* observer) {
  Observer* old = record_observer;
  record_observer = observer;
  return old;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Plain text for a direct write: ASCII only, and without the quote characters that stripping
// accents replaces when strip is set.
bool plain(std::string_view v, bool strip) { return strip ? is_plain_ascii(v) : is_ascii(v); }

// Upper-cases a to z of the ASCII text p[0, n) in place, sixteen (or eight) bytes at a time: the
// last block may run into the slack after it (each byte is mapped alone, so the text's own bytes
// never see what lies past them).
[[gnu::always_inline]] inline void upper_over(char* p, std::size_t n) {
#if defined(__SSE2__)
  const __m128i before_a = _mm_set1_epi8('a' - 1), after_z = _mm_set1_epi8('z' + 1), to_upper = _mm_set1_epi8(0x20);
  for (std::size_t i = 0; i < n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed compares: bytes from 0x80 up are negative, never a to z.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, before_a), _mm_cmplt_epi8(x, after_z));
    x = _mm_sub_epi8(x, _mm_and_si128(lower, to_upper));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), x);
  }
#else
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    const std::uint64_t from_a = w + kOnes * (0x80 - 'a');      // high bit: byte >= 'a'
    const std::uint64_t after_z = w + kOnes * (0x80 - 'z' - 1);  // high bit: byte > 'z'
    w ^= ((from_a ^ after_z) & ~w & (kOnes * 0x80)) >> 2;
    std::memcpy(p + i, &w, 8);
  }
#endif
}

[[gnu::always_inline]] inline void copy16(char* to, const char* from) { std::memcpy(to, from, 16); }
[[gnu::always_inline]] inline void copy8(char* to, const char* from) { std::memcpy(to, from, 8); }

[[gnu::always_inline]] inline void copy_over(char* to, const char* from, std::size_t n) {
  // The source is read exactly (it may end where its memory does); the target takes whole words.
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) copy16(to + i, from + i);
    copy16(to + n - 16, from + n - 16);
  } else if (n >= 8) {
    copy8(to, from);
    copy8(to + n - 8, from + n - 8);
  } else if (n >= 4) {
    std::uint32_t x, y;
    std::memcpy(&x, from, 4);
    std::memcpy(&y, from + n - 4, 4);
    std::memcpy(to, &x, 4);
    std::memcpy(to + n - 4, &y, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

[[gnu::always_inline]] inline void fill_over(char* to, char c, std::size_t n) {
  const std::uint64_t w = kOnes * static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < n; i += 8) std::memcpy(to + i, &w, 8);
}

}  // namespace

[[gnu::always_inline]] inline void FieldText::Impl::append(std::string_view s, std::size_t after) {
  ensure(s.size(), after);
  copy_over(take(s.size()), s.data(), s.size());
}

namespace {

using RecordText = FieldText::Impl;

// Blanks and control characters off both ends, as trim() does; most cells have none.
[[gnu::always_inline]] inline std::string_view trimmed_cell(std::string_view v) {
  if (v.empty() || (static_cast<unsigned char>(v.front()) > ' ' && static_cast<unsigned char>(v.back()) > ' '))
    return v;
  return trim(v);
}

// A plain cell filled to n bytes: zeros in front (N) or blanks after (A), cut to n.
template <char Align>
[[gnu::always_inline]] inline void fill_cell(char* p, std::string_view v, std::size_t n) {
  const std::string_view t = trimmed_cell(v);
  if (t.size() >= n) {
    copy_over(p, t.data(), n);
  } else if constexpr (Align == 'N') {
    fill_over(p, '0', n - t.size());
    copy_over(p + (n - t.size()), t.data(), t.size());
  } else {
    copy_over(p, t.data(), t.size());
    fill_over(p + t.size(), ' ', n - t.size());
  }
}

// Any other text, as the expression's eval writes it (fill and cut by characters, then the
// upper-casing, then the accents), without going through its calls.
void write_direct_text(const Expr::Direct& d, int width, std::string_view v, RecordText& text, std::size_t after) {
  if (d.align == 'N' || d.align == 'A') {
    // Most such texts are ASCII with a few two-byte letters: written in one pass.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    text.ensure(2 * w + 8, after);
    const std::size_t n = write_field_short_utf8(text.p_, v, d.align, w, d.upper, d.strip);
    if (n != kNotShortUtf8) [[likely]] {
      text.take(n);
      return;
    }
  }
  thread_local std::string formatted;
  formatted.clear();
  append_direct(d, v, width, formatted);
  text.append(formatted, after);
}

constexpr std::size_t kCellsOnStack = 64;

}  // namespace

void FieldText::append(std::string_view s) { text_.append(s, after_); }

void FieldText::repeat(char c, std::size_t n) {
  text_.ensure(n, after_);
  fill_over(text_.take(n), c, n);
}

void FieldText::fill(std::string_view v, char align, int width, bool upper) {
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if ((align == 'N' || align == 'A') && is_ascii(v)) [[likely]] {
    // One byte per character: exactly w bytes (trimmed, filled, cut).
    text_.ensure(w, after_);
    char* p = text_.take(w);
    if (align == 'N') {
      fill_cell<'N'>(p, v, w);
    } else {
      fill_cell<'A'>(p, v, w);
    }
    if (upper) upper_over(p, w);
    return;
  }
  std::string formatted;
  append_field(formatted, v, align, width);
  if (upper) upper_in_place(formatted, 0);
  append(formatted);
}

void FieldText::fill_number(Decimal value, char align) {
  char digits[Decimal::kTextChars];
  fill(std::string_view(digits, value.to_chars(digits)), align);
}

void FieldText::eval(Context& ctx, const Expr& e) {
  const Expr::Direct& d = e.direct();
  if (d.column >= 0) {
    const std::string_view v = ctx.text(d.column);
    if ((d.align == 'N' || d.align == 'A') && plain(v, d.strip)) {
      fill(v, d.align, d.upper);
      return;
    }
    write_direct_text(d, width_, v, text_, after_);
  } else if (e.writer()) {
    e.writer()(ctx, *this);
  } else {
    std::string t;
    e.eval(ctx, width_, t);
    append(t);
  }
}

// A rule that writes into the record, evaluated alone: into a text of its own, then appended.
void Expr::eval_into(Context& ctx, int width, std::string& out) const {
  std::string t;
  {
    RecordText text(t, 0);
    FieldText field(text, 0, width);
    into_(ctx, field);
    text.finish();
  }
  out.append(t);
}

bool Context::row_cells(std::uint64_t plan, const std::vector<int>& column_ids, RowCells& row,
                        const CellSlot*& slots) const {
  if (!rows.row_cells(row)) return false;
  PlanSlots* found = nullptr;
  for (PlanSlots& p : plan_slots_)
    if (p.plan == plan) found = &p;
  if (found && found->layout == row.layout) {
    slots = found->slots.data();
    return true;
  }
  std::vector<CellSlot> resolved(column_ids.size());
  for (std::size_t i = 0; i < column_ids.size(); ++i) {
    const auto id = static_cast<std::size_t>(column_ids[i]);
    if (id >= handles_.size()) handles_.resize(column_count(), Field{-2});
    if (handles_[id].index == -2) {
      // A missing column is not remembered: the field's own read raises its error.
      const Field f = rows.find_field(column_name(static_cast<int>(id)));
      if (!f) return false;
      handles_[id] = f;
    }
    const int slot = rows.cell_slot(handles_[id]);
    resolved[i] = {slot, slot >= 0 && slot < 64 ? std::uint64_t{1} << slot : 0};
  }
  if (!found) found = &plan_slots_.emplace_back();
  found->plan = plan;
  found->layout = row.layout;
  found->slots = std::move(resolved);
  slots = found->slots.data();
  return true;
}

namespace {

// Where the direct reads of a record find their cells for the current row.
struct RowReads {
  bool direct = false;     // the cells could be read (else the fields' expressions read them)
  bool in_place = false;   // in the dataset's row (row, slots), else in cells
  bool all_plain = false;  // cells: every one plain
  RowCells row;
  const Context::CellSlot* slots = nullptr;
  std::string_view* cells = nullptr;
};

enum class Read { plain, written, evaluate };

// The cell of a direct read: plain (to be written by the step), or else written here as the
// expression would write it, or to be evaluated by the expression.
template <class Step>
[[gnu::always_inline]] inline Read read_cell(const RowReads& r, const Step& step, std::string_view& v,
                                             RecordText& text) {
  if (!r.direct) [[unlikely]]
    return Read::evaluate;
  if (r.in_place) {
    // A cell whose plainness the row knows is not looked at again.
    const Context::CellSlot& c = r.slots[step.cell];
    v = r.row.cell(c.slot);
    if (c.bit ? (r.row.plain & c.bit) != 0 : plain(v, step.strip)) [[likely]]
      return Read::plain;
  } else {
    v = r.cells[step.cell];
    if (r.all_plain || plain(v, step.strip)) [[likely]]
      return Read::plain;
  }
  write_direct_text(step.direct, static_cast<int>(step.size), v, text, step.fixed_after);
  return Read::written;
}

// A cell filled to the field's width (zeros in front or blanks after), maybe upper-cased.
template <char Align, bool Upper, class Step>
[[gnu::always_inline]] inline Read fill_step(const RowReads& r, const Step& step, std::string_view& v,
                                             RecordText& text) {
  const Read read = read_cell(r, step, v, text);
  if (read == Read::plain) {
    char* p = text.take(step.size);
    fill_cell<Align>(p, v, step.size);
    if constexpr (Upper) upper_over(p, step.size);
  }
  return read;
}

}  // namespace

void Record::build(Context& ctx, std::string& out) const {
  if (record_observer) (*record_observer)(*this);
  const Context::Assembly assembly(ctx);
  RowReads r;
  std::vector<std::string_view> on_heap;
  alignas(std::string_view) unsigned char on_stack[kCellsOnStack * sizeof(std::string_view)];
  if (!direct_columns_.empty()) {
    r.in_place = r.direct = ctx.row_cells(plan_id_, direct_columns_, r.row, r.slots);
    if (!r.in_place) {
      if (direct_columns_.size() > kCellsOnStack) {
        on_heap.resize(direct_columns_.size());
        r.cells = on_heap.data();
      } else {
        r.cells = reinterpret_cast<std::string_view*>(on_stack);
      }
      r.direct = ctx.read_cells(direct_columns_, r.cells, r.all_plain);
    }
  }
  RecordText text(out, std::max<std::size_t>(static_cast<std::size_t>(width_), fixed_first_));
  for (const Step& step : plan_) {
    std::string_view v;
    Read read = Read::evaluate;
    switch (step.op) {
      case Op::constant: {
        // constants_ has 16 bytes after every run: whole blocks of 16 may be read and written.
        char* p = text.take(step.size);
        const char* from = constants_.data() + step.at;
        for (std::size_t i = 0; i < step.size; i += 16) copy16(p + i, from + i);
        continue;
      }
      case Op::eval:
        break;
      case Op::into: {
        const FieldDef& f = fields_[static_cast<std::size_t>(step.field)];
        FieldText field(text, step.fixed_after, f.width());
        f.content.writer()(ctx, field);
        continue;
      }
      case Op::copy:
      case Op::copy_upper:
        read = read_cell(r, step, v, text);
        if (read == Read::plain) {
          text.ensure(v.size(), step.fixed_after);
          char* p = text.take(v.size());
          copy_over(p, v.data(), v.size());
          if (step.op == Op::copy_upper) upper_over(p, v.size());
        }
        break;
      case Op::fill_n:
        read = fill_step<'N', false>(r, step, v, text);
        break;
      case Op::fill_n_upper:
        read = fill_step<'N', true>(r, step, v, text);
        break;
      case Op::fill_a:
        read = fill_step<'A', false>(r, step, v, text);
        break;
      case Op::fill_a_upper:
        read = fill_step<'A', true>(r, step, v, text);
        break;
    }
    if (read != Read::evaluate) continue;
    // Evaluated by the field's expression (also a direct read whose row could not be read at
    // once: the expression's own read raises the dataset's error).
    const FieldDef& f = fields_[static_cast<std::size_t>(step.field)];
    thread_local std::string field_text;
    field_text.clear();
    f.content.eval(ctx, f.width(), field_text);
    text.append(field_text, step.fixed_after);
  }
  text.finish();
}

// ---- registry ----

namespace {
// What the families registered at start: only their accessors, nothing built.
struct Registration {
  std::string layout;
  std::vector<RecordAccessor> records;
  RecordList list = nullptr;
};
std::vector<Registration>& registrations() {
  static std::vector<Registration> r;
  return r;
}
}  // namespace

bool register_records(std::string layout, std::initializer_list<RecordAccessor> records) {
  registrations().push_back({std::move(layout), std::vector<RecordAccessor>(records), nullptr});
  return true;
}

bool register_records(std::string layout, RecordList records) {
  registrations().push_back({std::move(layout), {}, records});
  return true;
}

const std::vector<RegisteredRecord>& registered_records() {
  static const std::vector<RegisteredRecord> all = [] {
    std::vector<RegisteredRecord> built;
    for (const Registration& r : registrations()) {
      for (RecordAccessor record : r.records) built.push_back({r.layout, &record()});
      if (r.list)
        for (const Record* record : r.list()) built.push_back({r.layout, record});
    }
    return built;
  }();
  return all;
}

}  // namespace cobranca::layout
