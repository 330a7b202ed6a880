// A JSON request file read forward with bounded memory: the few values around the rows are read
// token by token, and the rows (the objects of every array) are cut into runs of whole rows that
// simdjson parses, each run wrapped as an array of its own.
//
// This reader takes only what the request reader would take, read exactly as it reads it; on
// anything else (a syntax error, a shape the requests never have, a value it would refuse) it
// throws JsonRefused, and the caller reads the file again with the request reader, whose message
// the user then sees. The request reader (nlohmann) stays the reference: a cell reads as it
// reads it (a number keeps the text it was written with, true/false are "1"/"0", strings are
// unescaped UTF-8), and the text the two disagree on is refused here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cobranca::host {

// Not taken by the chunked reader: read the file with the request reader instead.
struct JsonRefused {
  const char* why;
};

enum class JsonKind { string, number, boolean, null };

// One key and value of a row, in the row's order (a key may come twice).
struct JsonCell {
  std::string_view key;
  std::optional<std::string_view> value;  // nullopt: null
  JsonKind kind;
};

class JsonFileReader {
 public:
  static constexpr std::size_t kDefaultReadBytes = 1 << 18;

  // read_bytes: the bytes read from the file at a time, and about the size of a run of rows.
  JsonFileReader(const std::string& path, std::size_t read_bytes = kDefaultReadBytes);
  ~JsonFileReader();
  JsonFileReader(const JsonFileReader&) = delete;
  JsonFileReader& operator=(const JsonFileReader&) = delete;

  // The readings that went back to the request reader so far in this process (each counted by
  // the caller when it does).
  static std::size_t fallbacks();
  static void count_fallback();

  // The file offset of the next byte to read.
  std::uint64_t offset() const { return base_ + pos_; }
  void seek(std::uint64_t offset);

  // The next byte after blanks (not taken), or -1 at the end of the file.
  int peek();
  // Takes that byte when it is c; JsonRefused otherwise.
  void expect(char c);
  // A string or other scalar at the cursor, raw as written.
  std::string_view string_token();
  std::string_view scalar_token();
  // After blanks, the end of the file; JsonRefused otherwise.
  void expect_end();

  // The rows of the array whose '[' was just taken, up to its ']' (taken): each row object to
  // row() in order, its cells in the row's order. row() answers false to stop; answers false
  // when stopped. A row holding an object or array is refused.
  bool rows(const std::function<bool(const std::vector<JsonCell>&)>& row);

 private:
  struct Stop {};
  bool fill();
  void flush_run();
  void scan_row();

  std::FILE* file_ = nullptr;
  std::size_t read_bytes_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t base_ = 0;  // the file offset of buf_[0]
  bool eof_ = false;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t token_ = npos;      // the start of the token being read (kept when reading more)
  std::size_t run_start_ = npos;  // the first row of the run not parsed yet
  std::size_t run_end_ = npos;    // the end of its last whole row
  std::size_t run_rows_ = 0;
  const std::function<bool(const std::vector<JsonCell>&)>* row_ = nullptr;

  struct Parser;
  std::unique_ptr<Parser> parser_;
  std::vector<JsonCell> cells_;
  std::string number_;
};

// Walks a whole request, handing its events to sax in the order nlohmann's parser would, with
// the same values, but for a row's number: it comes as number_float with the text the request
// reader keeps for it (its value left 0). array_started(offset) is told of each array once its
// start event is handed (offset: that of its '[') and answers whether the values of its rows
// are wanted: when not, each comes as null (still checked as the request reader checks it).
// Exceptions of sax pass through.
void walk_request(JsonFileReader& in, nlohmann::json_sax<nlohmann::json>& sax,
                  const std::function<bool(std::uint64_t offset)>& array_started);

}  // namespace cobranca::host
