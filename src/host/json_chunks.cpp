/*
 * Moves a window of bytes over a JSON file and turns it into parse events, using one parser for
 * rows and another for the rest. walk_request descends through objects, reads lone values with
 * nlohmann, and on meeting an array hands control to rows(). There scan_row finds where each row
 * ends, complete rows gather into a run, and flush_run passes the run to simdjson and each row to
 * the callback. Token and run positions are indexes into the window, and fill shifts them whenever
 * it moves the bytes. A refusal can come after rows were already delivered, so a caller must be
 * ready to discard them.
 */
#include "host/json_chunks.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace cobranca::host {

namespace {

// Relaxed order is enough because this is a bare count that publishes no other data between
// threads.
std::atomic<std::size_t> fallback_count{0};

// JsonRefused keeps only the pointer, so the reason must outlive the throw; every call here passes
// a string literal.
[[noreturn]] void refuse(const char* why) { throw JsonRefused{why}; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of a scalar written without quotes (a number, true, false, null).
bool scalar_end(char c) {
  return blank(c) || c == ',' || c == '}' || c == ']' || c == ':' || c == '{' || c == '[' || c == '"';
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A JSON number exactly: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?. Answers whether it has
// a fraction or an exponent.
bool number_syntax(std::string_view s, bool& whole) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && s[i] == '-') ++i;
  if (i >= n || !digit(s[i])) return false;
  // A leading zero stands alone: for "01" the index stops at 1 while n is 2, so the final
  // comparison refuses it.
  if (s[i] == '0') {
    ++i;
  } else {
    while (i < n && digit(s[i])) ++i;
  }
  whole = true;
  if (i < n && s[i] == '.') {
    whole = false;
    ++i;
    if (i >= n || !digit(s[i])) return false;
    while (i < n && digit(s[i])) ++i;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    whole = false;
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= n || !digit(s[i])) return false;
    while (i < n && digit(s[i])) ++i;
  }
  return i == n;
}

}  // namespace

std::size_t JsonFileReader::fallbacks() { return fallback_count.load(std::memory_order_relaxed); }
void JsonFileReader::count_fallback() { fallback_count.fetch_add(1, std::memory_order_relaxed); }

struct JsonFileReader::Parser {
  simdjson::ondemand::parser parser;
  std::vector<char> chunk;
};

JsonFileReader::JsonFileReader(const std::string& path, std::size_t read_bytes)
    : read_bytes_(std::max<std::size_t>(read_bytes, 1)), parser_(std::make_unique<Parser>()) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) refuse("the file cannot be read");
  // The reads go straight into the window (no second buffer).
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // A run is at most about two reads long: room for that at once, so that runs of growing
  // length do not reallocate (and scatter) the parser's memory one after another.
  const std::size_t run = 2 * read_bytes_ + 4096;
  // The two extra bytes are the '[' and ']' that flush_run puts around a run. simdjson also reads
  // past the end of its input, hence the padding on the chunk.
  if (parser_->parser.allocate(run + 2) != simdjson::SUCCESS) refuse("no memory for the parser");
  parser_->chunk.resize(run + 2 + simdjson::SIMDJSON_PADDING);
  buf_.reserve(2 * read_bytes_ + 4096);
}

// Defined here because unique_ptr needs the complete Parser type to delete it.
JsonFileReader::~JsonFileReader() {
  if (file_) std::fclose(file_);
}

// Drops the window and every position in it, and clears eof_ so that reading can resume after the
// end was reached. To read an array again, seek to the offset of its '[', take it with expect and
// call rows().
void JsonFileReader::seek(std::uint64_t offset) {
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) refuse("the file cannot be read");
  base_ = offset;
  pos_ = end_ = 0;
  eof_ = false;
  token_ = run_start_ = run_end_ = npos;
  run_rows_ = 0;
}

