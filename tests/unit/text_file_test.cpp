// Remittance file output: CP1252 bytes, CR LF after every record, creation up front and the
// behaviour when writing fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/errors.h"
#include "remessa/text_file.h"
#include "unit/test_support.h"

namespace cobranca {
namespace {

using testing::TempDir;

// What a sink received; outlives the sink.
struct SinkLog {
  std::string bytes;
  int writes = 0;
  bool closed = false;
};

// A sink that keeps what it receives and fails on its Nth write (0: never).
class FailingSink : public TextSink {
 public:
  FailingSink(SinkLog& log, int fail_on_write) : log_(log), fail_on_(fail_on_write) {}
  void write(std::string_view bytes) override {
    if (log_.closed) throw IoError("write after close");
    if (++log_.writes == fail_on_) throw IoError("disk full");
    log_.bytes.append(bytes);
  }
  void close() override { log_.closed = true; }

 private:
  SinkLog& log_;
  int fail_on_;
};

std::string record(char c) { return std::string(400, c); }

TEST(remittance_file, writes_cp1252_records_each_ended_by_cr_lf) {
  TempDir tmp;
  const std::string path = tmp.file("CB141201.REM");
  {
    RemittanceFile file(path);
    file.write_record("01REMESSA");
    file.write_record("SÃO JOÃO é ç");
    file.write_record("€ 10,00");
    file.write_record("");
    file.write_record("Ω");  // no CP1252 character
    EXPECT_EQ(file.records(), 5u);
  }
  EXPECT_EQ(testing::read_bytes(path),
            "01REMESSA\r\n"
            "S\xC3O JO\xC3O \xE9 \xE7\r\n"
            "\x80 10,00\r\n"
            "\r\n"
            "?\r\n");
}

TEST(remittance_file, creates_or_empties_the_file_at_once) {
  TempDir tmp;
  const std::string path = tmp.file("out.rem");
  testing::write_bytes(path, "an older remittance\r\n");
  RemittanceFile file(path);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);  // before anything is written

  const std::string fresh = tmp.file("fresh.rem");
  RemittanceFile created(fresh);
  created.close();
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(std::filesystem::file_size(fresh), 0u);
}

TEST(remittance_file, an_uncreatable_path_names_the_path) {
  TempDir tmp;
  for (const std::string& path : {tmp.file("missing/folder/out.rem"), tmp.path().string()}) {
    SCOPED_TRACE(path);
    try {
      RemittanceFile file(path);
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

TEST(remittance_file, a_failing_routine_keeps_the_records_written_so_far) {
  SinkLog log;
  try {
    RemittanceFile file(std::make_unique<FailingSink>(log, 0));
    file.write_record("HEADER");
    file.write_record("DETAIL 1");
    throw DataError("qryRemessaCNAB400: Field 'X' not found");
  } catch (const DataError&) {
  }
  EXPECT_TRUE(log.closed);
  EXPECT_EQ(log.bytes, "HEADER\r\nDETAIL 1\r\n");
}

// Records go to the sink in large blocks; a sink that fails on its Nth write stops the routine
// at that block, the error reaches the caller, the sink is closed and the earlier blocks stay.
TEST(remittance_file, a_failing_sink_reaches_the_caller_and_is_closed) {
  for (int fail_on : {1, 2, 3}) {
    SCOPED_TRACE(fail_on);
    SinkLog log;
    std::size_t written = 0;
    bool failed = false;
    {
      RemittanceFile file(std::make_unique<FailingSink>(log, fail_on));
      try {
        for (int i = 0; i < 20000; ++i) {
          file.write_record(record(static_cast<char>('A' + i % 26)));
          ++written;
        }
        file.close();
      } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "disk full");
        failed = true;
      }
    }
    EXPECT_TRUE(log.closed);
    // 20000 records of 402 bytes take eight blocks: every failure stops the run
    EXPECT_TRUE(failed);
    EXPECT_LT(written, 20000u);
    // what reached the sink is whole records, in order, with no gap
    ASSERT_EQ(log.bytes.size() % 402, 0u);
    for (std::size_t r = 0; r < log.bytes.size() / 402; ++r) {
      ASSERT_EQ(log.bytes.substr(r * 402, 402), record(static_cast<char>('A' + r % 26)) + "\r\n")
          << "record " << r;
    }
    if (fail_on > 1) {
      EXPECT_GT(log.bytes.size(), 0u);
    }
  }
}

// Large files are written block by block by a thread of their own: the blocks reach the sink
// whole and in order, and a failure of any block reaches the caller by close at the latest.
TEST(remittance_file, blocks_written_in_the_background_arrive_whole_and_in_order) {
  for (int fail_on : {0, 2, 5, 9}) {
    SCOPED_TRACE(fail_on);
    SinkLog log;
    bool failed = false;
    {
      RemittanceFile file(std::make_unique<FailingSink>(log, fail_on));
      try {
        for (int i = 0; i < 25000; ++i) file.write_record(record(static_cast<char>('A' + i % 26)));
        file.close();
      } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "disk full");
        failed = true;
      }
    }
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(failed, fail_on != 0);
    ASSERT_EQ(log.bytes.size() % 402, 0u);
    if (fail_on == 0) {
      EXPECT_EQ(log.bytes.size(), 25000u * 402);
    }
    for (std::size_t r = 0; r < log.bytes.size() / 402; ++r)
      ASSERT_EQ(log.bytes.substr(r * 402, 402), record(static_cast<char>('A' + r % 26)) + "\r\n") << "record " << r;
  }
}

TEST(remittance_file, a_failure_at_close_reaches_the_caller) {
  SinkLog log;
  RemittanceFile file(std::make_unique<FailingSink>(log, 1));
  file.write_record("HEADER");
  EXPECT_THROW(file.close(), IoError);
  EXPECT_TRUE(log.closed);
  EXPECT_NO_THROW(file.close());  // closing again does nothing
}

TEST(remittance_file, a_full_device_fails_when_the_data_reaches_it) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RemittanceFile file("/dev/full");
  for (int i = 0; i < 100; ++i) file.write_record(record('X'));
  try {
    file.close();
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace cobranca
