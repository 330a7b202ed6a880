// Writes N synthetic remittance rows as CSV (header row first), for the end-to-end benchmark.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "remessa_rows.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_rows N FILE.csv\n");
    return 2;
  }
  const std::size_t n = std::strtoull(argv[1], nullptr, 10);
  FILE* f = std::fopen(argv[2], "wb");
  if (!f) return 1;
  std::string line;
  const auto& cols = cobranca::bench::remessa_columns();
  for (std::size_t i = 0; i < cols.size(); ++i) line += (i ? "," : "") + cols[i];
  line += "\r\n";
  std::fputs(line.c_str(), f);
  for (std::size_t r = 0; r < n; ++r) {
    line.clear();
    const auto row = cobranca::bench::remessa_row(r, n);
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + row[i];
    line += "\r\n";
    std::fputs(line.c_str(), f);
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