// Reads more of the file after the bytes held, keeping those from the token, the run or the
// cursor on; answers false at the end of the file. A run of whole rows as long as a read goes to
// the parser first, so that the bytes held stay about two reads long.
bool JsonFileReader::fill() {
  if (eof_) return false;
  // Flushing resets run_start_, so the run's bytes no longer hold back the move below. This can
  // call the row callback from within any read made during rows(), and its Stop then passes
  // through here.
  if (run_rows_ > 0 && run_end_ - run_start_ >= read_bytes_) flush_run();
  // Unset positions are npos, the largest value, so they never win the minimum. With end_ and pos_
  // at 200, token_ at 121 and no run, 79 bytes move to the front, pos_ becomes 79 and base_ grows
  // by 121, which leaves offset() unchanged.
  const std::size_t keep = std::min({pos_, token_, run_start_});
  if (keep > 0) {
    std::memmove(buf_.data(), buf_.data() + keep, end_ - keep);
    end_ -= keep;
    pos_ -= keep;
    base_ += keep;
    for (std::size_t* p : {&token_, &run_start_, &run_end_})
      if (*p != npos) *p -= keep;
  }
  // The buffer grows when a token or row is longer than the window. Growing or moving it
  // invalidates pointers and views into buf_, so callers must form them again after a fill.
  if (buf_.size() < end_ + read_bytes_) buf_.resize(end_ + read_bytes_);
  const std::size_t n = std::fread(buf_.data() + end_, 1, read_bytes_, file_);
  if (n == 0) {
    if (std::ferror(file_)) refuse("the file cannot be read");
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

int JsonFileReader::peek() {
  for (;;) {
    while (pos_ < end_ && blank(buf_[pos_])) ++pos_;
    // The cast keeps a byte such as 0xFF at 255, distinct from the -1 that means end of file.
    if (pos_ < end_) return static_cast<unsigned char>(buf_[pos_]);
    if (!fill()) return -1;
  }
}

void JsonFileReader::expect(char c) {
  if (peek() != static_cast<unsigned char>(c)) refuse("unexpected character");
  ++pos_;
}

void JsonFileReader::expect_end() {
  if (peek() != -1) refuse("text after the request");
}

// The view includes both quotes and leaves escapes undecoded. It points into buf_, so it holds
// only until the next call that may read more.
std::string_view JsonFileReader::string_token() {
  if (peek() != '"') refuse("a string was expected");
  // Setting token_ makes fill keep the string from its opening quote, however many reads it spans.
  token_ = pos_++;
  for (;;) {
    if (pos_ >= end_ && !fill()) refuse("the file ends in a string");
    const char c = buf_[pos_++];
    if (c == '"') break;
    // The byte after a backslash is skipped unseen, so an escaped quote does not end the string.
    // It may lie in the next read, hence the second check for more bytes.
    if (c == '\\') {
      if (pos_ >= end_ && !fill()) refuse("the file ends in a string");
      ++pos_;
    }
  }
  const std::string_view t(buf_.data() + token_, pos_ - token_);
  token_ = npos;
  return t;
}

std::string_view JsonFileReader::scalar_token() {
  if (peek() < 0) refuse("the file ends before a value");
  token_ = pos_;
  for (;;) {
    // The end of the file ends a scalar without an error, since nothing else marks where a number
    // at the very end stops.
    if (pos_ >= end_ && !fill()) break;
    if (scalar_end(buf_[pos_])) break;
    ++pos_;
  }
  const std::string_view t(buf_.data() + token_, pos_ - token_);
  token_ = npos;
  // Empty when the cursor is already on a delimiter, as with a ',' where a value should be.
  if (t.empty()) refuse("a value was expected");
  return t;
}

// From the row's '{' (at the cursor, held as the token) past its '}'. Inside a string a
// backslash takes the byte after it (so a string ends at the first quote after an even run of
// backslashes, as the parser reads it); a row holding an object or an array is refused (the
// requests have none). Sixteen bytes at a time where they hold no backslash.
void JsonFileReader::scan_row() {
  // Steps over the row's own '{', which would otherwise be refused as a nested object.
  ++pos_;
  bool in_string = false;
  bool escaped = false;  // the byte before was a backslash inside a string
  // One byte; answers true at the row's end.
  const auto step = [&](char c) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      return false;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '}') {
      return true;
    } else if (c == '{' || c == '[') {
      refuse("a row holds an object or an array");
    }
    return false;
  };
  for (;;) {
    if (pos_ >= end_ && !fill()) refuse("the file ends in a row");
    // Taken again on each turn because fill may have moved or reallocated the buffer; in_string
    // and escaped carry over from the bytes before.
    const char* const start = buf_.data();
    const char* p = start + pos_;
    const char* const e = start + end_;
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    const __m128i close = _mm_set1_epi8('}'), open = _mm_set1_epi8('{'), bracket = _mm_set1_epi8('[');
    while (e - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
      // The quote mask cannot tell an escaped quote from a real one, so a block that holds a
      // backslash, or follows one still pending, goes through step byte by byte.
      if (escaped || _mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)) != 0) {
        for (int i = 0; i < 16; ++i) {
          if (step(p[i])) {
            pos_ = static_cast<std::size_t>(p + i + 1 - start);
            return;
          }
        }
        p += 16;
        continue;
      }
      // Only a quote can end a string, so a block inside one with neither quote nor backslash
      // changes nothing.
      if (in_string && quotes == 0) {
        p += 16;
        continue;
      }
      const __m128i special =
          _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, bracket)));
      unsigned bits = quotes | static_cast<unsigned>(_mm_movemask_epi8(special));
      // Visits the marked bytes from the lowest up, clearing each bit as it goes. For "a}":1} the
      // marks are 0, 2, 3 and 6: the quote at 0 opens a string, the brace at 2 is ignored, the
      // quote at 3 closes it and the brace at 6 ends the row.
      while (bits) {
        const int i = __builtin_ctz(bits);
        bits &= bits - 1;
        if ((quotes >> i) & 1u) {
          in_string = !in_string;
        } else if (!in_string) {
          if (p[i] != '}') refuse("a row holds an object or an array");
          pos_ = static_cast<std::size_t>(p + i + 1 - start);
          return;
        }
      }
      p += 16;
    }
