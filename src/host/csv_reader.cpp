#include "host/csv_reader.h"

#include <csv.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/errors.h"
#include "common/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cobranca::host {
namespace {

// Bytes past the read buffer's end that the line splitter may load (never used as data).
constexpr std::size_t kPad = 16;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

class Reader {
 public:
  Reader(const std::string& path, CsvRowSink& sink, const CsvReadOptions& options)
      : path_(path), sink_(sink), options_(options) {
    if (options_.buffer_bytes == 0) options_.buffer_bytes = 1;
  }

  CsvReadResult run() {
    CsvReadResult result;
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path_.c_str(), "rb"));
    if (!f) {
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
    const std::uint64_t file_size =
        ::fstat(::fileno(f.get()), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    std::vector<char> buf(options_.buffer_bytes + kPad, '\0');
    bool first = true;
    try {
      std::size_t n;
      while (!halted() && (n = std::fread(buf.data(), 1, options_.buffer_bytes, f.get())) > 0) {
        feed(buf.data(), n);
        if (first && !halted()) sink_.first_read(std::string_view(buf.data(), n), file_size);
        first = false;
      }
      if (!halted() && std::ferror(f.get())) {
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

  // A whole line (not empty, no line end, no quote); cuts_ holds the places of its commas.
  void plain_row(const char* line, std::size_t len) {
    if (in_header_) {
      std::size_t from = 0;
      for (const std::uint32_t cut : cuts_) {
        header_name(std::string_view(line + from, cut - from));
        from = cut + 1;
      }
      header_name(std::string_view(line + from, len - from));
      end_header();
      return;
    }
    if (cuts_.size() >= header_.size()) {
      too_many_cells();
      return;
    }
    if (kept()) table_->add_split_row(std::string_view(line, len), cuts_);
    end_data_row();
  }

  // The places of the bytes a plain line is split on (comma, quote, CR, LF) from pos on, in order;
  // n after the last. Reads up to 15 bytes past n (the buffer's padding), never uses them.
  class Specials {
   public:
    Specials(const char* p, std::size_t pos, std::size_t n) : p_(p), n_(n), at_(pos) {
#if defined(__SSE2__)
      mask_ = pos < n ? load(pos) : 0u;
#endif
    }
    std::size_t next() {
#if defined(__SSE2__)
      while (mask_ == 0) {
        at_ += 16;
        if (at_ >= n_) return n_;
        mask_ = load(at_);
      }
      const std::size_t j = at_ + static_cast<std::size_t>(__builtin_ctz(mask_));
      mask_ &= mask_ - 1;
      return j;
#else
      for (; at_ < n_; ++at_) {
        const char c = p_[at_];
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return at_++;
      }
      return n_;
#endif
    }

   private:
#if defined(__SSE2__)
    unsigned load(std::size_t i) const {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + i));
      const __m128i hits =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      if (n_ - i < 16) mask &= (1u << (n_ - i)) - 1u;
      return mask;
    }
    unsigned mask_ = 0;
#endif
    const char* p_;
    std::size_t n_;
    std::size_t at_;
  };

  // Splits the whole lines from pos on; stops at the first line libcsv must read (one with a
  // quote, or the unfinished one at the end), which it marks for libcsv. Answers where it stopped.
  std::size_t split_lines(const char* p, std::size_t pos, std::size_t n) {
    std::size_t line = pos;
    cuts_.clear();
    Specials specials(p, pos, n);
    for (std::size_t j; (j = specials.next()) < n;) {
      const char c = p[j];
      if (c == ',') {
        cuts_.push_back(static_cast<std::uint32_t>(j - line));
      } else if (c == '"') {
        in_csv_ = true;
        return line;
      } else {
        if (j > line) {
          plain_row(p + line, j - line);
          if (halted()) return n;
        }
        cuts_.clear();
        line = j + 1;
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

  const std::string& path_;
  CsvRowSink& sink_;
  CsvReadOptions options_;
  csv_parser parser_{};
  bool in_csv_ = false;       // libcsv must read the next bytes (it may be inside a row)
  std::size_t csv_rows_ = 0;  // rows libcsv ended
  std::vector<std::uint32_t> cuts_;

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

CsvReadResult read_rows_csv(const std::string& path, CsvRowSink& sink, const CsvReadOptions& options) {
  return Reader(path, sink, options).run();
}

}  // namespace cobranca::host
