#include "remessa/text_file.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "common/errors.h"
#include "common/text.h"

namespace cobranca {
namespace {

// Records go out in blocks of this size. The blocks are reused from the first on (a fresh page
// costs more than the records written into it), and small enough to stay in the caches while the
// writer thread hands them to the kernel.
constexpr std::size_t kFlushAt = 128 << 10;
// Room for the blocks being filled, queued and written. The records start in a small piece of the
// heap: a file that fits in it never maps the region (a huge page costs as much as 20 small ones).
constexpr std::size_t kBlockBytes = kFlushAt + 1024;
constexpr std::size_t kBlocksRegion = 8 * kBlockBytes;
constexpr std::size_t kFirstBytes = 4096;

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

// Writes the blocks handed over, in order, to the sink. The first failure is kept and handed
// back to the assembling thread; the blocks after it are dropped, so the file keeps whole
// records up to the failed block, as a direct write would leave it.
//
// Each side is woken only when what it waits for has come: the writer once two blocks are queued
// (it writes them in one go), or when the file is drained or closed; the assembling thread when
// the queue it filled has room again. A wake-up costs a switch of threads on each side, more than
// handing a block to the kernel.
class RemittanceFile::Writer {
 public:
  explicit Writer(TextSink& sink) : sink_(sink), thread_([this] { run(); }) {}
  ~Writer() { stop(); }

  // Hands a full block over and answers an empty one (with room) for the next records; raises
  // the failure of an earlier block.
  void give(std::pmr::string& block) {
    std::unique_lock lock(mutex_);
    if (full_.size() >= kQueued && !error_) {
      assembler_waits_ = true;
      to_assembler_.wait(lock, [&] { return full_.size() < kQueued || error_; });
      assembler_waits_ = false;
    }
    rethrow();
    full_.push_back(std::move(block));
    if (free_.empty()) {
      block = std::pmr::string(block.get_allocator());
      block.reserve(kBlockBytes);
    } else {
      block = std::move(free_.back());
      free_.pop_back();
    }
    if (writer_waits_ && full_.size() >= kBatch) to_writer_.notify_one();
  }

  // Waits until every block handed over is written; raises a failure.
  void drain() {
    std::unique_lock lock(mutex_);
    draining_ = true;
    if (writer_waits_) to_writer_.notify_one();
    assembler_waits_ = true;
    to_assembler_.wait(lock, [&] { return (full_.empty() && !busy_) || error_; });
    assembler_waits_ = false;
    draining_ = false;
    rethrow();
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      to_writer_.notify_one();
    }
    thread_.join();
  }

 private:
  static constexpr std::size_t kQueued = 3;  // blocks queued before the assembling thread waits
  static constexpr std::size_t kBatch = 2;   // blocks queued before the writer is woken

  void rethrow() {
    if (error_) std::rethrow_exception(error_);
  }

  void run() {
    std::unique_lock lock(mutex_);
    std::vector<std::pmr::string> batch;
    for (;;) {
      writer_waits_ = true;
      to_writer_.wait(lock, [&] { return full_.size() >= kBatch || stopping_ || (draining_ && !full_.empty()); });
      writer_waits_ = false;
      if (full_.empty()) return;  // stopping, nothing left
      while (!full_.empty()) {
        batch.push_back(std::move(full_.front()));
        full_.pop_front();
      }
      busy_ = true;
      if (assembler_waits_ && !draining_) to_assembler_.notify_one();
      lock.unlock();
      std::exception_ptr failed;
      for (std::pmr::string& block : batch) {
        try {
          if (!failed) sink_.write(block);
        } catch (...) {
          failed = std::current_exception();
        }
        block.clear();
      }
      lock.lock();
      busy_ = false;
      if (failed && !error_) {
        error_ = failed;
        full_.clear();
      }
      if (!error_)
        for (std::pmr::string& block : batch) free_.push_back(std::move(block));
      batch.clear();
      if (assembler_waits_) to_assembler_.notify_one();
      if (error_) {
        to_writer_.wait(lock, [&] { return stopping_; });
        return;
      }
    }
  }

  TextSink& sink_;
  std::mutex mutex_;
  std::condition_variable to_writer_, to_assembler_;
  std::deque<std::pmr::string> full_;
  std::vector<std::pmr::string> free_;
  std::exception_ptr error_;
  bool busy_ = false;
  bool stopping_ = false;
  bool draining_ = false;
  bool writer_waits_ = false, assembler_waits_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

RemittanceFile::RemittanceFile(const std::string& path) : RemittanceFile(create_file_sink(path)) {}

RemittanceFile::RemittanceFile(std::unique_ptr<TextSink> sink)
    : sink_(std::move(sink)), memory_(kBlocksRegion, true, kFirstBytes), buffer_(&memory_) {
  buffer_.reserve(kFirstBytes - 1);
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
  // Past the first piece, the block takes its whole room at once.
  if (buffer_.capacity() < kBlockBytes && buffer_.size() + record.size() + 2 > buffer_.capacity()) [[unlikely]]
    buffer_.reserve(kBlockBytes);
  if (is_ascii(record)) {
    buffer_.append(record);
  } else {
    converted_.clear();
    utf8_to_cp1252(record, converted_);
    buffer_.append(converted_);
  }
  buffer_.append("\r\n");
  ++records_;
  if (buffer_.size() >= kFlushAt) flush();
}

void RemittanceFile::flush() {
  if (buffer_.empty()) return;
  if (++blocks_ >= 2 && !closed_) {
    if (!writer_) writer_ = std::make_unique<Writer>(*sink_);
    try {
      writer_->give(buffer_);
    } catch (...) {
      buffer_.clear();
      throw;
    }
    return;
  }
  // The buffer is handed over and emptied, also when the write fails; its memory is kept for
  // the next records.
  struct Emptied {
    std::pmr::string& buffer;
    ~Emptied() { buffer.clear(); }
  } emptied{buffer_};
  if (writer_) writer_->drain();
  sink_->write(buffer_);
}

void RemittanceFile::close() {
  if (closed_) return;
  closed_ = true;
  try {
    flush();  // the last block is written here, after the blocks before it
    if (writer_) {
      writer_->drain();
      writer_->stop();
    }
  } catch (...) {
    if (writer_) writer_->stop();
    try {
      sink_->close();
    } catch (...) {
    }
    throw;
  }
  sink_->close();
}

}  // namespace cobranca