#endif
    // Takes the last bytes, fewer than 16 after the block loop, or the whole window without SSE2.
    for (; p < e; ++p) {
      if (step(*p)) {
        pos_ = static_cast<std::size_t>(p + 1 - start);
        return;
      }
    }
    pos_ = end_;
  }
}

bool JsonFileReader::rows(const std::function<bool(const std::vector<JsonCell>&)>& row) {
  row_ = &row;
  run_start_ = run_end_ = npos;
  run_rows_ = 0;
  try {
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      if (peek() != '{') refuse("a row was expected");
      token_ = pos_;
      scan_row();
      // A run starts at this row if none is open, including when a fill inside scan_row has just
      // flushed the previous one. Later rows extend it, and the commas between them stay in its
      // bytes.
      if (run_start_ == npos) run_start_ = token_;
      token_ = npos;
      // The end and the count must both cover this row before the peek below, which may read more
      // and flush the run.
      run_end_ = pos_;
      ++run_rows_;
      const int c = peek();
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c != ']') refuse("',' or ']' was expected after a row");
      ++pos_;
      // Delivers the last rows, which never reached the length that makes fill flush them.
      flush_run();
      return true;
    }
  } catch (const Stop&) {
    // The cursor is by now past rows that were cut but not delivered, so seek() is needed before
    // reading on.
    run_start_ = run_end_ = npos;
    run_rows_ = 0;
    return false;
  }
}

