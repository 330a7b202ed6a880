#include "remessa/text_file.h"

#include <cerrno>
#include <cstring>

#include "common/errors.h"
#include "common/text.h"

namespace cobranca {
namespace {

constexpr std::size_t kFlushAt = 1 << 20;

class FileSink : public TextSink {
 public:
  explicit FileSink(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) throw IoError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  }
  ~FileSink() override {
    if (file_) std::fclose(file_);
  }
  void write(std::string_view bytes) override {
    if (!file_) throw IoError("File not open: \"" + path_ + "\"");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
      throw IoError("Cannot write file \"" + path_ + "\". " + std::strerror(errno));
  }
  void close() override {
    if (!file_) return;
    FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
      throw IoError("Cannot close file \"" + path_ + "\". " + std::strerror(errno));
  }

 private:
  std::string path_;
  FILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<TextSink> create_file_sink(const std::string& path) {
  return std::make_unique<FileSink>(path);
}

RemittanceFile::RemittanceFile(const std::string& path) : RemittanceFile(create_file_sink(path)) {}

RemittanceFile::RemittanceFile(std::unique_ptr<TextSink> sink) : sink_(std::move(sink)) {
  buffer_.reserve(kFlushAt + 1024);
}

RemittanceFile::~RemittanceFile() {
  if (closed_) return;
  try {
    close();
  } catch (...) {
    // The routine's own error is already on its way to the caller.
  }
}

void RemittanceFile::write_record(std::string_view record) {
  if (is_ascii(record)) {
    buffer_.append(record);
  } else {
    utf8_to_cp1252(record, buffer_);
  }
  buffer_.append("\r\n");
  ++records_;
  if (buffer_.size() >= kFlushAt) flush();
}

void RemittanceFile::flush() {
  if (buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  buffer_.reserve(kFlushAt + 1024);
  sink_->write(pending);
}

void RemittanceFile::close() {
  if (closed_) return;
  closed_ = true;
  try {
    flush();
  } catch (...) {
    try {
      sink_->close();
    } catch (...) {
    }
    throw;
  }
  sink_->close();
}

}  // namespace cobranca
