#include "host/csv_reader.h"

#include <csv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory_resource>

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "common/errors.h"
#include "common/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define COBRANCA_CSV_AVX2 1
#endif

namespace cobranca::host {
namespace {

// Bytes past the read buffer's end that the line splitter may load (never used as data).
constexpr std::size_t kPad = 64;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to size bytes, as many as the file still has (fewer only at its end or on an error,
// which sets failed).
std::size_t fill(int fd, char* out, std::size_t size, bool& failed) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  return done;
}

// Where the bytes a plain line is split on are in 64 bytes from s (bit i: byte i); only the
// first avail bytes count. Loads all 64 bytes (the read buffer's padding covers them).
struct Marks {
  std::uint64_t sep = 0, quote = 0, line_end = 0;
};

inline void keep_first(Marks& m, std::size_t avail) {
  if (avail < 64) {
    const std::uint64_t kept = (std::uint64_t{1} << avail) - 1;
    m.sep &= kept;
    m.quote &= kept;
    m.line_end &= kept;
  }
}

Marks marks_portable(const char* s, std::size_t avail, char sep) {
  Marks m;
#if defined(__SSE2__)
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    const auto bits = [&](char c) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))))
             << (16 * k);
    };
    m.sep |= bits(sep);
    m.quote |= bits('"');
    m.line_end |= bits('\r') | bits('\n');
  }
#else
  for (std::size_t i = 0; i < 64 && i < avail; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (s[i] == sep) m.sep |= bit;
    else if (s[i] == '"') m.quote |= bit;
    else if (s[i] == '\r' || s[i] == '\n') m.line_end |= bit;
  }
#endif
  keep_first(m, avail);
  return m;
}

#if defined(COBRANCA_CSV_AVX2)
// The same 32 bytes at a time, on processors that have AVX2 (chosen when the reading starts).
__attribute__((target("avx2"))) std::uint64_t avx2_bits(__m256i lo, __m256i hi, char c) {
  const __m256i k = _mm256_set1_epi8(c);
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, k)));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, k)));
  return std::uint64_t{low} | (std::uint64_t{high} << 32);
}

__attribute__((target("avx2"))) Marks marks_avx2(const char* s, std::size_t avail, char sep) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
  Marks m;
  m.sep = avx2_bits(lo, hi, sep);
  m.quote = avx2_bits(lo, hi, '"');
  m.line_end = avx2_bits(lo, hi, '\r') | avx2_bits(lo, hi, '\n');
  keep_first(m, avail);
  return m;
}
#endif

using MarksFunction = Marks (*)(const char*, std::size_t, char);

MarksFunction choose_marks(bool wide) {
#if defined(COBRANCA_CSV_AVX2)
  if (wide && __builtin_cpu_supports("avx2")) return &marks_avx2;
#else
  (void)wide;
#endif
  return &marks_portable;
}

// A separator as the messages name it.
std::string separator_name(char c) { return c == '\t' ? std::string("tab") : std::string(1, c); }

class Reader {
 public:
  Reader(const std::string& path, CsvRowSink& sink, const CsvReadOptions& options)
      : path_(path), sink_(sink), options_(options) {
    if (options_.buffer_bytes == 0) options_.buffer_bytes = 1;
  }

  CsvReadResult run() {
    CsvReadResult result;
    // Read with the system calls straight into the buffer (no stdio buffer nor its allocation on
    // the reading thread).
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    const FdCloser closer{fd};
    if (fd < 0) {
      result.error = "cannot read rows file " + path_;
      return result;
    }
    // CSV_STRICT_FINI: a quote still open at the end of the file is an error, not a cell.
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
      throw Error("cannot initialise the CSV parser");
    struct ParserFree {
      csv_parser* p;
      ~ParserFree() { csv_free(p); }
    } parser_free{&parser_};
    // Blanks and tabs are part of a cell, quoted or not.
    csv_set_space_func(&parser_, [](unsigned char) { return 0; });

    struct stat st {};
    const std::uint64_t file_size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // The buffer's memory comes from the caller when it has some to give (it is only read where
    // bytes were read into it; the padding past its end is cleared).
    // A file smaller than the buffer is read in one go into a buffer of its size.
    if (S_ISREG(st.st_mode) && file_size + 1 < options_.buffer_bytes)
      options_.buffer_bytes = static_cast<std::size_t>(file_size) + 1;
    std::pmr::polymorphic_allocator<char> alloc(options_.memory ? options_.memory : std::pmr::get_default_resource());
    const std::size_t buf_size = options_.buffer_bytes + kPad;
    struct Buffer {
      std::pmr::polymorphic_allocator<char>& alloc;
      std::size_t size;
      char* data;
      ~Buffer() { alloc.deallocate(data, size); }
    } buf{alloc, buf_size, alloc.allocate(buf_size)};
    std::memset(buf.data + options_.buffer_bytes, 0, kPad);
    bool read_failed = false;
    try {
      // The first line first: the separator is told from it (unless given), and a byte order
      // mark before it is no part of the first name.
      std::string head;
      std::size_t n = 0;
      while (!header_line_complete(head) && head.size() < kHeadBytes &&
             (n = fill(fd, buf.data, options_.buffer_bytes, read_failed)) > 0)
        head.append(buf.data, n);
      separator_ = options_.separator ? options_.separator : csv_separator_of(skip_bom(head));
      csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
      if (!head.empty()) {
        const std::string_view text = skip_bom(head);
        const std::size_t len = text.size();
        std::string padded(text);
        padded.append(kPad, '\0');
        feed(padded.data(), len);
        if (!halted()) sink_.first_read(head, file_size);
      }
      while (!halted() && !read_failed && (n = fill(fd, buf.data, options_.buffer_bytes, read_failed)) > 0)
        feed(buf.data, n);
      if (!halted() && read_failed) {
        result.error = "cannot read rows file " + path_;
        return result;
      }
      if (!halted() && csv_fini(&parser_, on_field, on_row, this) != 0 && error_.empty())
        error_ = "line " + std::to_string(line_) + ": " + csv_strerror(csv_error(&parser_));
    } catch (const std::exception& e) {
      if (error_.empty()) error_ = e.what();
    }
    result.rows = rows_;
    if (!error_.empty()) {
      result.error = path_ + ": " + error_;
    } else if (stopped_) {
      result.stopped = true;
    } else if (in_header_) {
      result.error = path_ + ": no header row";
    }
    return result;
  }

