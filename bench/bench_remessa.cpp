// Remittance generation: the Bradesco generator over in-memory datasets of growing size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "host/console_ui.h"
#include "host/csv_reader.h"
#include "host/request_file.h"
#include "host/row_stream.h"
#include "library/layouts.h"
#include "remessa_rows.h"
#include "session/session.h"

namespace cobranca::bench {
namespace {

// Times the Bradesco remittance routine on synthetic rows held in memory, streamed from CSV or
// loaded whole, and then the CSV reading on its own. Rows come from remessa_row, either straight
// into a screen's table or through CSV files written on first use and shared by later runs with
// the same row count. Files and the in-memory table are prepared outside the timed loops, while
// the CSV benchmarks build a fresh screen, sink or stream in each pass. Rates multiply the row
// count by the iterations, so different sizes can be compared directly.
std::unique_ptr<host::RemittanceScreen> make_screen(std::size_t n) {
  auto screen = std::make_unique<host::RemittanceScreen>();
  auto& table = screen->ensure("qryRemessaCNAB400");
  table.set_input_columns(remessa_columns());
  std::vector<std::optional<std::string_view>> cells;
  for (std::size_t i = 0; i < n; ++i) {
    const auto row = remessa_row(i, n);
    // The views point into row, which lives only for this pass, so they are handed to add_row
    // before it ends; assign then replaces them and reuses the vector's storage.
    cells.assign(row.begin(), row.end());
    table.add_row(cells);
  }
  // Writing to the null device keeps disk speed out of the measured time.
  screen->output_file = "/dev/null";
  return screen;
}

void BM_BradescoRemittance(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto screen = make_screen(n);
  host::RecordingUi ui;
  screen->user_interface = &ui;
  Session session(Settings{});
  const auto* layout = find_remittance_layout("bradesco");
  // The same screen and session serve every iteration, so filling the table is not timed, only the
  // routine.
  for (auto _ : state) layout->routine(*screen, session);
  // kIsRate divides by the measured time: 10,000 rows over 50 iterations in 2 s show as 250,000
  // records/s.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["dataset_MB"] =
      static_cast<double>(screen->ensure("qryRemessaCNAB400").memory_bytes()) / 1e6;
}
BENCHMARK(BM_BradescoRemittance)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// From a CSV file: the rows streamed while the records are written, or loaded whole first.
const std::string& rows_file(std::size_t n) {
  // Kept for the whole process. A new entry starts as an empty path, which marks the file as not
  // yet written; std::map references stay valid when other sizes are added, so callers may hold
  // the result.
  static std::map<std::size_t, std::string> files;
  auto& path = files[n];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("cobranca-bench-" + std::to_string(n) + ".csv")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::string line;
    // The first name gets no comma because line is still empty. Neither names nor cells contain
    // commas, quotes or line breaks, so they can be written unquoted.
    for (const auto& c : remessa_columns()) line += (line.empty() ? "" : ",") + c;
    line += "\r\n";
    for (std::size_t i = 0; i < n; ++i) {
      const auto row = remessa_row(i, n);
      for (std::size_t c = 0; c < row.size(); ++c) line += (c ? "," : "") + row[c];
      line += "\r\n";
      // Flushes once the buffer passes 1 MiB (1,048,576 bytes), so a million rows never sit in
      // memory together; what remains is written after the loop.
      if (line.size() > (1 << 20)) {
        std::fwrite(line.data(), 1, line.size(), f);
        line.clear();
      }
    }
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
  return path;
}

// Times the whole way from CSV to records. Streamed, the routine pulls rows from a CsvRowStream as
// it works; otherwise load_rows_csv fills a table before the routine starts.
void csv_remittance(benchmark::State& state, bool streamed) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& path = rows_file(n);
  host::RecordingUi ui;
  Session session(Settings{});
  const auto* layout = find_remittance_layout("bradesco");
  for (auto _ : state) {
    // A new screen per pass makes the reading part of every measurement, with no rows left over
    // from the pass before.
    host::RemittanceScreen screen;
    screen.output_file = "/dev/null";
    screen.user_interface = &ui;
    const auto columns = host::declared_columns("qryRemessaCNAB400");
    if (streamed) {
      screen.streamed = std::make_unique<host::CsvRowStream>(path, "qryRemessaCNAB400", columns);
    } else {
      auto& t = screen.datasets["qryRemessaCNAB400"];
      t = std::make_unique<host::TextTable>("qryRemessaCNAB400", columns);
      host::load_rows_csv(path, *t);
    }
    layout->routine(screen, session);
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_CsvStreamed(benchmark::State& state) { csv_remittance(state, true); }
void BM_CsvLoadedWhole(benchmark::State& state) { csv_remittance(state, false); }
// Wall-clock time, because the stream reads on another thread, whose work the benchmark thread's
// CPU time would not show.
BENCHMARK(BM_CsvStreamed)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvLoadedWhole)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader alone, no generator: the file split into blocks of 4096 rows (the reader thread's
// work), split directly or through libcsv alone (range(1) = 0); and the stream walked row by row
// on the other thread, one cell read per row.
void BM_CsvReadIntoBlocks(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& path = rows_file(n);
  // Sink that offers the reader one table again and again, so memory stays bounded by a block and
  // no generator work enters the time.
  struct Blocks : host::CsvRowSink {
    host::TextTable block{"qryRemessaCNAB400", host::declared_columns("qryRemessaCNAB400")};
    host::TextTable* header(const std::vector<std::string>& names) override {
      block.clear_rows();
      block.set_input_columns(names);
      return &block;
    }
    host::TextTable* row_read(std::size_t) override {
      // At 4096 rows the block is emptied in place and the same table goes back: 100,000 rows fill
      // it 24 times (98,304 rows) and leave 1,696.
      if (block.row_count() >= 4096) block.clear_rows();
      return &block;
    }
  };
  host::CsvReadOptions options;
  options.split_plain_lines = state.range(1) != 0;
  for (auto _ : state) {
    Blocks blocks;
    const auto result = host::read_rows_csv(path, blocks, options);
    // A short or failed read marks the run as an error, so it cannot pass for a fast one.
    if (!result.error.empty() || result.rows != n) state.SkipWithError("the rows were not read");
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(std::filesystem::file_size(path)) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}
// The product gives four runs; the two of each size read the same file, so they differ only in the
// splitting.
BENCHMARK(BM_CsvReadIntoBlocks)
    ->ArgsProduct({{100'000, 1'000'000}, {1, 0}})
    ->ArgNames({"rows", "split"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every cell quoted (as a spreadsheet may write them): each line goes through libcsv either way;
// the split reading must not be the slower one.
const std::string& quoted_rows_file(std::size_t n) {
  // A map and a file name of their own keep the quoted files apart from the plain ones of the same
  // size.
  static std::map<std::size_t, std::string> files;
  auto& path = files[n];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("cobranca-bench-quoted-" + std::to_string(n) + ".csv")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::string line;
    // Each name brings its own opening and closing quote, with a comma before all but the first: A
    // and B become "A","B".
    for (const auto& c : remessa_columns()) line += (line.empty() ? "\"" : ",\"") + c + "\"";
    line += "\r\n";
    for (std::size_t i = 0; i < n; ++i) {
      const auto row = remessa_row(i, n);
      for (std::size_t c = 0; c < row.size(); ++c) line += (c ? ",\"" : "\"") + row[c] + "\"";
      line += "\r\n";
    }
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
  return path;
}

void BM_CsvReadQuotedIntoBlocks(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& path = quoted_rows_file(n);
  host::CsvReadOptions options;
  options.split_plain_lines = state.range(1) != 0;
  for (auto _ : state) {
    // Declared before the sink, which only holds a reference to it; being inside the loop, its
    // construction counts in each pass.
    host::TextTable block("qryRemessaCNAB400", host::declared_columns("qryRemessaCNAB400"));
    struct Blocks : host::CsvRowSink {
      explicit Blocks(host::TextTable& b) : block(b) {}
      host::TextTable& block;
      host::TextTable* header(const std::vector<std::string>& names) override {
        block.set_input_columns(names);
        return &block;
      }
      host::TextTable* row_read(std::size_t) override {
        if (block.row_count() >= 4096) block.clear_rows();
        return &block;
      }
    } blocks(block);
    if (host::read_rows_csv(path, blocks, options).rows != n) state.SkipWithError("the rows were not read");
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CsvReadQuotedIntoBlocks)
    ->ArgsProduct({{100'000}, {1, 0}})
    ->ArgNames({"rows", "split"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CsvStreamWalked(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& path = rows_file(n);
  const auto columns = host::declared_columns("qryRemessaCNAB400");
  std::size_t bytes = 0;
  for (auto _ : state) {
    host::CsvRowStream rows(path, "qryRemessaCNAB400", columns);
    // Looked up once per stream, so the row loop does no search by name.
    const Field f = rows.find_field("NUMERO_TITULO");
    for (rows.first(); !rows.eof(); rows.next()) bytes += rows.text(f).size();
  }
  // Makes the sum count as used, so the compiler cannot drop the cell reads.
  benchmark::DoNotOptimize(bytes);
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CsvStreamWalked)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace cobranca::bench
