// The rows CSV reader: lines without a quote are split directly, everything else by libcsv. For
// every tricky input both give the same rows or the same error, loaded whole and streamed in
// blocks, at every read-buffer size from one byte up (so each line also straddles a buffer's end
// and runs past a buffer).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "host/csv_reader.h"
#include "host/request_file.h"
#include "host/row_stream.h"

namespace cobranca {
namespace {

namespace fs = std::filesystem;
using host::CsvReadOptions;
using host::TextTable;

std::string write_temp(const std::string& name, const std::string& text) {
  const auto dir = fs::temp_directory_path() / ("cobranca-csv-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto p = dir / name;
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

// Rows as text: a line per row, cells joined by '|', a null cell as '~'; or "error: MESSAGE"
// (the file's name taken out of the message).
std::string render(Dataset& d, const std::vector<std::string>& columns) {
  std::vector<Field> fields;
  for (const auto& c : columns) fields.push_back(d.find_field(c));
  std::string out;
  for (d.first(); !d.eof(); d.next()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out += '|';
      out += d.is_null(fields[i]) ? std::string("~") : std::string(d.text(fields[i]));
    }
    out += '\n';
  }
  return out;
}

std::string error_text(const std::string& what, const std::string& path) {
  std::string e = what;
  for (std::size_t at; (at = e.find(path)) != std::string::npos;) e.replace(at, path.size(), "FILE");
  return "error: " + e;
}

// Loaded whole; the header's columns go to columns.
std::string loaded(const std::string& path, const CsvReadOptions& options, std::vector<std::string>* columns) {
  try {
    TextTable t("rows");
    host::load_rows_csv(path, t, options);
    if (columns) *columns = t.input_columns();
    return render(t, t.input_columns());
  } catch (const InputError& e) {
    return error_text(e.what(), path);
  }
}

// Streamed in blocks of one to three rows, walked twice (the second walk re-reads the file after
// the first block); both walks must read the same.
std::string streamed(const std::string& path, const CsvReadOptions& options, const std::vector<std::string>& columns) {
  try {
    host::RowStreamOptions small{.first_block_rows = 2, .block_rows = 3, .block_bytes = 16, .queued_blocks = 1, .csv = options};
    host::CsvRowStream rows(path, "rows", {}, small);
    const std::string first = render(rows, columns);
    const std::string again = render(rows, columns);
    if (again != first) return "second walk: " + again;
    return first;
  } catch (const InputError& e) {
    return error_text(e.what(), path);
  }
}

struct Case {
  const char* id;
  std::string text;
  std::string rows;  // as render() gives them
};

const std::string kLong(700, 'x');

const Case kCases[] = {
    {"line ends mixed", "A,B\r\n1,2\n3,4\r5,6\r\n7,8", "1|2\n3|4\n5|6\n7|8\n"},
    {"blank lines anywhere", "\r\n\nA,B\r\n\r\n\n1,2\r\r\n\n3,4\n\n\r\n", "1|2\n3|4\n"},
    {"no line end after the last row", "A,B\r\n1,2", "1|2\n"},
    {"last line ends in a comma", "A,B\r\n1,", "1|\n"},
    {"empty cells and fewer cells than the header", "A,B,C\r\n,,\r\n1,,\r\n,2\r\n3\r\n",
     "||\n1||\n|2|~\n3|~|~\n"},
    {"blanks and tabs are kept", "A,B\r\n 1 ,\t2\t\r\n   \r\n", " 1 |\t2\t\n   |~\n"},
    {"quoted commas, line ends and doubled quotes",
     "A,B\r\n\"x,y\",\"one\r\ntwo\"\r\n\"say \"\"hi\"\"\",\"\"\r\n\"\n\r\",z\n",
     "x,y|one\r\ntwo\nsay \"hi\"|\n\n\r|z\n"},
    {"quoted and plain lines interleaved", "A,B\r\n1,2\r\n\"3\",4\r\n5,6\r\n7,\"8\"\r\n9,10",
     "1|2\n3|4\n5|6\n7|8\n9|10\n"},
    {"quoted header", "\"A\",\" B \"\r\n1,2\r\n", "1|2\n"},
    {"byte order mark and blanks in the header", "\xEF\xBB\xBF A , B\r\n1,2\r\n", "1|2\n"},
    {"bytes beyond ASCII and NUL in cells", std::string("A,B\r\n\xC3\xA7\xE3,a\0b\r\n", 14), std::string("\xC3\xA7\xE3|a\0b\n", 8)},
    {"lines longer than a read buffer", "A,B\r\n" + kLong + "," + kLong + "\r\n\"" + kLong + "\r\n" + kLong + "\",1\r\n",
     kLong + "|" + kLong + "\n" + kLong + "\r\n" + kLong + "|1\n"},
    {"header only", "A,B\r\n", ""},
    // Errors: the line counts rows (header included, blank lines not, a quoted line end not).
    {"quote inside a plain cell", "A,B\r\n1,2\r\n\r\n3,4\r\nab\"c,5\r\n6,7\r\n",
     "error: FILE: line 4: error parsing data while strict checking enabled"},
    {"quote inside a plain cell after a quoted line end", "A,B\r\n\"1\r\n\r\n1\",2\r\n3,x\"y\r\n",
     "error: FILE: line 3: error parsing data while strict checking enabled"},
    {"text after a closing quote", "A,B\r\n1,2\r\n\"a\" ,b\r\n", "error: FILE: line 3: error parsing data while strict checking enabled"},
    {"quote left open at the end", "A,B\r\n1,2\r\n\"3,4\r\n", "error: FILE: line 3: error parsing data while strict checking enabled"},
    {"more cells than the header", "A,B\r\n1,2\r\n3,4,5\r\n6,7\r\n", "error: FILE: line 3: more cells than header columns"},
    {"more cells, a quote later on the line", "A,B\r\n1,2,3,x\"y\r\n", "error: FILE: line 2: more cells than header columns"},
    {"more cells in a quoted line", "A,B\r\n1,2\r\n\"3\",4,5\r\n", "error: FILE: line 3: more cells than header columns"},
    {"the first error is the one told", "A,B\r\n1,2,3\r\nx\"y\r\n", "error: FILE: line 2: more cells than header columns"},
    {"column given twice", "A,a\r\n1,2\r\n", "error: FILE: column a given twice in rows"},
    {"empty file", "", "error: FILE: no header row"},
    {"blank lines only", "\r\n\r\n\n", "error: FILE: no header row"},
};

TEST(CsvReader, SplitLinesReadAsLibcsvAtEveryBufferSize) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const std::string path = write_temp("case.csv", c.text);
    // libcsv alone, the whole file in one buffer: the reading of record.
    std::vector<std::string> columns;
    const std::string reference = loaded(path, CsvReadOptions{1 << 20, false, 0}, &columns);
    ASSERT_EQ(reference, c.rows);
    for (const bool split : {true, false}) {
      for (const std::size_t buffer : {1, 2, 3, 5, 16, 17, 64, 1 << 18}) {
        SCOPED_TRACE((split ? "split, buffer " : "libcsv, buffer ") + std::to_string(buffer));
        const CsvReadOptions options{buffer, split, 0};
        EXPECT_EQ(loaded(path, options, nullptr), reference);
        EXPECT_EQ(streamed(path, options, columns), reference);
        if (split) {
          const CsvReadOptions narrow{buffer, split, 0, false};
          EXPECT_EQ(loaded(path, narrow, nullptr), reference) << "16 bytes at a time";
        }
      }
    }
  }
}

// Spreadsheets set to Brazilian Portuguese separate cells with ";": every case above, its commas
// made semicolons, reads the same rows (their commas made semicolons too) or the same error, the
// separator told from the header row.
TEST(CsvReader, SemicolonFilesReadAsCommaFiles) {
  const auto semicolons = [](std::string t) {
    std::replace(t.begin(), t.end(), ',', ';');
    return t;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const std::string path = write_temp("semicolons.csv", semicolons(c.text));
    const std::string expected = c.rows.rfind("error", 0) == 0 ? c.rows : semicolons(c.rows);
    std::vector<std::string> columns;
    ASSERT_EQ(loaded(path, CsvReadOptions{1 << 20, false, 0}, &columns), expected);
    for (const bool split : {true, false}) {
      for (const std::size_t buffer : {1, 3, 17, 64, 1 << 18}) {
        SCOPED_TRACE((split ? "split, buffer " : "libcsv, buffer ") + std::to_string(buffer));
        const CsvReadOptions options{buffer, split, 0};
        EXPECT_EQ(loaded(path, options, nullptr), expected);
        EXPECT_EQ(streamed(path, options, columns), expected);
      }
    }
  }
}

// The separator of the header row, the one given instead, and the header that still reads as one
// column (the message names the separator it was split at).
TEST(CsvReader, SeparatorFromTheHeaderOrGiven) {
  struct SeparatorCase {
    const char* id;
    std::string text;
    char given;  // 0: told from the header
    std::string rows;
  };
  const std::string joined = "error: FILE: line 1: the header row reads as one column, ";
  const std::string split_at = "; give the file's separator with --delimiter";
  const SeparatorCase cases[] = {
      {"spreadsheet: byte order mark, semicolons, CR LF, a quoted name",
       "\xEF\xBB\xBF\"NOME\";VALOR\r\nAna;1,50\r\n\"B;C\";2\r\n", 0, "Ana|1,50\nB;C|2\n"},
      {"byte order mark before a quoted name, commas", "\xEF\xBB\xBF\"NOME\",VALOR\r\nAna,1\r\n", 0, "Ana|1\n"},
      {"more semicolons than commas", "A;B,C;D\r\n1;2;3\r\n", 0, "1|2|3\n"},
      {"as many of each: commas", "A,B;C\r\n1,2\r\n", 0, "1|2\n"},
      {"separators inside quoted names do not count", "\"A;B;C\",D\r\n1,2\r\n", 0, "1|2\n"},
      {"blank lines before the header", "\r\n\r\nA;B\r\n1;2\r\n", 0, "1|2\n"},
      {"one column", "NOME\r\nAna\r\n", 0, "Ana\n"},
      {"given: tab", "A\tB\r\n1\t2\r\n", '\t', "1|2\n"},
      {"given: comma in a semicolon file, cells kept whole", "A,B;C\r\n1;2,3\r\n", ',', "1;2|3\n"},
      {"given: comma, the header one column", "A;B;C\r\n1;2;3\r\n", ',',
       joined + "\"A;B;C\", when split at \",\"" + split_at},
      {"tabs read at commas", "A\tB\r\n1\t2\r\n", 0, joined + "\"A B\", when split at \",\"" + split_at},
      {"a long joined header is shortened", std::string(40, 'A') + "|" + std::string(40, 'B') + "\r\n", 0,
       joined + "\"" + std::string(40, 'A') + "|" + std::string(16, 'B') + "...\", when split at \",\"" + split_at},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = write_temp("separator.csv", c.text);
    for (const bool split : {true, false}) {
      for (const std::size_t buffer : {1, 5, 1 << 18}) {
        SCOPED_TRACE((split ? "split, buffer " : "libcsv, buffer ") + std::to_string(buffer));
        CsvReadOptions options{buffer, split, 0};
        options.separator = c.given;
        std::vector<std::string> columns;
        EXPECT_EQ(loaded(path, options, &columns), c.rows);
        if (c.rows.rfind("error", 0) != 0) {
          EXPECT_EQ(streamed(path, options, columns), c.rows);
        }
      }
    }
  }
  EXPECT_EQ(host::parse_csv_separator(";"), ';');
  EXPECT_EQ(host::parse_csv_separator(","), ',');
  EXPECT_EQ(host::parse_csv_separator("tab"), '\t');
  for (const char* bad : {"", ";;", "\"", "\n"}) EXPECT_THROW(host::parse_csv_separator(bad), InputError) << bad;
}

// Lines are split 64 bytes at a time: line ends, commas and quotes at every place of those runs
// (first, last, across two), rows of more than 64 cells, a quote far into a line after many
// commas; the split lines read as libcsv reads them.
TEST(CsvReader, SplitLinesAtEveryPlaceOfARun) {
  std::string text;
  for (int c = 0; c < 70; ++c) text += (c ? ",C" : "C") + std::to_string(c);
  text += "\r\n";
  for (int row = 0; row < 200; ++row) {
    // Widths cycle so that each line end and comma falls on every byte of a 64-byte run.
    for (int c = 0; c < 70; ++c) {
      if (c) text += ',';
      if ((row + c) % 11 == 0) continue;  // empty cell
      text += std::string(static_cast<std::size_t>((row * 7 + c * 3) % 23), static_cast<char>('a' + c % 26));
    }
    if (row % 17 == 5) text += ",\"q,\"\"\"";  // quoted cell at the end of a long line: 71 cells
    text += row % 5 == 0 ? "\n" : "\r\n";
    if (row % 13 == 0) text += "\r\n";  // a blank line
  }
  const std::string path = write_temp("runs.csv", text);
  const std::string reference = loaded(path, CsvReadOptions{1 << 20, false, 0}, nullptr);
  ASSERT_EQ(reference.rfind("error", 0), 0u);  // the 71-cell line is refused, as libcsv reads it
  std::string fitting = text;
  for (std::size_t at; (at = fitting.find(",\"q,\"\"\"")) != std::string::npos;) fitting.replace(at, 7, "");
  const std::string fitting_path = write_temp("runs-fitting.csv", fitting);
  std::vector<std::string> columns;
  const std::string fitting_reference = loaded(fitting_path, CsvReadOptions{1 << 20, false, 0}, &columns);
  ASSERT_EQ(std::count(fitting_reference.begin(), fitting_reference.end(), '\n'), 200);
  for (const bool wide : {true, false}) {
    for (const std::size_t buffer : {63, 64, 65, 127, 1000, 1 << 18}) {
      SCOPED_TRACE((wide ? "wide scan, buffer " : "16 bytes at a time, buffer ") + std::to_string(buffer));
      const CsvReadOptions options{buffer, true, 0, wide};
      EXPECT_EQ(loaded(path, options, nullptr), reference);
      EXPECT_EQ(loaded(fitting_path, options, nullptr), fitting_reference);
      EXPECT_EQ(streamed(fitting_path, options, columns), fitting_reference);
    }
  }
}

// What the loaded table counted is what the stream counts without keeping rows, and the
// reserve made from the first block's line ends does not change the rows read.
TEST(CsvReader, ManyRowsAcrossBuffersAndBlocks) {
  std::string text = "N,TEXT\r\n";
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    const bool quoted = i % 7 == 0;
    const std::string cell = quoted ? "\"q," + n + "\"" : "p" + n;
    text += n + "," + cell + (i % 3 == 0 ? "\n" : "\r\n");
    expected += n + "|" + (quoted ? "q," + n : "p" + n) + "\n";
  }
  const std::string path = write_temp("many.csv", text);
  for (const std::size_t buffer : {64, 1000, 1 << 18}) {
    SCOPED_TRACE(buffer);
    EXPECT_EQ(loaded(path, CsvReadOptions{buffer, true, 0}, nullptr), expected);
    host::RowStreamOptions options;
    options.csv.buffer_bytes = buffer;
    host::CsvRowStream rows(path, "rows", {}, options);
    EXPECT_EQ(rows.row_count(), 3000u);
    EXPECT_EQ(render(rows, {"N", "TEXT"}), expected);
  }
}

}  // namespace
}  // namespace cobranca
