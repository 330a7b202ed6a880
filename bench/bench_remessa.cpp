// Remittance generation: the Bradesco generator over in-memory datasets of growing size.
#include <benchmark/benchmark.h>

#include <memory>

#include "host/console_ui.h"
#include "host/request_file.h"
#include "library/layouts.h"
#include "remessa_rows.h"
#include "session/session.h"

namespace cobranca::bench {
namespace {

std::unique_ptr<host::RemittanceScreen> make_screen(std::size_t n) {
  auto screen = std::make_unique<host::RemittanceScreen>();
  auto& table = screen->ensure("qryRemessaCNAB400");
  table.set_input_columns(remessa_columns());
  std::vector<std::optional<std::string_view>> cells;
  for (std::size_t i = 0; i < n; ++i) {
    const auto row = remessa_row(i, n);
    cells.assign(row.begin(), row.end());
    table.add_row(cells);
  }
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
  for (auto _ : state) layout->routine(*screen, session);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["dataset_MB"] =
      static_cast<double>(screen->ensure("qryRemessaCNAB400").memory_bytes()) / 1e6;
}
BENCHMARK(BM_BradescoRemittance)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cobranca::bench