 private:
  bool halted() const { return stopped_ || !error_.empty(); }

  // ---- what a row becomes (the same for both ways of splitting it)

  void header_name(std::string_view v) {
    std::string name(trim(v));
    if (header_.empty() && name.size() >= 3 && name.compare(0, 3, "\xEF\xBB\xBF") == 0) name.erase(0, 3);
    header_.push_back(std::move(name));
  }

  void end_header() {
    // One name that holds a separator: the file's cells are split at another character.
    if (header_.size() == 1 && header_[0].find_first_of(",;\t|") != std::string::npos) {
      std::string shown = header_[0];
      if (utf8_length(shown) > 60) shown = shown.substr(0, utf8_offset(shown, 57)) + "...";
      for (char& c : shown)
        if (c == '\t') c = ' ';
      error_ = "line " + std::to_string(line_) + ": the header row reads as one column, \"" + shown +
               "\", when split at \"" + separator_name(separator_) +
               "\"; give the file's separator with --delimiter";
      return;
    }
    in_header_ = false;
    table_ = sink_.header(header_);
    if (!table_) stopped_ = true;
    ++line_;
  }

  bool kept() const { return rows_ >= options_.skip_rows; }

  void end_data_row() {
    ++rows_;
    ++line_;
    if (rows_ > options_.skip_rows) {
      table_ = sink_.row_read(rows_);
      if (!table_) stopped_ = true;
    }
  }

  void too_many_cells() { error_ = "line " + std::to_string(line_) + ": more cells than header columns"; }

  // ---- rows from libcsv, a cell at a time (its callbacks are C: errors are recorded, not thrown)

  void field(std::string_view v) {
    if (in_header_) {
      header_name(v);
      return;
    }
    if (col_ >= header_.size()) {
      too_many_cells();
      return;
    }
    if (kept()) {
      if (col_ == 0) table_->begin_row();
      table_->cell(v);
    }
    ++col_;
  }

  void row() {
    if (in_header_) {
      end_header();
      return;
    }
    if (kept()) {
      if (col_ == 0) table_->begin_row();
      table_->end_row();
    }
    col_ = 0;
    end_data_row();
  }

  static void on_field(void* s, std::size_t len, void* data) {
    auto* r = static_cast<Reader*>(data);
    if (r->halted()) return;
    try {
      r->field(std::string_view(static_cast<const char*>(s), len));
    } catch (const std::exception& e) {
      r->error_ = e.what();
    }
  }

  static void on_row(int, void* data) {
    auto* r = static_cast<Reader*>(data);
    ++r->csv_rows_;
    if (r->halted()) return;
    try {
      r->row();
    } catch (const std::exception& e) {
      r->error_ = e.what();
    }
  }

  // Hands bytes to libcsv. A row it ends can only end at the last byte given (callers give it up
  // to a line end at most), after which it is between rows again.
  void parse(const char* s, std::size_t len) {
    const std::size_t ended = csv_rows_;
    if (csv_parse(&parser_, s, len, on_field, on_row, this) != len) {
      if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + csv_strerror(csv_error(&parser_));
      return;
    }
    in_csv_ = csv_rows_ == ended;
  }

  // ---- lines without a quote, split here

  // A whole line (not empty, no line end, no quote); the first count of cuts_ are the places
  // of its separators.
  void plain_row(const char* line, std::size_t len, std::size_t count) {
    const std::span<const std::uint32_t> cuts(cuts_.data(), count);
    if (in_header_) {
      std::size_t from = 0;
      for (const std::uint32_t cut : cuts) {
        header_name(std::string_view(line + from, cut - from));
        from = cut + 1;
      }
      header_name(std::string_view(line + from, len - from));
      end_header();
      return;
    }
    if (count >= header_.size()) {
      too_many_cells();
      return;
    }
    if (kept()) table_->add_split_row(std::string_view(line, len), cuts);
    end_data_row();
  }

