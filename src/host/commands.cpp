/*
 * Parses the command line, runs the one subcommand chosen and turns its outcome into an exit
 * status. run_cli binds the options to local variables, then dispatches to a cmd_ function here or
 * to a command object with its own run. connect sets up the global Library's session for the
 * remittance and search commands. Failures mostly travel as exceptions that run_cli turns into a
 * status, after cmd_remessa has deleted unfinished output where it must.
 */
#include "host/commands.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/errors.h"
#include "common/text.h"
#include "host/boleto_command.h"
#include "host/console_ui.h"
#include "host/erp_database.h"
#include "host/inspect_command.h"
#include "host/request_file.h"
#include "host/report_command.h"
#include "host/row_stream.h"
#include "host/retorno_command.h"
#include "library/layouts.h"
#include "library/library.h"
#include "session/postgres_database.h"
#include "remessa/text_file.h"

namespace cobranca::host {

// Defined outside the unnamed namespace because commands.h declares it in cobranca::host; inside,
// it would be a different type. An empty db means that no connection is opened.
struct GlobalOptions {
  std::string db;
  std::string company = "1";
  std::string log_dir;
};

namespace {

constexpr const char* kDescription =
    "cobranca - Brazilian bank collection files.\n"
    "Writes remittance files (remessa: CNAB 400, CNAB 444, CNAB 240) from the charging\n"
    "instructions of a request file, and imports the banks' return files (retorno) against the\n"
    "embedded ERP database.";

// The numbers repeat kExitOk to kExitRefused of commands.h and have to change with them.
constexpr const char* kFooter =
    "\nExit status: 0 done; 1 failure; 2 bad input (request, data file, options, unknown layout);\n"
    "3 the routine refused with a warning or error box (its title and text are on standard error).\n"
    "\nSettings: COBRANCA_ROLE_PASSWORD (database role password; also role_password in the\n"
    "configuration file named by COBRANCA_CONFIG) is needed to open and create databases.";

// Opens the main connection as the host does with DBSyncXE.
void connect(Session& session, const GlobalOptions& g) {
  if (!g.log_dir.empty()) session.log_folder = g.log_dir;
  // No database is not an error here: a layout that needs none runs unconnected, and cmd_remessa
  // answers NotConnected for one that queries.
  if (g.db.empty()) return;
  if (!is_postgres_connection(g.db) && !std::filesystem::exists(g.db))
    throw InputError("database " + g.db + " does not exist");
  // The parameters go as KEY=value lines: erp.db and company 1 give SERVER NAME=erp.db, then
  // DEFAULT COMPANY=1, each ended by a line break.
  Library::global().DBSyncXE("SERVER NAME=" + g.db + "\nDEFAULT COMPANY=" + g.company + "\n");
}

int cmd_layouts() {
  // One line per layout suffix: remittance and return availability, institution.
  struct Row {
    std::string suffix, institution;
    bool remessa = false, retorno = false;
  };
  std::vector<Row> rows;
  // Finds the row of a suffix or appends an empty one. An append may move the vector's elements,
  // so a reference is good only until the next call.
  auto row = [&](std::string_view suffix) -> Row& {
    for (auto& r : rows)
      if (r.suffix == suffix) return r;
    rows.push_back({std::string(suffix), {}, false, false});
    return rows.back();
  };
  for (const auto& l : remittance_layouts()) {
    Row& r = row(l.suffix);
    r.remessa = true;
    r.institution = l.institution;
  }
  for (const auto& l : return_layouts()) {
    Row& r = row(l.suffix);
    r.retorno = true;
    if (r.institution.empty()) r.institution = l.institution;
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.suffix < b.suffix; });
  std::printf("%-28s %-8s %-8s %s\n", "LAYOUT", "REMESSA", "RETORNO", "INSTITUTION");
  for (const auto& r : rows)
    std::printf("%-28s %-8s %-8s %s\n", r.suffix.c_str(), r.remessa ? "yes" : "-", r.retorno ? "yes" : "-",
                r.institution.c_str());
  return kExitOk;
}

// Rows written so far, on a terminal only and once the run has lasted more than a moment.
class RowProgress {
 public:
  RowProgress() : tty_(isatty(fileno(stderr)) != 0), start_(std::chrono::steady_clock::now()) {}
  ~RowProgress() { done(); }
  RowProgress(const RowProgress&) = delete;
  RowProgress& operator=(const RowProgress&) = delete;
  void show(std::size_t rows, std::optional<std::size_t> total) {
    if (!tty_) return;
    const auto now = std::chrono::steady_clock::now();
    // Silent for the first 500 ms, then at least 100 ms between drawings: calls at 400, 600, 650
    // and 710 ms draw at 600 and 710 only.
    if (now - start_ < std::chrono::milliseconds(500) || now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    if (total)
      std::fprintf(stderr, "\rremessa: %zu/%zu rows", rows, *total);
    else
      std::fprintf(stderr, "\rremessa: %zu rows", rows);
    std::fflush(stderr);
    shown_ = true;
  }
  // Clearing shown_ makes a second call print nothing, as when the destructor follows an explicit
  // done.
  void done() {
    if (shown_) std::fputc('\n', stderr);
    shown_ = false;
  }

 private:
  bool tty_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

// Requests from this size on stream the rows of qryRemessaCNAB400 (a few thousand rows).
constexpr std::uintmax_t kStreamedRequestBytes = 4u << 20;

// Removes an output file that a failure left unfinished, when it is a regular file.
void remove_partial_output(const std::string& path) {
  // The overloads taking an error code do not throw for a failed removal, so it cannot replace the
  // write error the caller rethrows.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
}

struct RemessaOptions {
  std::string layout, request, output, rows, db, delimiter;
  int layout_index = -1;
  bool rows_in_memory = false;
};

// Fills a RemittanceScreen from the request, the rows file or both, runs the layout's routine on
// it and reports the result. Loading comes before connect, so bad input is told before a database
// is opened.
int cmd_remessa(const RemessaOptions& o, const GlobalOptions& g) {
  const RemittanceLayout* layout = find_remittance_layout(o.layout);
  if (!layout) throw InputError("unknown remittance layout " + o.layout + " (see 'cobranca layouts')");
  if (o.request.empty() && o.rows.empty())
    throw InputError("a request file or --rows is needed");
  // The rows file's separator: the one given, or the one its header row shows.
  const char separator = o.delimiter.empty() ? 0 : parse_csv_separator(o.delimiter);
  // Zero can stand for "not given" because parse_csv_separator refuses an empty text and a NUL
  // character.
  if (separator && o.rows.empty()) throw InputError("--delimiter goes with --rows");
  RemittanceScreen screen;
  RowStream* stream = nullptr;
  if (!o.request.empty()) {
    // A large request's rows are read while the records are written, as --rows are.
    std::error_code ec;
    const auto size = std::filesystem::file_size(o.request, ec);
    // From 4,194,304 bytes on the request is streamed, unless --rows-in-memory is given. A size
    // that cannot be read leads to load_request_json.
    if (!ec && size >= kStreamedRequestBytes && !o.rows_in_memory) {
      if (load_request_json_streamed(o.request, screen)) stream = static_cast<RowStream*>(screen.streamed.get());
    } else {
      load_request_json(o.request, screen);
    }
  }
  if (!o.rows.empty() && o.rows_in_memory) {
    auto& t = screen.datasets["qryRemessaCNAB400"];
    t = std::make_unique<TextTable>("qryRemessaCNAB400", declared_columns("qryRemessaCNAB400"));
    CsvReadOptions csv{1 << 20, true, 0};
    csv.separator = separator;
    load_rows_csv(o.rows, *t, csv);
  } else if (!o.rows.empty()) {
    // The rows are read while the records are written; the request's own rows give way.
    std::erase_if(screen.datasets, [](const auto& d) { return iequals(d.first, "qryRemessaCNAB400"); });
    RowStreamOptions options;
    options.csv.separator = separator;
    auto rows = std::make_unique<CsvRowStream>(o.rows, "qryRemessaCNAB400", declared_columns("qryRemessaCNAB400"),
                                               options);
    // The pointer is taken before ownership moves to the screen, and the object stays where it is.
    // It must also replace a pointer to the request's stream, which the next assignment would
    // leave dangling.
    stream = rows.get();
    screen.streamed = std::move(rows);
  }
  RowProgress progress;
  // The callback borrows progress and stream by reference, so it may run only while this function
  // does.
  if (stream) stream->on_progress([&](std::size_t rows) { progress.show(rows, stream->known_row_count()); });
  // Applied after the request is loaded, so --layout-index wins over the file's own index.
  if (o.layout_index >= 0) screen.layout = o.layout_index;
  screen.output_file = o.output;
  ConsoleUi ui;
  screen.user_interface = &ui;
  Session& session = Library::global().session();
  GlobalOptions with_db = g;
  // The subcommand's own --db wins over the global one.
  if (!o.db.empty()) with_db.db = o.db;
  connect(session, with_db);
  // Each handler ends the counter's line before it returns or throws, so that a message does not
  // land on that line.
  try {
    layout->routine(screen, session);
    progress.done();
  } catch (const SilentAbort&) {
    progress.done();
    return kExitRefused;
  } catch (const InputError&) {
    progress.done();
    // A row of the file that cannot be read ends the run: the records before it are no
    // remittance either.
    if (stream && stream->failed()) {
      std::error_code ignored;
      std::filesystem::remove(o.output, ignored);
    }
    throw;
  } catch (const OutputWriteError&) {
    progress.done();
    // The disk filled or a limit stopped the writing: records without their trailer are no
    // remittance. A device given as the output (/dev/full, /dev/null) is left alone.
    remove_partial_output(o.output);
    throw;
  } catch (const NotConnected&) {
    progress.done();
    // What was written before the first query is not a remittance: take it away.
    std::error_code ignored;
    std::filesystem::remove(o.output, ignored);
    // Thrown as InputError so that run_cli answers 2 with this advice instead of 1.
    throw InputError("layout " + std::string(layout->suffix) + " reads the ERP database: give it with --db ERP.db");
  }
  // The routine can return normally after a warning or error box, or a question answered no; that
  // still counts as a refusal.
  if (ui.problem_shown) return kExitRefused;
  std::error_code ec;
  // When the size cannot be had, ec is set and the message says 0 bytes; the status stays 0.
  const auto size = std::filesystem::file_size(o.output, ec);
  // The older Itaú and Banco Real layouts read their own datasets instead of the main one.
  std::size_t rows = screen.dataset("qryRemessaCNAB400").row_count();
  // A main dataset with rows keeps its count; otherwise the first of these two datasets found with
  // rows supplies it.
  for (const auto& [name, dataset] : screen.datasets)
    if (rows == 0 && (iequals(name, "Q_ArquivoItau") || iequals(name, "Q_ArquivoReal"))) rows = dataset->row_count();
  std::cerr << "remittance " << layout->suffix << " written to " << o.output << " ("
            << (ec ? 0 : size) << " bytes, " << rows << " rows)\n";
  return kExitOk;
}

// Replaces this process with the service program beside it.
int exec_serve(const std::vector<std::string>& options, const GlobalOptions& g) {
  std::error_code ec;
  // This link leads to the running program's file, so the service is found beside it whatever the
  // current folder. Without the link, the current folder is used.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto folder = ec ? std::filesystem::current_path() : self.parent_path();
  const std::string program = (folder / "cobranca-serve").string();
  std::vector<std::string> args{program};
  if (!g.db.empty()) args.insert(args.end(), {"--db", g.db});
  // A company of 1 is not passed on, even when it was typed.
  if (g.company != "1") args.insert(args.end(), {"--company", g.company});
  if (!g.log_dir.empty()) args.insert(args.end(), {"--log-dir", g.log_dir});
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on; execv needs the
  // null pointer at the end.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A successful execv discards unwritten stdio buffers, so they are flushed first.
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed, since success does not return.
  std::cerr << "cobranca: error: the service program " << program << " cannot be started: " << std::strerror(errno)
            << "\n";
  return kExitFailure;
}

// Null until set_search_runner is called; cmd_search tests it before anything else.
SearchRunner g_search_runner = nullptr;

int cmd_search(const forms::SearchCommand& c, const std::string& db, const GlobalOptions& g) {
  if (!g_search_runner) {
    std::cerr << "cobranca search: this build has no forms (Qt 6 was not found when it was built)\n";
    return kExitFailure;
  }
  // Column numbers get no upper limit here, as the statement has not run yet; the nine operators
  // are those listed for --operator.
  if (c.result_field < 1 || c.default_field < 1 || c.default_operator < 1 || c.default_operator > 9)
    throw InputError("search: --result and --field count columns from 1, --operator is 1 to 9");
  GlobalOptions with_db = g;
  if (!db.empty()) with_db.db = db;
  if (with_db.db.empty()) throw InputError("search: give the ERP database with --db ERP.db");
  connect(Library::global().session(), with_db);
  return g_search_runner(c, std::cout, std::cerr);
}

}  // namespace

void set_search_runner(SearchRunner runner) { g_search_runner = runner; }

// CLI11 writes into the variables bound below while it parses, so they have to outlive the
// parsing. Afterwards a subcommand tests true if it was given, which is how the dispatch chooses.
int run_cli(int argc, char** argv) {
  CLI::App app{kDescription, "cobranca"};
  app.footer(kFooter);
  // Exactly one subcommand is accepted, so the order of the tests after parsing never decides
  // between two.
  app.require_subcommand(1);
  GlobalOptions g;
  app.add_option("--db", g.db,
                 "ERP database file, or a PostgreSQL server as a libpq URI postgresql://... "
                 "(the connection's SERVER NAME)");
  app.add_option("--company", g.company, "current company code (DEFAULT COMPANY)")
      ->capture_default_str();
  app.add_option("--log-dir", g.log_dir, "folder of the log files (default: LogPDV beside the program)");

  auto* layouts = app.add_subcommand("layouts", "List the remittance and return layouts");

  auto* db = app.add_subcommand("db", "Create or load the ERP database (embedded file or PostgreSQL server)");
  db->require_subcommand(1);
  // init and load can share db_file because db accepts exactly one subcommand.
  std::string db_file, data_file;
  bool demo = false;
  auto* init = db->add_subcommand("init", "Create a new ERP database with its schema and routines");
  init->add_option("FILE", db_file,
                   "database file to create, or postgresql://... (an existing, empty database)")
      ->required();
  init->add_flag("--demo", demo, "add the demo data set (a company, bank 237, titles)");
  auto* load = db->add_subcommand("load", "Load rows into an ERP database in one transaction");
  load->add_option("FILE", db_file, "database file, or postgresql://...")->required();
  load->add_option("DATA", data_file, "JSON file: {\"SCHEMA.TABLE\": [ {\"COLUMN\": value}, ... ]}")
      ->required();

  RemessaOptions ro;
  auto* remessa = app.add_subcommand("remessa", "Write a remittance file from a request");
  remessa->add_option("LAYOUT", ro.layout, "layout suffix (see 'cobranca layouts')")->required();
  remessa->add_option("REQUEST", ro.request,
                      "request file: {\"layout_index\": 1, \"datasets\": {\"qryRemessaCNAB400\": [...]}}");
  remessa->add_option("-o,--output", ro.output, "remittance file to write")->required();
  remessa->add_option("--db", ro.db, "ERP database file, for the layouts that read it (message template, titles)");
  remessa->add_option("--rows", ro.rows,
                      "CSV file with the rows of qryRemessaCNAB400 (header row; cells separated by \",\" or "
                      "\";\" as the header shows, UTF-8, a byte order mark allowed)");
  remessa->add_option("--delimiter", ro.delimiter, "the --rows file's cell separator, when not the header's (; , tab)");
  // Loads the whole CSV before the first record (the former way; kept for comparisons).
  remessa->add_flag("--rows-in-memory", ro.rows_in_memory, "")->group("");
  remessa->add_option("--layout-index", ro.layout_index,
                      "layout index of rgLayout: 0 CNAB240 Febraban, 1 CNAB 400, 2 CNAB 444, 3 CNAB240 Autbank");

  // The command objects take app before it is parsed and are asked with chosen afterwards, so they
  // have to live until their run.
  RetornoCommand retorno(app);
  // FIN102, the customer-occurrences report
  ReportCommand report(app);

  forms::SearchCommand so;
  std::string search_db, search_value;
  auto* search = app.add_subcommand("search", "Open the global search dialog on a select statement and print the chosen value");
  search->add_option("SQL", so.sql, "the select statement whose rows are shown")->required();
  search->add_option("--db", search_db, "ERP database file");
  search->add_option("--result", so.result_field, "column whose value is printed (1-based)")->capture_default_str();
  search->add_option("--field", so.default_field, "column preselected for the search (1-based)")->capture_default_str();
  search->add_option("--operator", so.default_operator,
                     "operator preselected (1-based): Iniciado, Finalizado, Contendo, =, <, <=, >, >=, <>")
      ->capture_default_str();
  search->add_flag("--word", so.word_search, "show the search bar (word search)");
  search->add_option("--order", so.order_field, "column to order the rows by");
  // Kept so that an empty --value can be told from a missing one after parsing.
  auto* value_option = search->add_option("--value", search_value,
                                          "text typed into the search box and searched; one row found is printed "
                                          "without a click");
  InspectCommands inspect(app);
  // boletos: JSON, PDF, reading a line back
  BoletoCommand boleto(app);

  // The service is a program of its own beside this one, so that the command line starts without
  // the HTTP library; its options pass through as given.
  auto* serve = app.add_subcommand("serve",
                                   "Serve the commands over HTTP/JSON (cobranca serve --help for its options)");
  // Arguments this parser does not know stay in remaining(), which exec_serve passes on.
  serve->prefix_command();
  // Called without a name, this removes the subcommand's help flag, so that --help reaches the
  // service instead of being answered here.
  serve->set_help_flag();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 raises a help request as a ParseError too: exit prints the help and answers 0. Its
    // various error codes all become 2.
    return app.exit(e) == 0 ? kExitOk : kExitBadInput;
  }

