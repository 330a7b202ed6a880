// JSON requests: the time to read qryRemessaCNAB400's rows from a request's text, the request
// reader of the command line (every row into the table) beside the bare parsers it could stand
// on: nlohmann's SAX events, and simdjson's On-Demand walk of the whole text, each touching
// every cell's text. Then a large request read as the command line reads it from its file
// (checked whole, then its rows streamed in blocks and walked): with the chunked reader
// (simdjson on runs of rows) and with nlohmann's reader alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "host/request_file.h"
#include "remessa_rows.h"

#include <simdjson.h>

namespace cobranca::bench {
namespace {

const std::string& request_text(std::size_t n) {
  static std::map<std::size_t, std::string> texts;
  auto& text = texts[n];
  if (text.empty()) {
    const auto& cols = remessa_columns();
    text = "{\"layout_index\": 1, \"datasets\": {\"qryRemessaCNAB400\": [\n";
    for (std::size_t r = 0; r < n; ++r) {
      const auto row = remessa_row(r, n);
      text += r ? ",\n{" : "{";
      for (std::size_t i = 0; i < row.size(); ++i) {
        text += (i ? ", \"" : "\"") + cols[i] + "\": \"";
        for (char c : row[i]) {
          if (c == '"' || c == '\\') text += '\\';
          text += c;
        }
        text += '"';
      }
      text += "}";
    }
    text += "\n]}}\n";
  }
  return text;
}

void set_counters(benchmark::State& state, std::size_t n, std::size_t bytes) {
  const auto it = static_cast<double>(state.iterations());
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(n) * it, benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) * it / 1e6, benchmark::Counter::kIsRate);
}

// The command line's reader: the whole request into the screen's tables.
void BM_RequestReader(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& text = request_text(n);
  for (auto _ : state) {
    host::RemittanceScreen screen;
    host::load_request_json_text(text, "request.json", screen);
    benchmark::DoNotOptimize(screen.dataset("qryRemessaCNAB400").row_count());
  }
  set_counters(state, n, text.size());
}

// nlohmann's SAX events alone, each string's length summed.
struct CountingSax : nlohmann::json_sax<nlohmann::json> {
  std::size_t bytes = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t& s) override { bytes += s.size(); return true; }
  bool string(string_t& s) override { bytes += s.size(); return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool key(string_t& k) override { bytes += k.size(); return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

void BM_NlohmannSax(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& text = request_text(n);
  for (auto _ : state) {
    CountingSax sax;
    nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
    benchmark::DoNotOptimize(sax.bytes);
  }
  set_counters(state, n, text.size());
}

void BM_SimdjsonOnDemand(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const simdjson::padded_string text(request_text(n));
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    std::size_t bytes = 0;
    auto doc = parser.iterate(text);
    for (auto row : doc["datasets"]["qryRemessaCNAB400"].get_array()) {
      for (auto field : row.get_object()) {
        bytes += field.unescaped_key().value().size();
        bytes += field.value().get_string().value().size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  set_counters(state, n, text.size());
}
BENCHMARK(BM_SimdjsonOnDemand)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The request of n rows as a file (written once).
const std::string& request_file(std::size_t n) {
  static std::map<std::size_t, std::string> paths;
  auto& path = paths[n];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("cobranca-bench-request-" + std::to_string(n) + ".json")).string();
    std::ofstream(path, std::ios::binary) << request_text(n);
  }
  return path;
}

// Both passes over the file and every row walked; range(1): 1 the chunked reader, 0 nlohmann's.
void BM_StreamedRequest(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string& path = request_file(n);
  host::RowStreamOptions options;
  options.json_chunked = state.range(1) != 0;
  for (auto _ : state) {
    host::RemittanceScreen screen;
    host::load_request_json_streamed(path, screen, "qryRemessaCNAB400", options);
    Dataset& rows = screen.dataset("qryRemessaCNAB400");
    const Field f = rows.field("NUMERO_TITULO");
    std::size_t bytes = 0;
    for (rows.first(); !rows.eof(); rows.next()) bytes += rows.text(f).size();
    benchmark::DoNotOptimize(bytes);
  }
  set_counters(state, n, request_text(n).size());
}
BENCHMARK(BM_StreamedRequest)
    ->ArgNames({"rows", "chunked"})
    ->Args({10'000, 1})
    ->Args({10'000, 0})
    ->Args({100'000, 1})
    ->Args({100'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()  // the reader thread's time too
    ->UseRealTime();

BENCHMARK(BM_RequestReader)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NlohmannSax)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace cobranca::bench
