// Return files that are not what a bank sends: unreadable, empty, binary, UTF-16, one enormous
// line, a header alone. The import never crashes and accounts for every line: posted, cancelled
// with its reason, or skipped as no detail.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <regex>

#include "hardening/cli_run.h"
#include "host/erp_database.h"
#include "session/settings.h"

namespace cobranca::testing {
namespace {

namespace fs = std::filesystem;

// Lines as the importer reads them: ended by CR LF, LF or CR; a last line without end counts.
std::size_t importer_lines(const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // On CR LF the index moves to the LF, so the pair counts once: "\r\n\n\r\r\n" gives 4 lines.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    if (bytes[i] == '\r' || bytes[i] == '\n') ++n;
  }
  // Adds the last line when it has no end; empty input stays at 0.
  if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') ++n;
  return n;
}

// Writes the mark FF FE, then each byte followed by a zero byte. That is right for ASCII only,
// where a byte is a whole character: "1\r" becomes FF FE 31 00 0D 00.
std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Gives each test a fresh demo database and the bytes of a good return file, from which the
// damaged variants are made.
class ReturnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    db = tmp.file("erp.db");
    host::init_database(db, /*demo=*/true, Settings::load());
    bradesco = read_bytes(std::string(COBRANCA_SOURCE_DIR) + "/examples/retorno/CB150127.RET");
  }
  TempDir tmp;
  std::string db, bradesco;
};

TEST_F(ReturnFiles, every_line_is_accounted_for) {
  std::string binary;
  // 7919 is odd, so the low byte takes all 256 values before it repeats; 5000 bytes hold each at
  // least 19 times, zeros and line ends included.
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  const std::string header = bradesco.substr(0, bradesco.find("\r\n") + 2);
  // One million characters with the 1 in front. The case expects this line to be posted, not
  // refused for its length.
  std::string huge_detail = "1" + std::string(999'999, '7');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    std::size_t posted;  // rows expected posted (cancelled ones counted apart)
  };
  const Case cases[] = {
      {"empty file", "", {}, 0},
      {"binary bytes", binary, {}, 0},
      {"UTF-16 read as it is", utf16le(bradesco), {}, 0},
      {"UTF-16 read tolerantly", utf16le(bradesco), {"--tolerant"}, 4},
      {"a line of a million characters", header + huge_detail + "\r\n9\r\n", {}, 1},
      {"a header alone", header, {}, 0},
      {"a header without its line end", header.substr(0, header.size() - 2), {}, 0},
      {"only line ends", "\r\n\n\r\r\n", {}, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so each is imported under its own name, CB000001.RET to
    // CB000008.RET.
    const std::string file = tmp.file("CB00000" + std::to_string(++n) + ".RET");
    write_bytes(file, c.bytes);
    const std::string json = tmp.file("rows.json");
    std::vector<std::string> args = {"retorno", "bradesco", file, "--db", db, "--bank", "237", "--account", "10",
                                     "-o", json};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult r = run_cobranca(args, tmp.path());
    ASSERT_TRUE(r.exited()) << "signal " << r.signal << "\n" << r.err;
    // Content that yields no rows still ends with status 0; a path that cannot be read gives 2 in
    // the test below.
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    const std::regex summary("(\\d+) lines read, (\\d+) rows posted, (\\d+) rows cancelled");
    ASSERT_TRUE(std::regex_search(r.err, m, summary)) << r.err;
    const std::size_t read = std::stoul(m[1]), posted = std::stoul(m[2]), cancelled = std::stoul(m[3]);
    const std::string imported = c.options.empty() ? c.bytes : read_bytes(file);  // tolerant: as corrected
    // The count is compared only where the file was imported as given; the tolerant case is still
    // held to its posted rows and its report.
    if (c.options.empty()) {
      EXPECT_EQ(read, importer_lines(imported));
    }
    // Not an equality, because lines skipped as no detail are read without being posted or
    // cancelled.
    EXPECT_LE(posted + cancelled, read);
    EXPECT_EQ(posted, c.posted);
    const auto doc = nlohmann::json::parse(read_bytes(json));
    // The JSON file and the summary on standard error have to agree on both counts.
    EXPECT_EQ(doc["rows"].size(), posted);
    ASSERT_EQ(doc["cancelled"].size(), cancelled);
    for (const auto& k : doc["cancelled"]) {
      // Line numbers start at 1 and may not pass the number of lines read.
      EXPECT_GE(k["line"].get<std::size_t>(), 1u);
      EXPECT_LE(k["line"].get<std::size_t>(), read);
      EXPECT_FALSE(k["error"].get<std::string>().empty());
    }
    // Each cancelled line is also on standard error with its number.
    for (const auto& k : doc["cancelled"])
      EXPECT_NE(r.err.find("line " + std::to_string(k["line"].get<std::size_t>()) + " cancelled: "),
                std::string::npos);
  }
}

TEST_F(ReturnFiles, a_file_that_cannot_be_read_is_an_error) {
  struct Case {
    const char* name;
    std::string path;
    int status;
    std::string message;
  };
  // The folder carries a return file's name, so only the kind of path can be the reason for the
  // refusal.
  fs::create_directory(tmp.file("CB000009.RET"));
  for (const Case& c : {Case{"no such file", tmp.file("CB000008.RET"), 2, "does not exist"},
                        Case{"a folder", tmp.file("CB000009.RET"), 2, "is a folder"}}) {
    SCOPED_TRACE(c.name);
    const CliResult r = run_cobranca(
        {"retorno", "bradesco", c.path, "--db", db, "--bank", "237", "--account", "10", "--save"}, tmp.path());
    ASSERT_TRUE(r.exited()) << "signal " << r.signal;
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(line_count(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // Both runs asked for --save, so an empty table shows that nothing was stored.
  EXPECT_EQ(count_rows(db, "QUIBA_FIN.RETORNO"), 0);
}

}  // namespace
}  // namespace cobranca::testing