  // Splits the whole lines from pos on, 64 bytes at a time; stops at the first line libcsv must
  // read (one with a quote, or the unfinished one at the end), which it marks for libcsv.
  // Answers where it stopped.
  std::size_t split_lines(const char* p, std::size_t pos, std::size_t n) {
    std::size_t line = pos;
    std::size_t count = 0;  // separators of the line so far, in cuts_
    for (std::size_t c = pos; c < n; c += 64) {
      Marks m = marks_(p + c, n - c, separator_);
      for (;;) {
        const std::uint64_t end_bit = m.line_end & (0 - m.line_end);  // the next line end, or 0
        const std::uint64_t before = end_bit ? end_bit - 1 : ~std::uint64_t{0};
        if (m.quote & before) {
          in_csv_ = true;
          return line;
        }
        std::uint64_t seps = m.sep & before;
        if (cuts_.size() < count + 64) cuts_.resize(count + 64);
        std::uint32_t* out = cuts_.data() + count;
        for (; seps; seps &= seps - 1)
          *out++ = static_cast<std::uint32_t>(c + static_cast<std::size_t>(__builtin_ctzll(seps)) - line);
        count = static_cast<std::size_t>(out - cuts_.data());
        if (!end_bit) break;
        const std::size_t j = c + static_cast<std::size_t>(__builtin_ctzll(end_bit));
        if (j > line) {
          plain_row(p + line, j - line, count);
          if (halted()) return n;
        }
        count = 0;
        line = j + 1;
        const std::uint64_t after = ~(end_bit | before);
        m.line_end &= after;
        m.sep &= after;
        m.quote &= after;
      }
    }
    if (line < n) in_csv_ = true;
    return line;
  }

  // Just past the next CR or LF from pos on, or n.
  static std::size_t after_line_end(const char* p, std::size_t pos, std::size_t n) {
    std::size_t i = pos;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
      if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask)) + 1;
    }
#endif
    for (; i < n; ++i)
      if (p[i] == '\r' || p[i] == '\n') return i + 1;
    return n;
  }

  void feed(const char* p, std::size_t n) {
    if (!options_.split_plain_lines) {
      parse(p, n);
      return;
    }
    std::size_t pos = 0;
    while (pos < n && !halted()) {
      if (in_csv_) {
        // libcsv reads on to the next line end; its row may go on past it (a quoted line end).
        const std::size_t end = after_line_end(p, pos, n);
        parse(p + pos, end - pos);
        pos = end;
      } else {
        pos = split_lines(p, pos, n);
      }
    }
  }

  // The bytes read before the header row is known are held at most this long.
  static constexpr std::size_t kHeadBytes = 1 << 20;

  // Whether the bytes hold the end of the first line that is not empty (outside quotes).
  static bool header_line_complete(std::string_view head) {
    bool quoted = false, content = false;
    for (const char c : head) {
      if (c == '"') quoted = !quoted;
      if (!quoted && (c == '\r' || c == '\n')) {
        if (content) return true;
      } else {
        content = true;
      }
    }
    return false;
  }

  static std::string_view skip_bom(std::string_view s) {
    return s.substr(0, 3) == "\xEF\xBB\xBF" ? s.substr(3) : s;
  }

  const std::string& path_;
  CsvRowSink& sink_;
  CsvReadOptions options_;
  char separator_ = ',';
  csv_parser parser_{};
  bool in_csv_ = false;       // libcsv must read the next bytes (it may be inside a row)
  std::size_t csv_rows_ = 0;  // rows libcsv ended
  std::vector<std::uint32_t> cuts_;
  const MarksFunction marks_ = choose_marks(options_.wide_scan);

  TextTable* table_ = nullptr;
  bool in_header_ = true;
  std::vector<std::string> header_;
  std::size_t col_ = 0;
  std::size_t line_ = 1;
  std::size_t rows_ = 0;
  bool stopped_ = false;
  std::string error_;  // without the file's name
};

}  // namespace

char csv_separator_of(std::string_view header) {
  std::size_t commas = 0, semicolons = 0;
  bool quoted = false, content = false;
  for (const char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\r' || c == '\n') {
      if (content) break;
      continue;
    }
    content = true;
    commas += c == ',';
    semicolons += c == ';';
  }
  return semicolons > commas ? ';' : ',';
}

char parse_csv_separator(std::string_view text) {
  if (text == "tab" || text == "\\t" || text == "\t") return '\t';
  if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n' || text[0] == '\0')
    throw InputError("--delimiter takes one character such as ; or , (or the word tab), not '" + std::string(text) + "'");
  return text[0];
}

CsvReadResult read_rows_csv(const std::string& path, CsvRowSink& sink, const CsvReadOptions& options) {
  return Reader(path, sink, options).run();
}

}  // namespace cobranca::host