// The run's rows through simdjson, wrapped as an array.
void JsonFileReader::flush_run() {
  if (run_rows_ == 0) return;
  const std::size_t len = run_end_ - run_start_;
  auto& chunk = parser_->chunk;
  if (chunk.size() < len + 2 + simdjson::SIMDJSON_PADDING) chunk.resize(len + 2 + simdjson::SIMDJSON_PADDING);
  chunk[0] = '[';
  // The run {"a":1},{"b":2} is 15 bytes long and becomes the 17-byte array [{"a":1},{"b":2}].
  std::memcpy(chunk.data() + 1, buf_.data() + run_start_, len);
  chunk[len + 1] = ']';
  const std::size_t expected = run_rows_;
  // Cleared before any row is delivered, so that an exception from the callback cannot leave the
  // run to be parsed twice.
  run_start_ = run_end_ = npos;
  run_rows_ = 0;
  std::size_t seen = 0;
  try {
    using simdjson::ondemand::json_type;
    simdjson::ondemand::document doc = parser_->parser.iterate(chunk.data(), len + 2, chunk.size());
    for (auto element : doc.get_array()) {
      simdjson::ondemand::object object = element.get_object();
      // The cells are views into the chunk and simdjson's string buffer, and the vector is reused
      // for each row. A callback that wants to keep a value must copy it.
      cells_.clear();
      for (auto field : object) {
        const std::string_view key = field.unescaped_key();
        simdjson::ondemand::value v = field.value();
        switch (v.type()) {
          case json_type::string:
            cells_.push_back({key, std::string_view(v.get_string()), JsonKind::string});
            break;
          case json_type::number: {
            std::string_view t = v.raw_json_token();
            while (!t.empty() && blank(t.back())) t.remove_suffix(1);
            bool whole = false;
            if (!number_syntax(t, whole)) refuse("not a number");
            // The request reader keeps a whole number as its value written again (the same
            // text but for "-0") and any other as written, refusing one beyond a double.
            bool fits = false;
            // Whole numbers are tried as 64-bit, signed only with a minus sign.
            // 18446744073709551616 is one too large for unsigned, so it falls through to the
            // double check and keeps its text; 1e400 becomes infinite there and is refused.
            if (whole) {
              const char* first = t.data();
              const char* last = t.data() + t.size();
              if (t[0] == '-') {
                std::int64_t v64 = 0;
                fits = std::from_chars(first, last, v64).ec == std::errc();
              } else {
                std::uint64_t u64 = 0;
                fits = std::from_chars(first, last, u64).ec == std::errc();
              }
              if (fits && t == "-0") t = "0";
            }
            if (!fits) {
              // strtod needs a terminated string, which a view into the chunk is not.
              number_.assign(t);
              if (!std::isfinite(std::strtod(number_.c_str(), nullptr))) refuse("a number beyond a double");
            }
            cells_.push_back({key, t, JsonKind::number});
            break;
          }
          case json_type::boolean:
            cells_.push_back({key, std::string_view(bool(v.get_bool()) ? "1" : "0"), JsonKind::boolean});
            break;
          case json_type::null:
            // type() goes by the first character alone, so the word itself still has to be
            // checked.
            if (!bool(v.is_null())) refuse("not null");
            cells_.push_back({key, std::nullopt, JsonKind::null});
            break;
          default:
            refuse("a row holds an object or an array");
        }
      }
      ++seen;
      if (!(*row_)(cells_)) throw Stop{};
    }
  } catch (const simdjson::simdjson_error&) {
    refuse("simdjson refused the rows");
  }
  // scan_row and simdjson find row boundaries independently; differing counts mean that the cut
  // cannot be relied on.
  if (seen != expected) refuse("the rows were not cut as simdjson reads them");
}

