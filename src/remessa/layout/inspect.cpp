#include "remessa/layout/inspect.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "common/datetime.h"
#include "common/text.h"
#include "library/dataset.h"
#include "remessa/format.h"

namespace cobranca::layout {
namespace {

bool all_of(std::string_view s, char c) {
  return std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}
bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
int number_at(std::string_view s, std::size_t from, std::size_t n) {
  int v = 0;
  for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A date field: digits from a date column, six or eight wide.
bool date_source(std::string_view source, int width) {
  if (width != 6 && width != 8) return false;
  return contains(source, "DATA") || contains(source, "VENCIMENTO") || contains(source, "EMISSAO");
}

// Columns of amounts, counts and rates: digits only.
bool amount_source(std::string_view source) {
  for (std::string_view prefix : {"VALOR", "QTD", "TOTAL", "PERC", "PORCENTAGEM"})
    if (source.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// The date of a field's digits: DDMMYY, DDMMYYYY or YYYYMMDD; nullopt when none.
std::optional<DateTime> read_date(std::string_view s) {
  if (!digits(s)) return std::nullopt;
  if (s.size() == 6) return DateTime::make(2000 + number_at(s, 4, 2), number_at(s, 2, 2), number_at(s, 0, 2));
  if (s.size() == 8) {
    if (auto d = DateTime::make(number_at(s, 4, 4), number_at(s, 2, 2), number_at(s, 0, 2))) return d;
    return DateTime::make(number_at(s, 0, 4), number_at(s, 4, 2), number_at(s, 6, 2));
  }
  return std::nullopt;
}

std::string hex_byte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

// Characters a field may hold: printable ASCII always; accented CP1252 letters only in text the
// layout does not strip of accents.
std::optional<std::string> character_problem(std::string_view raw, bool accents_allowed) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    const std::string at = " at position offset " + std::to_string(i + 1);
    if (c < 0x20 || c == 0x7F) return "control character " + hex_byte(c) + at;
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
      return "byte " + hex_byte(c) + " is no CP1252 character" + at;
    if (c >= 0x80 && !accents_allowed) {
      // The layout takes the accents out of this field: a character it would have replaced
      // cannot be here.
      const std::string ch = cp1252_to_utf8(raw.substr(i, 1));
      if (StripAccents(ch) != ch) return "character \"" + ch + "\" outside the accepted set (no accents here)" + at;
    }
  }
  return std::nullopt;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string field_value(std::string_view raw, ReadKind kind) {
  switch (kind) {
    case ReadKind::number:
    case ReadKind::sequence:
      if (digits(raw)) {
        const std::size_t nz = raw.find_first_not_of('0');
        return nz == std::string_view::npos ? "0" : std::string(raw.substr(nz));
      }
      break;
    case ReadKind::date:
      if (all_of(raw, '0')) return "";
      if (auto d = read_date(raw)) return d->iso_date();
      break;
    default:
      break;
  }
  return trim_right(cp1252_to_utf8(raw));
}

// The checks of one field on its raw CP1252 text; the rule broken, or nullopt.
std::optional<std::string> field_problem(const FieldDef& f, ReadKind kind, std::string_view raw) {
  if (raw.size() < static_cast<std::size_t>(f.width())) return std::string("missing: the line ends before the field");
  switch (kind) {
    case ReadKind::constant: {
      const std::string expected = utf8_to_cp1252(f.content.constant_text(f.width()));
      if (raw != expected) return "fixed text \"" + cp1252_to_utf8(expected) + "\" expected";
      return std::nullopt;
    }
    case ReadKind::blanks:
      if (!all_of(raw, ' ')) return std::string("blanks expected");
      return std::nullopt;
    case ReadKind::sequence:
      if (!digits(raw)) return std::string("digits expected");
      return std::nullopt;
    case ReadKind::number:
      if (!digits(raw)) return std::string("digits expected");
      return std::nullopt;
    case ReadKind::code:
      // Zero-filled codes carry the host's text as it comes (letters, blanks).
      return character_problem(raw, false);
    case ReadKind::date:
      if (!digits(raw)) return std::string("digits of a date expected");
      if (!all_of(raw, '0') && !read_date(raw))
        return std::string(raw.size() == 6 ? "no valid date (DDMMYY)" : "no valid date (DDMMYYYY or YYYYMMDD)");
      return std::nullopt;
    case ReadKind::text:
      return character_problem(raw, !f.content.stripped());
    case ReadKind::computed:
      // A layout's own code writes this field: the table cannot tell whether it strips accents.
      return character_problem(raw, true);
  }
  return std::nullopt;
}

bool is_header(std::string_view name) { return contains(name, "header") && !contains(name, "batch"); }
bool is_trailer(std::string_view name) { return contains(name, "trailer") && !contains(name, "batch"); }
bool is_title(std::string_view name) {
  return contains(name, "detail") || contains(name, "title") || contains(name, "segment p");
}

std::string candidate_name(const std::vector<const Record*>& c) {
  std::string name;
  for (const Record* r : c) {
    if (!name.empty()) name += " + ";
    name += r->name();
  }
  return name;
}
int candidate_width(const std::vector<const Record*>& c) {
  int w = 0;
  for (const Record* r : c) w += r->width();
  return w;
}

constexpr int kTypeMismatch = 1000;

// No rows: what a field computes from the generator's running number alone.
class NoRows final : public Dataset {
 public:
  std::string_view name() const override { return "no rows"; }
  void first() override {}
  void next() override {}
  bool eof() const override { return true; }
  bool is_empty() const override { return true; }
  std::size_t row_count() const override { return 0; }
  Field find_field(std::string_view) const override { return {}; }
  bool is_null(Field) const override { return true; }
  std::string_view text(Field) const override { return {}; }
};

// What a computed field writes when the generator's running number is `record_number`; nullopt
// when it needs more than that (a column, a per-file value).
std::optional<std::string> computed_text(const FieldDef& f, std::int64_t record_number) {
  static const NoRows rows;
  Context ctx(rows);
  ctx.record_number = record_number;
  std::string out;
  try {
    f.content.eval(ctx, f.width(), out);
  } catch (...) {
    return std::nullopt;
  }
  if (out.size() != static_cast<std::size_t>(f.width())) return std::nullopt;
  return out;
}
// The same, only for a field whose text follows the running number.
std::optional<std::string> counted_text(const FieldDef& f, std::int64_t record_number) {
  auto text = computed_text(f, record_number);
  if (text && computed_text(f, record_number + 1) == text) return std::nullopt;
  return text;
}

// Columns of the titles' total in a trailer, and of each title's amount in its detail.
bool total_source(std::string_view source) { return source == "VALOR_TOTAL_TITULOS" || source == "VALOR_TOTAL"; }
constexpr std::string_view kTitleAmount = "VALOR";
// Columns that tell a title apart in its detail: records of one title (an entry and an
// instruction) carry the same.
bool title_key_source(std::string_view source) { return source == "NUMERO_TITULO" || source == "SEU_NUMERO"; }

struct Reading {
  ReadLine line;
  std::vector<Problem> problems;
  int score = 0;
  const FieldDef* sequence_field = nullptr;  // with its value
  long long sequence = -1;
  std::vector<std::pair<const FieldDef*, long long>> counts;  // trailer count fields read
  std::vector<std::pair<const FieldDef*, Decimal>> totals;     // trailer amount totals read
  std::optional<Decimal> title_amount;                          // the title's amount, in a detail
  std::string title_key;  // what tells the title apart: its number and the company's number for it
  std::vector<std::pair<const FieldDef*, std::string>> computed;  // computed fields and their text
  int record_offset = 0;                                          // of the computed fields' record
};

Reading read_as(std::string_view bytes, std::size_t number, const std::vector<const Record*>& c) {
  Reading r;
  r.line.number = number;
  r.line.record = candidate_name(c);
  r.line.width = bytes.size();
  int offset = 0;
  for (const Record* rec : c) {
    for (const FieldDef& f : rec->fields()) {
      const int from = offset + f.from, to = offset + f.to;
      const ReadKind kind = read_kind(f);
      const std::size_t b = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(from - 1));
      const std::string_view raw = bytes.substr(b, static_cast<std::size_t>(f.width()));
      ReadField rf{from, to, field_name(f), kind, cp1252_to_utf8(raw), field_value(raw, kind)};
      if (auto p = field_problem(f, kind, raw)) {
        r.problems.push_back({number, from, to, rf.name, r.line.record, *p});
        // A fixed text in the first positions tells the record's type.
        r.score += kind != ReadKind::constant ? 1 : to <= 14 ? kTypeMismatch : 10;
      } else if (kind == ReadKind::sequence && digits(raw)) {
        r.sequence_field = &f;
        r.sequence = std::stoll(std::string(raw));
      } else if (digits(raw) && (f.content.source() == "TOTAL_LINHAS" || f.content.source() == "QTD_TITULOS")) {
        r.counts.emplace_back(&f, std::stoll(std::string(raw)));
      } else if (digits(raw) && total_source(f.content.source())) {
        r.totals.emplace_back(&f, *Decimal::parse(raw));
      } else if (digits(raw) && f.content.source() == kTitleAmount && !r.title_amount) {
        r.title_amount = *Decimal::parse(raw);
      }
      if (title_key_source(f.content.source())) {
        r.title_key += raw;
        r.title_key += '\x1F';
      }
      // Fields of no column: what the layout's own code writes.
      if (c.size() == 1 && f.content.source().empty() &&
          (kind == ReadKind::computed || kind == ReadKind::code || kind == ReadKind::number))
        r.computed.emplace_back(&f, std::string(raw));
      r.line.fields.push_back(std::move(rf));
    }
    offset += rec->width();
  }
  return r;
}

// The tier of the records of the layout's own families (record_set).
constexpr std::size_t kFamilyTier = 1;

// Whether every problem of one reading is a problem of the other too (the same positions, the
// same rule): the fields where it differs from the other fit.
bool shared_problems(const Reading& r, const Reading& other) {
  return std::all_of(r.problems.begin(), r.problems.end(), [&](const Problem& p) {
    return std::any_of(other.problems.begin(), other.problems.end(), [&](const Problem& q) {
      return q.from == p.from && q.to == p.to && q.rule == p.rule;
    });
  });
}

}  // namespace

std::string_view read_kind_name(ReadKind kind) {
  switch (kind) {
    case ReadKind::computed: return "computed";
    case ReadKind::constant: return "constant";
    case ReadKind::blanks: return "blanks";
    case ReadKind::number: return "number";
    case ReadKind::code: return "code";
    case ReadKind::date: return "date";
    case ReadKind::text: return "text";
    case ReadKind::sequence: return "sequence";
  }
  return "computed";
}

ReadKind read_kind(const FieldDef& f) {
  switch (f.content.kind()) {
    case FieldKind::constant: return ReadKind::constant;
    case FieldKind::blanks: return ReadKind::blanks;
    case FieldKind::number:
      if (date_source(f.content.source(), f.width())) return ReadKind::date;
      return amount_source(f.content.source()) ? ReadKind::number : ReadKind::code;
    case FieldKind::text: return ReadKind::text;
    case FieldKind::sequence: return ReadKind::sequence;
    case FieldKind::computed: return ReadKind::computed;
  }
  return ReadKind::computed;
}

std::string field_name(const FieldDef& f) {
  if (!f.content.source().empty()) return f.content.source();
  switch (f.content.kind()) {
    case FieldKind::blanks: return "blanks";
    case FieldKind::sequence: return "record number";
    case FieldKind::constant: {
      const std::string text = f.content.constant_text(f.width());
      if (all_of(text, '0')) return "zeros";
      return "\"" + trim_right(text) + "\"";
    }
    default: return "computed";
  }
}

RecordSet record_set(const std::vector<const Record*>& written, const std::vector<const Record*>& family) {
  RecordSet set;
  std::set<int> widths;
  auto single_tier = [&](const std::vector<const Record*>& records) {
    std::vector<std::vector<const Record*>> tier;
    for (const Record* r : records) {
      if (std::any_of(set.tiers.begin(), set.tiers.end(), [&](const auto& t) {
            return std::any_of(t.begin(), t.end(), [&](const auto& c) { return c.size() == 1 && c[0] == r; });
          }))
        continue;
      if (std::any_of(tier.begin(), tier.end(), [&](const auto& c) { return c[0] == r; })) continue;
      tier.push_back({r});
      widths.insert(r->width());
    }
    return tier;
  };
  set.tiers.push_back(single_tier(written));
  set.tiers.push_back(single_tier(family));
  // Two records on one line: pairs of the family whose widths add up to a width no record has.
  std::vector<std::vector<const Record*>> pairs;
  for (const Record* a : family)
    for (const Record* b : family)
      if (a != b && !widths.count(a->width() + b->width()) && a->width() + b->width() <= 444)
        pairs.push_back({a, b});
  set.tiers.push_back(std::move(pairs));
  std::vector<const Record*> all;
  for (const auto& r : registered_records()) all.push_back(r.record);
  set.tiers.push_back(single_tier(all));
  return set;
}

FileReading read_remittance(std::string_view bytes, const RecordSet& set) {
  FileReading out;
  if (bytes.empty()) {
    out.problems.push_back({0, 0, 0, "", "", "the file is empty"});
    return out;
  }
  // Lines and their ends.
  struct Raw {
    std::string_view text;
    bool lf_only = false, no_end = false;
  };
  std::vector<Raw> raws;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t nl = bytes.find('\n', pos);
    Raw r;
    if (nl == std::string_view::npos) {
      r.text = bytes.substr(pos);
      r.no_end = true;
      if (!r.text.empty() && r.text.back() == '\r') r.text.remove_suffix(1);
      pos = bytes.size();
    } else {
      r.text = bytes.substr(pos, nl - pos);
      if (!r.text.empty() && r.text.back() == '\r') {
        r.text.remove_suffix(1);
      } else {
        r.lf_only = true;
      }
      pos = nl + 1;
    }
    raws.push_back(r);
  }

