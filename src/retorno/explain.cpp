/*
 * Turns the bytes of a return file into a readable account of each line: the record it matches,
 * and its fields with their raw and converted values. The layout units register their record
 * tables in one shared map, which is filled on the first lookup. A reading looks up the table,
 * normalises encoding, line ends and width, then scores each line against the records and lists
 * the fields of the best one. Oddities in the input become warnings and do not stop the reading.
 */
#include "retorno/explain.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "common/text.h"
#include "retorno/motives.h"

namespace cobranca::retorno {
namespace {

// Created on first use, so registration does not depend on the start-up order of other units. A
// map keeps its elements in place when others are added, which keeps the pointers handed out by
// find_return_description valid.
std::map<std::string, ReturnDescription, std::less<>>& descriptions() {
  static std::map<std::string, ReturnDescription, std::less<>> d;
  return d;
}

std::string line_label(std::size_t n) { return "line " + std::to_string(n) + ": "; }

// UTF-16 (little- or big-endian, after its mark) to UTF-8; an unpaired surrogate becomes '?'.
std::string utf16_to_utf8(std::string_view b, bool little) {
  std::string out;
  auto unit = [&](std::size_t i) -> char32_t {
    const auto lo = static_cast<unsigned char>(b[i + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(b[i + (little ? 1 : 0)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  // A lone byte at the end of an odd-sized input is dropped, since it cannot form a unit.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < b.size()) {
      const char32_t d = unit(i + 2);
      if (d >= 0xDC00 && d <= 0xDFFF) {
        // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
        // step of two then skips the second half.
        c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        i += 2;
      } else {
        // Only the first unit is replaced; the one after it is read again on its own in the next
        // round.
        c = U'?';
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = U'?';
    }
    utf8_append(out, c);
  }
  return out;
}

std::string field_value(std::string_view line, const Slice& s) {
  switch (s.conversion) {
    case Conversion::text: return SliceText(line, s);
    case Conversion::number: return ReturnExactNumber(cp1252_to_utf8(RawSlice(line, s.from, s.to))).text();
    case Conversion::amount: return ReturnAmount(trim(cp1252_to_utf8(RawSlice(line, s.from, s.to)))).to_string();
    case Conversion::date6: {
      const auto d = ReturnDate(trim(cp1252_to_utf8(RawSlice(line, s.from, s.to))));
      // A date that cannot be read shows as an empty value; the raw characters are still listed
      // beside it.
      return d ? d->iso_date() : std::string();
    }
  }
  return {};
}

constexpr std::string_view kNotRead = "(not read by the importer)";
constexpr Slice kRecordTypeAt1{"record type", 1, 1, Conversion::text};

std::vector<Slice> with_type(std::vector<Slice> fields, const Slice& type) {
  fields.insert(fields.begin(), type);
  return fields;
}

// Characters a line must hold for the record; 0 when it does not fit.
std::size_t fit(const ReturnRecord& r, std::string_view line) {
  // A few stray characters past a record's width still read as that record (the reading says so).
  if (r.width && (line.size() < r.width || line.size() >= r.width + 10)) return 0;
  // An empty type matches every line; the CNAB 240 records use that and rely on the texts at fixed
  // positions instead.
  if (line.substr(0, r.type.size()) != r.type) return 0;
  // A record of the line's own width is the better fit.
  std::size_t n = r.type.size() + (r.width ? 1 : 0);
  for (const auto& [at, text] : r.at) {
    // Positions count from 1. A line too short to hold the expected text does not fit, which also
    // keeps substr within bounds.
    if (at < 1 || line.size() < static_cast<std::size_t>(at - 1) + text.size() ||
        line.substr(static_cast<std::size_t>(at - 1), text.size()) != text) return 0;
    n += text.size();
  }
  return n;
}

}  // namespace

// Builds the table of a layout whose record type is the first character: "0" header, "9" trailer,
// and one detail record per character of detail_types, all with the same fields. No width is set,
// so length does not rule a line out.
ReturnDescription cnab400_return(std::string_view layout, std::vector<Slice> header, std::string_view detail_types,
                                 std::vector<Slice> detail, std::vector<Slice> trailer,
                                 std::string_view other_types) {
  const std::string name(layout);
  ReturnDescription d;
  d.records.push_back({name + " return header", "0", with_type(std::move(header), kRecordTypeAt1)});
  for (char t : detail_types)
    d.records.push_back({name + " return detail", std::string(1, t), with_type(detail, kRecordTypeAt1)});
  d.records.push_back({name + " return trailer", "9", with_type(std::move(trailer), kRecordTypeAt1)});
  // These types get a name and the type field alone, so that their lines are recognised as skipped
  // and do not raise the warning for an unknown record.
  for (char t : other_types)
    d.records.push_back({name + " return record " + std::string(1, t) + " (not imported)", std::string(1, t),
                         {kRecordTypeAt1}});
  return d;
}

std::vector<ReturnRecord> cnab240_records(std::string_view layout, std::vector<Slice> batch_header,
                                          std::vector<Slice> segment_t, std::vector<Slice> segment_u) {
  // Bank, batch and record type open every CNAB 240 record; a detail names its segment at 14.
  static constexpr Slice kBank{"bank code", 1, 3, Conversion::number};
  static constexpr Slice kBatch{"batch", 4, 7, Conversion::number};
  static constexpr Slice kType{"record type", 8, 8, Conversion::text};
  static constexpr Slice kSegment{"segment", 14, 14, Conversion::text};
  // The segment goes in first and the three common fields then go in front of it, which leaves
  // bank, batch, type and segment in order of position.
  auto fields = [](std::vector<Slice> f, bool segment) {
    if (segment) f.insert(f.begin(), kSegment);
    f.insert(f.begin(), {kBank, kBatch, kType});
    return f;
  };
  const std::string name(layout);
  return {
      {name + " CNAB 240 file header", "", fields({}, false), {{8, "0"}}, 240},
      {name + " CNAB 240 batch header", "", fields(std::move(batch_header), false), {{8, "1"}}, 240},
      {name + " CNAB 240 segment T", "", fields(std::move(segment_t), true), {{8, "3"}, {14, "T"}}, 240},
      {name + " CNAB 240 segment U", "", fields(std::move(segment_u), true), {{8, "3"}, {14, "U"}}, 240},
      {name + " CNAB 240 other segment (not imported)", "", fields({}, true), {{8, "3"}}, 240},
      {name + " CNAB 240 batch trailer", "", fields({}, false), {{8, "5"}}, 240},
      {name + " CNAB 240 file trailer", "", fields({}, false), {{8, "9"}}, 240},
  };
}

bool describe_return(std::string suffix, ReturnDescription description) {
  // The key is in upper case, so lookups ignore case. Registering the same suffix again replaces
  // the earlier description.
  descriptions()[ascii_upper(suffix)] = std::move(description);
  return true;
}

const ReturnDescription* find_return_description(std::string_view suffix) {
  static std::once_flag once;
  // Fills the map once, even with several threads asking. Nothing called from describe_returns may
  // look up a description, because entering the same call_once again would block.
  std::call_once(once, [] { describe_returns(); });
  const auto it = descriptions().find(ascii_upper(suffix));
  return it == descriptions().end() ? nullptr : &it->second;
}

TolerantText tolerant_return_text(std::string_view bytes, std::size_t pad_to) {
  TolerantText out;
  // Declared outside the branches because bytes is pointed at it and is read until the end of the
  // function.
  std::string converted;
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    const bool little = bytes[0] == '\xFF';
    converted = utf8_to_cp1252(utf16_to_utf8(bytes.substr(2), little));
    out.warnings.push_back(std::string("line 1: UTF-16 ") + (little ? "little" : "big") +
                           "-endian file converted to CP1252");
    bytes = converted;
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    converted = utf8_to_cp1252(bytes.substr(3));
    out.warnings.push_back("line 1: UTF-8 byte-order mark removed, text converted from UTF-8 to CP1252");
    bytes = converted;
  }
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    ++n;
    const std::size_t nl = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    } else if (nl != std::string_view::npos) {
      out.warnings.push_back(line_label(n) + "LF line end read as CR LF");
    } else {
      out.warnings.push_back(line_label(n) + "no line end after the last line, CR LF added");
    }
    out.bytes.append(line);
    // Empty lines are kept but not padded. With a width of 240, a line of 238 characters gets two
    // blanks and a warning.
    if (pad_to > 0 && !line.empty() && line.size() < pad_to) {
      out.warnings.push_back(line_label(n) + std::to_string(line.size()) + " characters, padded with blanks to " +
                             std::to_string(pad_to));
      out.bytes.append(pad_to - line.size(), ' ');
    }
    out.bytes.append("\r\n");
  }
  return out;
}

ReturnReading read_return(std::string_view suffix, std::string_view bytes) {
  // CNAB 240 files: every line is 240 wide, so shorter lines are padded to it (a file no line of
  // which is wider than 240, of a layout that reads CNAB 240 records).
  const ReturnDescription* d = find_return_description(suffix);
  bool reads_240 = false;
  if (d)
    for (const auto& r : d->records) reads_240 = reads_240 || r.width == 240;
  std::size_t longest = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t nl = std::min(bytes.find('\n', pos), bytes.size());
    std::size_t w = nl - pos;
    if (w > 0 && bytes[nl - 1] == '\r') --w;
    longest = std::max(longest, w);
    pos = nl + 1;
  }
  // A longest line of exactly 240 asks for padding even when the layout is unknown; a shorter one
  // does so only if the layout has 240-wide records. With a longest line of 400 the width is 0 and
  // nothing is padded.
  TolerantText text = tolerant_return_text(bytes, longest == 240 || (reads_240 && longest < 240) ? 240 : 0);
  ReturnReading out;
  out.warnings = std::move(text.warnings);
  if (!d) out.warnings.push_back("no record table is known for return layout " + std::string(suffix));
  std::string_view rest = text.bytes;
  std::size_t n = 0;
  while (!rest.empty()) {
    // Each line was given its CR LF by tolerant_return_text, so the search finds an end and the
    // two extra characters can be removed without a test.
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    ReturnLine l{++n, "", line.size(), {}};
    const ReturnRecord* rec = nullptr;
    std::size_t best = 0;
    if (d)
      for (const auto& r : d->records)
        if (const std::size_t f = fit(r, line); f > best) {
          rec = &r;
          best = f;
        }
    const auto add = [&](const Slice& s) {
      l.fields.push_back({s.from, s.to, std::string(s.name), s.conversion,
                          cp1252_to_utf8(RawSlice(line, s.from, s.to)), field_value(line, s)});
    };
    if (rec) {
      l.record = rec->name;
      // fit accepts up to nine characters past the width, so a line of 243 is still read as a 240
      // record and reported here.
      if (rec->width && line.size() != rec->width)
        out.warnings.push_back(line_label(n) + std::to_string(line.size()) + " characters, the record is " +
                               std::to_string(rec->width) + ": the characters past it are not read");
      // The fields by position; the positions no field reads between them are shown too.
      std::vector<Slice> fields = rec->fields;
      // Of two fields with the same start the wider comes first, as with columns 48 to 62 before
      // 48 to 55. Fields on identical columns keep their order in the table.
      std::stable_sort(fields.begin(), fields.end(), [](const Slice& a, const Slice& b) {
        return a.from != b.from ? a.from < b.from : a.to > b.to;
      });
      int next = 1;
      for (const Slice& s : fields) {
        if (s.from > next) add({kNotRead, next, s.from - 1, Conversion::text});
        add(s);
        // The maximum keeps overlapping fields from opening a false gap: after 48 to 62, next is
        // 63, and the field 48 to 55 does not pull it back.
        next = std::max(next, s.to + 1);
      }
      if (next <= static_cast<int>(line.size())) add({kNotRead, next, static_cast<int>(line.size()), Conversion::text});
    } else {
      // Without a description the reading has already warned once at the top, so the warning is
      // not repeated for each line.
      if (d) out.warnings.push_back(line_label(n) + "no record of the layout fits, line printed whole");
      add({"line", 1, static_cast<int>(line.size()), Conversion::text});
    }
    out.lines.push_back(std::move(l));
  }
  return out;
}

}  // namespace cobranca::retorno
