// Boletos: the computation alone (title -> barcode, line, printed numbers) over 10^4 titles of
// several banks, and the reading of their lines back. Items are boletos.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "boleto/boleto.h"
#include "boleto/request.h"

namespace {

using cobranca::boleto::Title;

// Times the computing of boletos and the parsing of their lines over one made-up set of titles for
// six banks. make_titles and bank_of both choose by i % 6, so title i has to be computed with
// bank_of(i). Titles, and the lines to parse, are prepared before the timed loops. Each loop sums
// something from its results and hands it to DoNotOptimize, so the work cannot be removed.
constexpr int kTitles = 10'000;

// Titles of 237, 341, 104, 001, 748 and 756 in turn, each with its own nosso número, amount and
// due date (both factor cycles).
std::vector<Title> make_titles() {
  std::vector<Title> titles;
  titles.reserve(kTitles);
  for (int i = 0; i < kTitles; ++i) {
    Title t;
    const std::string n = std::to_string(i + 1);
    // The cents run from 10 to 99, so they need no padding: i = 3 gives 121.13.
    t.valor = std::to_string(100 + i * 7 % 100000) + "." + std::to_string(10 + i % 90);
    // Days run from 10 to 27, two digits and valid in both months: i = 3 gives 2026-11-13.
    t.data_vencimento = (i % 2 ? "2026-" : "2024-") + std::string(i % 3 ? "03-" : "11-") + std::to_string(10 + i % 18);
    switch (i % 6) {
      case 0: t.agencia = "1234"; t.conta = "12345"; t.carteira = "09"; t.nosso_numero = n; break;
      case 1: t.agencia = "0057"; t.conta = "12345"; t.carteira = i % 12 == 1 ? "112" : "109"; t.nosso_numero = n; break;
      case 2: t.codigo_beneficiario = "005507"; t.nosso_numero = "14" + std::string(15 - n.size(), '0') + n; break;
      case 3: t.convenio = "1234567"; t.carteira = "17"; t.nosso_numero = "1234567" + std::string(10 - n.size(), '0') + n; break;
      case 4:
        t.carteira = "1"; t.agencia = "0718"; t.posto = "05"; t.codigo_beneficiario = "12345";
        // n is at most 10000, five digits, so the subtraction reaches zero at the lowest; a
        // six-digit n would wrap it around.
        t.nosso_numero = "262" + std::string(5 - n.size(), '0') + n;
        break;
      default: t.agencia = "4327"; t.codigo_beneficiario = "1234567"; t.nosso_numero = n; break;
    }
    titles.push_back(std::move(t));
  }
  return titles;
}

const char* bank_of(int i) {
  static const char* kBanks[] = {"237", "341", "104", "001", "748", "756"};
  return kBanks[i % 6];
}

void BM_ComputeBoletos(benchmark::State& state) {
  const std::vector<Title> titles = make_titles();
  const cobranca::boleto::Options options;
  for (auto _ : state) {
    std::size_t digits = 0;
    for (int i = 0; i < kTitles; ++i) {
      const auto b = cobranca::boleto::compute(bank_of(i), titles[static_cast<std::size_t>(i)], options);
      // Reads one character of each barcode so that every result is used; the sum means nothing
      // more.
      digits += static_cast<unsigned char>(b.codigo_barras[4]);
    }
    benchmark::DoNotOptimize(digits);
  }
  state.SetItemsProcessed(state.iterations() * kTitles);
  // This flag multiplies by the iterations itself, so the count of a single pass is given.
  state.counters["boletos/s"] = benchmark::Counter(static_cast<double>(kTitles), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComputeBoletos)->Unit(benchmark::kMillisecond);

void BM_ParseLines(benchmark::State& state) {
  const std::vector<Title> titles = make_titles();
  std::vector<std::string> lines;
  for (int i = 0; i < kTitles; ++i)
    lines.push_back(cobranca::boleto::compute(bank_of(i), titles[static_cast<std::size_t>(i)]).linha_digitavel);
  // A fixed reference date keeps the parsing independent of the day the benchmark runs.
  const cobranca::DateTime reference{2026, 1, 1};
  for (auto _ : state) {
    std::int64_t cents = 0;
    for (const auto& l : lines) cents += cobranca::boleto::parse_line(l, reference).valor_centavos;
    benchmark::DoNotOptimize(cents);
  }
  state.SetItemsProcessed(state.iterations() * kTitles);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kTitles), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseLines)->Unit(benchmark::kMillisecond);

}  // namespace
