// Import of a 100,000-line Bradesco return file against ERP databases of 10^4 and 10^6 titles:
// lines per second and the peak memory of the import, on the embedded database and, when
// COBRANCA_BENCH_POSTGRES names a server (the URI of its "postgres" database; bench/run.sh
// starts a throwaway one), on a database of that server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "host/console_ui.h"
#include "host/erp_database.h"
#include "host/return_screen.h"
#include "retorno/bradesco.h"
#include "session/postgres_database.h"
#include "session/session.h"
#include "session/sqlite_database.h"

namespace {

using namespace cobranca;

// Measures the import of a generated Bradesco return file against a title database, on SQLite or a
// PostgreSQL server, with its peak memory. fixture prepares a database, a return file and a
// connected session per title count and backend, and hands the same ones to later calls.
// import_return then repeats the import over them, reading the kernel's memory figures around each
// pass. The numbers given to the inserted titles and those written in the return lines have to
// agree, or lines would find no title.
constexpr int kLines = 100000;

// Pads on the left: zeros(160, 13) gives 0000000000160. A value already as wide comes back whole,
// and the comparison keeps the unsigned subtraction from wrapping.
std::string zeros(std::int64_t v, std::size_t width) {
  std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
}

// from counts from 1, as record positions do, so 71 means index 70. It overwrites as many
// characters as value has, so the line keeps its length while the value ends inside it.
void put(std::string& line, int from, const std::string& value) {
  line.replace(static_cast<std::size_t>(from - 1), value.size(), value);
}

std::string server_admin_uri() {
  const char* uri = std::getenv("COBRANCA_BENCH_POSTGRES");
  return uri ? uri : "";
}

// The URI of another database of the bench server.
std::string server_uri(const std::string& database) {
  std::string uri = server_admin_uri();
  const auto at = uri.find("/postgres?");
  // Swaps the eight letters of "postgres" after the slash and keeps the slash and the query part;
  // a URI without "/postgres?" comes back unchanged.
  return at == std::string::npos ? uri : uri.replace(at + 1, 8, database);
}

// Owns the directory, server database and session of one benchmark variant. It cannot be copied,
// since two destructors would then remove the same things.
struct Fixture {
  std::filesystem::path dir;
  std::string file;
  std::string server_database;
  std::unique_ptr<Session> session;
  Fixture() = default;
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  ~Fixture() {
    // The session goes first because PostgreSQL refuses to drop a database that still has
    // connections.
    session.reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    if (!server_database.empty()) {
      // An exception leaving a destructor would end the program, so a failed drop is ignored.
      try {
        PostgresDatabase(server_admin_uri()).exec_script("DROP DATABASE IF EXISTS " + server_database);
      } catch (...) {
      }
    }
  }
};

// The demo database plus `titles` open titles of the demo account, and a return file whose
// lines name them: half by the title key of positions 48-62, half by the bank number only,
// and one line in fifty names a bank number that no title has.
Fixture& fixture(std::int64_t titles, bool server) {
  // The library may call a benchmark function several times to settle the iteration count; the map
  // makes the costly setup happen once per key, and its destruction at exit cleans up.
  static std::map<std::pair<std::int64_t, bool>, std::unique_ptr<Fixture>> made;
  auto it = made.find({titles, server});
  if (it != made.end()) return *it->second;
  // Enters the map only when complete: if a step throws, owned cleans up and the next call starts
  // again.
  auto owned = std::make_unique<Fixture>();
  Fixture& f = *owned;
  f.dir = std::filesystem::temp_directory_path() /
          ("cobranca-bench-retorno-" + std::to_string(::getpid()) + "-" + std::to_string(titles));
  std::filesystem::remove_all(f.dir);
  std::filesystem::create_directories(f.dir);
  std::string db_path = (f.dir / "erp.db").string();
  Settings settings;
  settings.role_password = "bench-role-password";
  if (server) {
    // Recorded before the database is created, so the destructor drops it even when a later step
    // fails.
    f.server_database = "bench_retorno_" + std::to_string(titles);
    PostgresDatabase admin(server_admin_uri());
    admin.exec_script("DROP DATABASE IF EXISTS " + f.server_database);
    admin.exec_script("CREATE DATABASE " + f.server_database);
    db_path = server_uri(f.server_database);
    host::init_database(db_path, /*demo=*/true, settings);
    PostgresDatabase db(db_path);
    // generate_series counts from 1: I = 1 gives title key 100001 and bank number 00000100001, the
    // first pair a return line can name.
    auto q = db.query(
        "INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
        "  NUMERO_TITULO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, "
        "  DATA_VENCIMENTO, VALOR, VALOR_ABERTO, CODIGO_BANCO) "
        "SELECT 100000 + I, 1, 'B-' || I, 10, 1, lpad((100000 + I)::text, 11, '0'), '2027-01-10', "
        "  100 + I % 900, 100 + I % 900, 237 FROM generate_series(1, CAST(:count AS BIGINT)) I");
    q->bind("count", Value(titles));
    q->execute();
    // Refreshes the planner's statistics after the bulk insert, so lookups are planned for the
    // real row count.
    db.exec_script("ANALYZE");
  } else {
    host::init_database(db_path, /*demo=*/true, settings);
    SqliteDatabase db(db_path, false);
    // Speeds up the fill by giving up crash protection, which a database rebuilt for each process
    // does not need. It comes before begin because SQLite does not change synchronous inside a
    // transaction.
    db.exec_script("PRAGMA QUIBA_FIN.synchronous = OFF; PRAGMA QUIBA_FIN.journal_mode = OFF;");
    db.begin();
    // Inserts the same rows as the server branch, with a recursive query doing the counting.
    auto q = db.query(
        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < :count) "
        "INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
        "  NUMERO_TITULO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, "
        "  DATA_VENCIMENTO, VALOR, VALOR_ABERTO, CODIGO_BANCO) "
        "SELECT 100000 + I, 1, 'B-' || I, 10, 1, printf('%011d', 100000 + I), '2027-01-10', "
        "  100 + I % 900, 100 + I % 900, 237 FROM N");
    q->bind("count", Value(titles));
    q->execute();
    db.commit();
  }
  f.file = (f.dir / "CB150127.RET").string();
  std::ofstream out(f.file, std::ios::binary);
  std::string header(400, ' ');
  put(header, 1, "02RETORNO01COBRANCA");
  put(header, 380, "150127");
  out << header << "\r\n";
  for (int n = 0; n < kLines; ++n) {
    // 7919 shares no factor with 10^4 or 10^6, so titles are drawn in scattered order and none
    // repeats before all have had a turn: n = 1 gives 107920 with 10,000 titles.
    const std::int64_t title = 100001 + (static_cast<std::int64_t>(n) * 7919) % titles;
    const bool missing = n % 50 == 49;
    std::string l(400, ' ');
    put(l, 1, "10212345678000195");
    put(l, 21, "00090123400123456");
    // Ten zeros fill positions 38 to 47, so the key lands on 48 to 62; a zero key leaves the bank
    // number at 71 to identify the title.
    put(l, 38, zeros(0, 10) + zeros(n % 2 == 0 && !missing ? title : 0, 15));
    // The highest title number is 100000 + titles, far below 99999999999, so this one matches
    // none.
    put(l, 71, missing ? "99999999999" : zeros(title, 11));
    put(l, 109, n % 3 == 0 ? "02" : "06");
    put(l, 111, "100127");
    put(l, 176, zeros(160, 13) + zeros(0, 13));
    put(l, 254, zeros(10000 + n % 5000, 13));
    put(l, 296, "110127");
    put(l, 319, n % 3 == 0 ? "00" : "  ");
    put(l, 395, zeros(n + 2, 6));
    out << l << "\r\n";
  }
  std::string trailer(400, ' ');
  put(trailer, 1, "9201237");
  out << trailer << "\r\n";
  // Closing flushes the buffer, so the import sees the whole file.
  out.close();

