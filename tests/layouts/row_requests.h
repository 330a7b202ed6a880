// Remittance runs on requests built in the test: rows as column maps, the file split in records.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "golden_support.h"
#include "host/console_ui.h"
#include "host/request_file.h"
#include "library/layouts.h"
#include "session/session.h"

namespace cobranca::testing {

// A row of qryRemessaCNAB400: column -> text ("null" for a null).
using Row = std::map<std::string, std::string>;

inline Row with(Row row, const Row& changes) {
  for (const auto& [k, v] : changes) row[k] = v;
  return row;
}

inline std::string request_json(const std::vector<Row>& rows, int layout_index = 1) {
  std::string s = "{\"layout_index\": " + std::to_string(layout_index) + ", \"datasets\": {\"qryRemessaCNAB400\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    s += i ? ",{" : "{";
    bool first = true;
    for (const auto& [k, v] : rows[i]) {
      s += (first ? "\"" : ",\"") + k + "\":" + (v == "null" ? v : "\"" + v + "\"");
      first = false;
    }
    s += "}";
  }
  return s + "]}}";
}

// Runs layout `suffix` on the rows through the substitute host screen.
inline RemittanceRun run_rows(const std::string& suffix, const std::vector<Row>& rows, int layout_index = 1) {
  RemittanceRun run;
  const RemittanceLayout* layout = find_remittance_layout(suffix);
  if (!layout) {
    ADD_FAILURE() << "unknown layout " << suffix;
    return run;
  }
  host::RemittanceScreen screen;
  host::load_request_json_text(request_json(rows, layout_index), suffix, screen);
  const auto out = std::filesystem::temp_directory_path() /
                   ("cobranca-rows-" + std::to_string(::getpid()) + "-" + suffix + ".rem");
  screen.output_file = out.string();
  screen.user_interface = &run.ui;
  Session session(Settings{});
  layout->routine(screen, session);
  run.bytes = read_bytes(out.string());
  std::filesystem::remove(out);
  return run;
}

// The records of a file, without their CR LF.
inline std::vector<std::string> records_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(pos) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Positions from..to (1-based, inclusive) of a record.
inline std::string positions(const std::string& record, int from, int to) {
  if (record.size() < static_cast<std::size_t>(to)) return "<record of " + std::to_string(record.size()) + ">";
  return record.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

}  // namespace cobranca::testing
