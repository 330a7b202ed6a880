#include "host/commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "common/errors.h"
#include "common/text.h"
#include "host/console_ui.h"
#include "host/erp_database.h"
#include "host/inspect_command.h"
#include "host/request_file.h"
#include "host/retorno_command.h"
#include "library/layouts.h"
#include "library/library.h"

namespace cobranca::host {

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

constexpr const char* kFooter =
    "\nExit status: 0 done; 1 failure; 2 bad input (request, data file, options, unknown layout);\n"
    "3 the routine refused with a warning or error box (its title and text are on standard error).\n"
    "\nSettings: COBRANCA_ROLE_PASSWORD (database role password; also role_password in the\n"
    "configuration file named by COBRANCA_CONFIG) is needed to open and create databases.";

// Opens the main connection as the host does with DBSyncXE.
void connect(Session& session, const GlobalOptions& g) {
  if (!g.log_dir.empty()) session.log_folder = g.log_dir;
  if (g.db.empty()) return;
  if (!std::filesystem::exists(g.db)) throw InputError("database " + g.db + " does not exist");
  Library::global().DBSyncXE("SERVER NAME=" + g.db + "\nDEFAULT COMPANY=" + g.company + "\n");
}

int cmd_layouts() {
  // One line per layout suffix: remittance and return availability, institution.
  struct Row {
    std::string suffix, institution;
    bool remessa = false, retorno = false;
  };
  std::vector<Row> rows;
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

struct RemessaOptions {
  std::string layout, request, output, rows, db;
  int layout_index = -1;
};

int cmd_remessa(const RemessaOptions& o, const GlobalOptions& g) {
  const RemittanceLayout* layout = find_remittance_layout(o.layout);
  if (!layout) throw InputError("unknown remittance layout " + o.layout + " (see 'cobranca layouts')");
  if (o.request.empty() && o.rows.empty())
    throw InputError("a request file or --rows is needed");
  RemittanceScreen screen;
  if (!o.request.empty()) load_request_json(o.request, screen);
  if (!o.rows.empty()) {
    auto& t = screen.datasets["qryRemessaCNAB400"];
    t = std::make_unique<TextTable>("qryRemessaCNAB400", declared_columns("qryRemessaCNAB400"));
    load_rows_csv(o.rows, *t);
  }
  if (o.layout_index >= 0) screen.layout = o.layout_index;
  screen.output_file = o.output;
  ConsoleUi ui;
  screen.user_interface = &ui;
  Session& session = Library::global().session();
  GlobalOptions with_db = g;
  if (!o.db.empty()) with_db.db = o.db;
  connect(session, with_db);
  try {
    layout->routine(screen, session);
  } catch (const SilentAbort&) {
    return kExitRefused;
  } catch (const NotConnected&) {
    // What was written before the first query is not a remittance: take it away.
    std::error_code ignored;
    std::filesystem::remove(o.output, ignored);
    throw InputError("layout " + std::string(layout->suffix) + " reads the ERP database: give it with --db ERP.db");
  }
  if (ui.problem_shown) return kExitRefused;
  std::error_code ec;
  const auto size = std::filesystem::file_size(o.output, ec);
  // The older Itaú and Banco Real layouts read their own datasets instead of the main one.
  std::size_t rows = screen.dataset("qryRemessaCNAB400").row_count();
  for (const auto& [name, dataset] : screen.datasets)
    if (rows == 0 && (iequals(name, "Q_ArquivoItau") || iequals(name, "Q_ArquivoReal"))) rows = dataset->row_count();
  std::cerr << "remittance " << layout->suffix << " written to " << o.output << " ("
            << (ec ? 0 : size) << " bytes, " << rows << " rows)\n";
  return kExitOk;
}

}  // namespace

int run_cli(int argc, char** argv) {
  CLI::App app{kDescription, "cobranca"};
  app.footer(kFooter);
  app.require_subcommand(1);
  GlobalOptions g;
  app.add_option("--db", g.db, "ERP database file (the connection's SERVER NAME)");
  app.add_option("--company", g.company, "current company code (DEFAULT COMPANY)")
      ->capture_default_str();
  app.add_option("--log-dir", g.log_dir, "folder of the log files (default: LogPDV beside the program)");

  auto* layouts = app.add_subcommand("layouts", "List the remittance and return layouts");

  auto* db = app.add_subcommand("db", "Create or load the embedded ERP database");
  db->require_subcommand(1);
  std::string db_file, data_file;
  bool demo = false;
  auto* init = db->add_subcommand("init", "Create a new ERP database with its schema and routines");
  init->add_option("FILE", db_file, "database file to create")->required();
  init->add_flag("--demo", demo, "add the demo data set (a company, bank 237, titles)");
  auto* load = db->add_subcommand("load", "Load rows into an ERP database in one transaction");
  load->add_option("FILE", db_file, "database file")->required();
  load->add_option("DATA", data_file, "JSON file: {\"SCHEMA.TABLE\": [ {\"COLUMN\": value}, ... ]}")
      ->required();

  RemessaOptions ro;
  auto* remessa = app.add_subcommand("remessa", "Write a remittance file from a request");
  remessa->add_option("LAYOUT", ro.layout, "layout suffix (see 'cobranca layouts')")->required();
  remessa->add_option("REQUEST", ro.request,
                      "request file: {\"layout_index\": 1, \"datasets\": {\"qryRemessaCNAB400\": [...]}}");
  remessa->add_option("-o,--output", ro.output, "remittance file to write")->required();
  remessa->add_option("--db", ro.db, "ERP database file, for the layouts that read it (message template, titles)");
  remessa->add_option("--rows", ro.rows, "CSV file with the rows of qryRemessaCNAB400 (header row)");
  remessa->add_option("--layout-index", ro.layout_index,
                      "layout index of rgLayout: 0 CNAB240 Febraban, 1 CNAB 400, 2 CNAB 444, 3 CNAB240 Autbank");

  RetornoCommand retorno(app);
  InspectCommands inspect(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitOk : kExitBadInput;
  }

  try {
    if (*layouts) return cmd_layouts();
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
    if (inspect.chosen()) return inspect.run(g.db, g.company);
  } catch (const InputError& e) {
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