  f.session = std::make_unique<Session>(settings);
  f.session->log_folder = (f.dir / "log").string();
  f.session->connect(ConnectionBlock{db_path, "", "", "1"});
  // The map holds pointers, so the Fixture stays at its address and the returned reference remains
  // valid.
  return *made.emplace(std::make_pair(titles, server), std::move(owned)).first->second;
}

// Peak resident memory of the process (VmHWM, kB), reset between runs where the kernel allows.
long peak_kb() {
  std::ifstream status("/proc/self/status");
  // The label is six characters long; stol skips the blanks after it and stops at the unit.
  // Without such a line the result is 0.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
long current_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
// Writing 5 makes Linux lower the recorded peak to the current resident size. A failed write goes
// unreported, and the peak then still covers the whole process.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void import_return(benchmark::State& state, bool server) {
  if (server && server_admin_uri().empty()) {
    state.SkipWithError("no PostgreSQL server (COBRANCA_BENCH_POSTGRES)");
    return;
  }
  Fixture& f = fixture(state.range(0), server);
  long peak = 0, base = 0;
  std::size_t posted = 0;
  for (auto _ : state) {
    // The clock stops here so that the /proc accesses do not count as import time.
    state.PauseTiming();
    reset_peak();
    base = current_kb();
    state.ResumeTiming();
    host::RecordingUi ui;
    // A new screen per pass, so row_count covers this import alone.
    host::ReturnScreen screen(f.session->db(), ui);
    screen.set_header(237, 0);
    screen.input_file = f.file;
    host::run_in_read_transaction(f.session->db(),
                                  [&] { retorno::bradesco::import(screen, *f.session); });
    posted = screen.cdsRetorno.row_count();
    if (!screen.cancelled.empty()) state.SkipWithError("a line was cancelled");
    peak = std::max(peak, peak_kb());
  }
  // Checks the last pass against the detail lines alone; header and trailer are not in kLines.
  if (posted != static_cast<std::size_t>(kLines)) state.SkipWithError("not every line was posted");
  state.counters["titles"] = static_cast<double>(state.range(0));
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
  state.counters["import_MB"] = static_cast<double>(peak - base) / 1024.0;
}
void BM_ImportBradescoReturn(benchmark::State& state) { import_return(state, false); }
void BM_ImportBradescoReturnPostgres(benchmark::State& state) { import_return(state, true); }
BENCHMARK(BM_ImportBradescoReturn)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImportBradescoReturnPostgres)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
