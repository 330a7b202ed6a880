#include "remessa/text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/errors.h"
#include "common/text.h"

namespace cobranca {
namespace {

constexpr std::size_t kFlushAt = 1 << 20;

// Writes straight to the file descriptor: the bytes handed over are whole records, and a write
// that fails part-way is cut back to where it began, so the file never ends inside a record.
class FileSink : public TextSink {
 public:
  explicit FileSink(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw IoError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  }
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override {
    if (fd_ < 0) throw IoError("File not open: \"" + path_ + "\"");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      const int error = n < 0 ? errno : EIO;
      // Devices such as /dev/full cannot be cut back; a regular file always can.
      if (::ftruncate(fd_, static_cast<off_t>(written_)) == 0) ::lseek(fd_, static_cast<off_t>(written_), SEEK_SET);
      throw OutputWriteError("Cannot write file \"" + path_ + "\". " + std::strerror(error));
    }
    written_ += bytes.size();
  }
  void close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
      throw OutputWriteError("Cannot close file \"" + path_ + "\". " + std::strerror(errno));
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::size_t written_ = 0;  // bytes of the writes that went through whole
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
  // The buffer is handed over and emptied, also when the write fails; its memory is kept for
  // the next records.
  struct Emptied {
    std::string& buffer;
    ~Emptied() { buffer.clear(); }
  } emptied{buffer_};
  sink_->write(buffer_);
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