namespace {

constexpr int kMaxDepth = 16;
constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

// A value outside the rows, read by nlohmann itself (there are few).
void scalar_event(std::string_view raw, nlohmann::json_sax<nlohmann::json>& sax) {
  // With exceptions off, malformed text gives a discarded value, which lands in the default case
  // and is refused.
  nlohmann::json j = nlohmann::json::parse(raw.begin(), raw.end(), nullptr, false);
  bool ok = false;
  switch (j.type()) {
    case nlohmann::json::value_t::string: ok = sax.string(j.get_ref<std::string&>()); break;
    case nlohmann::json::value_t::number_integer: ok = sax.number_integer(j.get<std::int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned: ok = sax.number_unsigned(j.get<std::uint64_t>()); break;
    case nlohmann::json::value_t::number_float: {
      std::string text(raw);
      ok = sax.number_float(j.get<double>(), text);
      break;
    }
    case nlohmann::json::value_t::boolean: ok = sax.boolean(j.get<bool>()); break;
    case nlohmann::json::value_t::null: ok = sax.null(); break;
    default: refuse("not a value");
  }
  if (!ok) refuse("the reader stopped");
}

// Recurses only through object members, since arrays go to rows(). A sax handler that answers
// false ends the walk as JsonRefused rather than as a quiet stop.
void walk_value(JsonFileReader& in, nlohmann::json_sax<nlohmann::json>& sax,
                const std::function<bool(std::uint64_t)>& array_started, int depth) {
  if (depth > kMaxDepth) refuse("too deep");
  // Declared outside the row callback so that their storage is reused from cell to cell; sax takes
  // its strings by non-const reference.
  std::string key, value;
  const auto check = [](bool ok) {
    if (!ok) refuse("the reader stopped");
  };
  switch (in.peek()) {
    case '{': {
      in.expect('{');
      check(sax.start_object(kUnknownSize));
      if (in.peek() == '}') {
        in.expect('}');
        check(sax.end_object());
        return;
      }
      for (;;) {
        // Parsing the raw token, quotes included, decodes the escapes in the key as nlohmann does.
        nlohmann::json k = nlohmann::json::parse(in.string_token(), nullptr, false);
        if (!k.is_string()) refuse("not a key");
        check(sax.key(k.get_ref<std::string&>()));
        in.expect(':');
        walk_value(in, sax, array_started, depth + 1);
        if (in.peek() == ',') {
          in.expect(',');
          continue;
        }
        in.expect('}');
        check(sax.end_object());
        return;
      }
    }
    case '[': {
      // peek has already skipped the blanks, so this is the offset of the '[' itself; it must be
      // taken before expect moves on.
      const std::uint64_t at = in.offset();
      in.expect('[');
      check(sax.start_array(kUnknownSize));
      const bool values = array_started(at);
      in.rows([&](const std::vector<JsonCell>& row) {
        check(sax.start_object(kUnknownSize));
        for (const JsonCell& c : row) {
          key.assign(c.key);
          check(sax.key(key));
          // flush_run has checked the value by this point, so handing over null skips only the
          // copy.
          if (!values) {
            check(sax.null());
            continue;
          }
          switch (c.kind) {
            case JsonKind::string: check(sax.string(value.assign(*c.value))); break;
            case JsonKind::number: check(sax.number_float(0.0, value.assign(*c.value))); break;
            case JsonKind::boolean: check(sax.boolean(*c.value == "1")); break;
            case JsonKind::null: check(sax.null()); break;
          }
        }
        check(sax.end_object());
        return true;
      });
      check(sax.end_array());
      return;
    }
    case '"':
      scalar_event(in.string_token(), sax);
      return;
    case -1:
      refuse("the file ends before a value");
    default:
      scalar_event(in.scalar_token(), sax);
      return;
  }
}

}  // namespace

void walk_request(JsonFileReader& in, nlohmann::json_sax<nlohmann::json>& sax,
                  const std::function<bool(std::uint64_t offset)>& array_started) {
  walk_value(in, sax, array_started, 0);
  // Without this, text after the top-level value would go unnoticed, as walk_value stops at the
  // value's end.
  in.expect_end();
}

}  // namespace cobranca::host
