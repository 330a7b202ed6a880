// Runs a remittance layout on a request file and compares the result with its golden file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/console_ui.h"
#include "host/request_file.h"
#include "library/layouts.h"
#include "library/library.h"

namespace cobranca::testing {

// Runs a remittance layout inside the test process and checks the file it writes byte for byte.
// run_remittance loads a request into a screen, points the screen at a temporary file and a
// recording user interface, runs the layout's routine and returns the bytes with what was
// recorded. A test passes those bytes to same_file with the golden file's, which read_bytes can
// load from a path built by source_path.
inline std::string source_path(const std::string& relative) {
  return std::string(COBRANCA_SOURCE_DIR) + "/" + relative;
}

// Binary mode keeps the CR LF line ends as stored. A file that cannot be opened yields an empty
// string, with no failure raised here.
inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RemittanceRun {
  std::string bytes;
  host::RecordingUi ui;
};

// Runs layout `suffix` on the request; layout_index >= 0 overrides the request's.
inline RemittanceRun run_remittance(const std::string& suffix, const std::string& request_path,
                                    int layout_index = -1) {
  RemittanceRun run;
  const RemittanceLayout* layout = find_remittance_layout(suffix);
  if (!layout) {
    ADD_FAILURE() << "unknown layout " << suffix;
    return run;
  }
  host::RemittanceScreen screen;
  host::load_request_json(request_path, screen);
  // Zero is a real index, so only a negative value keeps the request's own layout.
  if (layout_index >= 0) screen.layout = layout_index;
  // The process id keeps test programs running at the same time from writing to each other's file.
  const auto out = std::filesystem::temp_directory_path() /
                   ("cobranca-golden-" + std::to_string(::getpid()) + "-" + suffix + ".rem");
  screen.output_file = out.string();
  screen.user_interface = &run.ui;
  Session session(Settings{});
  layout->routine(screen, session);
  run.bytes = read_bytes(out.string());
  std::filesystem::remove(out);
  return run;
}

// Byte comparison that names the first differing line and column.
inline ::testing::AssertionResult same_file(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] != expected[i]) {
      // Searching back from i - 1 keeps a mismatch on the line end itself in the record it closes.
      // Bytes before i are equal, so one start serves both texts. Expected "AB\r\nCD" against
      // "AB\r\nCX" differs at i = 5: the line feed at 3 gives start 4, reported as record 2,
      // position 2.
      const std::size_t ls = expected.rfind('\n', i == 0 ? 0 : i - 1);
      const std::size_t start = ls == std::string::npos ? 0 : ls + 1;
      auto line_of = [&](const std::string& s) {
        const std::size_t e = s.find('\r', start);
        return s.substr(start, e == std::string::npos ? std::string::npos : e - start);
      };
      return ::testing::AssertionFailure()
             << "first difference at record " << line << ", position " << col << "\n  expected: ["
             << line_of(expected) << "]\n  actual:   [" << line_of(actual) << "]";
    }
    if (expected[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  // Reached when one text is a prefix of the other; line - 1 counts the line feeds they share.
  return ::testing::AssertionFailure() << "sizes differ: actual " << actual.size() << " bytes, expected "
                                       << expected.size() << " bytes (first " << line - 1
                                       << " records equal)";
}

}  // namespace cobranca::testing
