// Writes N synthetic remittance rows for the end-to-end benchmark: as CSV (header row first), or
// as a JSON request ({"layout_index": 1, "datasets": {"qryRemessaCNAB400": [...]}}) when the
// file name ends in .json.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "remessa_rows.h"

namespace {

// Writes generated remittance rows as CSV or JSON, chosen by the output name, one row at a time so
// that memory does not grow with N. json_text escapes only quotes and backslashes, which is enough
// because the generated cells hold no control characters. The exit status is 2 for a wrong
// argument count and 1 when the file cannot be opened or closed.
void json_text(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_rows N FILE.csv|FILE.json\n");
    return 2;
  }
  const std::size_t n = std::strtoull(argv[1], nullptr, 10);
  const std::string path = argv[2];
  const bool json = path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 1;
  std::string line;
  const auto& cols = cobranca::bench::remessa_columns();
  if (json) {
    std::fputs("{\"layout_index\": 1, \"datasets\": {\"qryRemessaCNAB400\": [\n", f);
  } else {
    for (std::size_t i = 0; i < cols.size(); ++i) line += (i ? "," : "") + cols[i];
    line += "\r\n";
    std::fputs(line.c_str(), f);
  }
  for (std::size_t r = 0; r < n; ++r) {
    line.clear();
    const auto row = cobranca::bench::remessa_row(r, n);
    if (json) {
      // The separator precedes every row but the first, so no trailing comma appears and N = 0
      // still gives a valid empty array.
      line += r ? ",\n{" : "{";
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i) line += ", ";
        json_text(line, cols[i]);
        line += ": ";
        json_text(line, row[i]);
      }
      line += "}";
    } else {
      for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + row[i];
      line += "\r\n";
    }
    std::fputs(line.c_str(), f);
  }
  if (json) std::fputs("\n]}}\n", f);
  return std::fclose(f) == 0 ? 0 : 1;
}