  try {
    if (*layouts) return cmd_layouts();
    if (*serve) return exec_serve(serve->remaining(), g);
    if (*init) {
      init_database(db_file, demo, Settings::load());
      std::cerr << "database " << db_file << " created" << (demo ? " with the demo data" : "") << "\n";
      return kExitOk;
    }
    if (*load) {
      const std::size_t n = load_database(db_file, data_file);
      std::cerr << n << " rows loaded into " << db_file << "\n";
      return kExitOk;
    }
    if (*remessa) return cmd_remessa(ro, g);
    if (retorno.chosen()) return retorno.run(g.db, g.company, g.log_dir);
    if (*search) {
      if (*value_option) so.value = search_value;
      return cmd_search(so, search_db, g);
    }
    if (report.chosen()) return report.run(g.db, g.company);
    if (inspect.chosen()) return inspect.run(g.db, g.company);
    if (boleto.chosen()) return boleto.run();
  } catch (const InputError& e) {
    // This handler stands before the one for std::exception because the first match wins, and bad
    // input has to answer 2, not 1.
    std::cerr << "cobranca: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const SilentAbort&) {
    return kExitRefused;
  } catch (const std::exception& e) {
    std::cerr << "cobranca: error: " << e.what() << "\n";
    return kExitFailure;
  }
  return kExitFailure;
}

}  // namespace cobranca::host
