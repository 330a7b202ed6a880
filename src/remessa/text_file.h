// Output of a remittance file: whole records, CP1252, one byte per character, CR LF after each.
#pragma once

#include <cstdio>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/page_arena.h"

namespace cobranca {

// A write or close of an output file that failed once the file was created (disk full, file size
// limit, I/O error): the file holds whole records only, but not all of them.
class OutputWriteError : public IoError {
 public:
  using IoError::IoError;
};

// Where the bytes go; tests swap in a sink that fails.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void close() = 0;
};

// Creates (or empties) the file at once; IoError when it cannot.
std::unique_ptr<TextSink> create_file_sink(const std::string& path);

class RemittanceFile {
 public:
  // Creates or empties the file; this happens before a routine looks at the layout index.
  explicit RemittanceFile(const std::string& path);
  explicit RemittanceFile(std::unique_ptr<TextSink> sink);
  // Closes the file, keeping every record written so far (also when a routine fails).
  ~RemittanceFile();
  RemittanceFile(const RemittanceFile&) = delete;
  RemittanceFile& operator=(const RemittanceFile&) = delete;

  // Writes one complete record (UTF-8 text) followed by CR LF. A failed write of earlier
  // records (OutputWriteError, IoError) shows here or at close.
  void write_record(std::string_view record);
  void close();
  std::size_t records() const { return records_; }

 private:
  // Full blocks of a large file are written by a thread of their own while the next records are
  // assembled; it starts with the second block (a small file is written at close).
  class Writer;
  void flush();
  std::unique_ptr<TextSink> sink_;
  PageArena memory_;  // the blocks: touched once, then reused
  std::pmr::string buffer_;
  std::string converted_;  // a record with characters beyond ASCII, in CP1252
  std::unique_ptr<Writer> writer_;
  std::size_t blocks_ = 0;
  std::size_t records_ = 0;
  bool closed_ = false;
};

}  // namespace cobranca