  struct Sequence {
    std::size_t line;
    long long value;
    int from, to;
    std::string record;
  };
  std::vector<Sequence> sequences;
  // The distinct titles of the title records (QTD_TITULOS counts titles, not records).
  std::set<std::string> distinct_titles;
  Decimal title_total;
  // The running number of a CNAB 240 generator: the batch's records from its header on.
  std::int64_t batch_records = 0;
  bool in_batch = false, had_batch = false;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    const std::size_t number = i + 1;
    const Raw& raw = raws[i];
    // The best reading among the records of the line's width, tier by tier: the records the
    // layout writes, the rest of its families, then every other record, until one whose type
    // fits; among all records when none has the line's width.
    bool width_known = false;
    for (const auto& tier : set.tiers)
      for (const auto& c : tier)
        if (static_cast<std::size_t>(candidate_width(c)) == raw.text.size()) width_known = true;
    std::optional<Reading> best;
    const std::vector<const Record*>* best_candidate = nullptr;
    for (std::size_t t = 0; t < set.tiers.size(); ++t) {
      const auto& tier = set.tiers[t];
      if (best && best->score == 0) break;
      // A later tier replaces a reading of the right type only with a perfect fit; among the
      // layout's own families, also with a record whose one problem the reading has too (a
      // variant of the record read that fits every field where the two differ: the fields that
      // tell the variants apart decide, and one bad field they share stays one problem).
      const bool typed = best && best->score < kTypeMismatch;
      for (const auto& c : tier) {
        if (width_known && static_cast<std::size_t>(candidate_width(c)) != raw.text.size()) continue;
        if (!width_known && c.size() > 1) continue;
        Reading r = read_as(raw.text, number, c);
        if (typed && r.score > 0 &&
            !(t == kFamilyTier && r.problems.size() == 1 && r.score < best->score && shared_problems(r, *best)))
          continue;
        if (!best || r.score < best->score) {
          best = std::move(r);
          best_candidate = &c;
        }
      }
    }
    if (raw.lf_only) out.problems.push_back({number, 0, 0, "", "", "line ends with LF, not CR LF"});
    if (raw.no_end) out.problems.push_back({number, 0, 0, "", "", "the last record has no line end (CR LF)"});
    if (!best) {
      out.lines.push_back({number, "", raw.text.size(), {}});
      continue;
    }
    const std::string& record = best->line.record;
    if (!width_known) {
      std::string widths;
      for (std::size_t t = 0; t < 2 && t < set.tiers.size(); ++t)
        for (const auto& c : set.tiers[t])
          if (!contains(widths, std::to_string(candidate_width(c)))) {
            if (!widths.empty()) widths += " or ";
            widths += std::to_string(candidate_width(c));
          }
      out.problems.push_back({number, 0, 0, "", record,
                              "record is " + std::to_string(raw.text.size()) + " characters, the layout's are " + widths});
    }
    // Record order: a header first, a trailer last, neither elsewhere.
    const bool header = best_candidate->size() == 1 && is_header(record);
    const bool trailer = best_candidate->size() == 1 && is_trailer(record);
    if (number == 1 && !header) out.problems.push_back({number, 0, 0, "", record, "the first record is no header"});
    if (number > 1 && header) out.problems.push_back({number, 0, 0, "", record, "header record after the first line"});
    if (number == raws.size() && !trailer)
      out.problems.push_back({number, 0, 0, "", record, "the last record is no trailer"});
    if (number < raws.size() && trailer)
      out.problems.push_back({number, 0, 0, "", record, "trailer record before the last line"});
    out.problems.insert(out.problems.end(), best->problems.begin(), best->problems.end());
    // Running numbers, judged once every line is read.
    if (best->sequence_field)
      sequences.push_back({number, best->sequence, best->sequence_field->from, best->sequence_field->to, record});
    for (const Record* r : *best_candidate)
      if (is_title(r->name())) {
        // A detail without the title's numbers counts as a title of its own.
        distinct_titles.insert(best->title_key.empty() ? "line " + std::to_string(number) : best->title_key);
        if (best->title_amount) title_total = title_total + *best->title_amount;
      }
    // Batch counts: the batch trailer's and file trailer's counted fields against what their
    // expressions write for the records read.
    const bool single = best_candidate->size() == 1;
    const bool batch_header = single && contains(record, "batch header");
    const bool batch_trailer = single && contains(record, "batch trailer");
    if (batch_header) {
      in_batch = had_batch = true;
      batch_records = 1;
    } else if (in_batch) {
      ++batch_records;
    }
    if (batch_trailer || (had_batch && trailer)) {
      for (const auto& [f, raw_text] : best->computed) {
        const auto expected = counted_text(*f, batch_records);
        if (expected && *expected != raw_text)
          out.problems.push_back({number, f->from, f->to, field_name(*f), record,
                                  "record count " + raw_text + ", the layout writes " + *expected + " for the " +
                                      std::to_string(batch_records) + " records of the batch"});
      }
    }
    if (batch_trailer) in_batch = false;
    if (trailer && number == raws.size()) {
      for (const auto& [f, value] : best->totals) {
        if (value != title_total)
          out.problems.push_back({number, f->from, f->to, f->content.source(), record,
                                  "titles' total " + value.to_string() + ", the titles' amounts add up to " +
                                      title_total.to_string()});
      }
    }
    if (trailer && number == raws.size()) {
      for (const auto& [f, value] : best->counts) {
        const bool lines = f->content.source() == "TOTAL_LINHAS";
        const long long expected =
            static_cast<long long>(lines ? raws.size() : distinct_titles.size());
        if (value != expected)
          out.problems.push_back({number, f->from, f->to, f->content.source(), record,
                                  std::string(lines ? "record count " : "title count ") + std::to_string(value) +
                                      ", the file has " + std::to_string(expected)});
      }
    }
    out.lines.push_back(std::move(best->line));
  }
  // Running numbers are consecutive: the offset from the line number most lines share is the
  // expected one.
  std::map<long long, std::size_t> offsets;
  for (const auto& q : sequences) ++offsets[q.value - static_cast<long long>(q.line)];
  if (!sequences.empty()) {
    // The record's own line number first, then the first line's offset.
    long long offset = offsets.count(0) ? 0 : sequences.front().value - static_cast<long long>(sequences.front().line);
    for (const auto& [o, n] : offsets)
      if (n > offsets[offset]) offset = o;
    for (const auto& q : sequences)
      if (q.value - static_cast<long long>(q.line) != offset)
        out.problems.push_back({q.line, q.from, q.to, "record number", q.record,
                                "sequence number " + std::to_string(q.value) + ", expected " +
                                    std::to_string(static_cast<long long>(q.line) + offset)});
  }
  std::stable_sort(out.problems.begin(), out.problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  return out;
}

}  // namespace cobranca::layout
