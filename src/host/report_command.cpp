/*
 * Defines the command line for the occurrences report and runs it. The constructor binds the
 * options to members, parsing fills them, and run() turns them into filters, settles which
 * database to use, configures the global Library and calls the registered runner. The runner is a
 * process-wide function pointer that has to be set before run(), otherwise the command ends with
 * code 1.
 */
#include "host/report_command.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <pwd.h>
#include <unistd.h>

#include "common/errors.h"
#include "host/console_ui.h"
#include "library/library.h"
#include "session/postgres_database.h"

namespace cobranca::host {
namespace {
// Stays null unless a runner is registered; run() tests for that before calling it.
OcorrenciasRunner g_runner = nullptr;
}  // namespace

void set_ocorrencias_runner(OcorrenciasRunner runner) { g_runner = runner; }

// Empty text means no limit and gives nullopt. The sixth conversion catches trailing characters,
// and the length check demands leading zeros: "01/02/2024" passes, while "1/2/2024" scans well but
// has only 8 characters.
std::optional<DateTime> parse_br_date(const std::string& text, const char* option) {
  if (text.empty()) return std::nullopt;
  int d = 0, m = 0, y = 0;
  char s1 = 0, s2 = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%2d%c%2d%c%4d%c", &d, &s1, &m, &s2, &y, &extra) != 5 || s1 != '/' ||
      s2 != '/' || text.size() != 10)
    throw InputError(std::string(option) + " takes a date DD/MM/YYYY, not '" + text + "'");
  auto date = DateTime::make(y, m, d);
  if (!date) throw InputError(std::string(option) + ": " + text + " is not a date");
  return date;
}

// Switches every type off first, so the list alone decides. "E,,Z" sets serasa and sefaz and skips
// the empty piece; blanks are not trimmed, so "E, S" is refused because of " S".
void apply_types(const std::string& types, ocorrencias::Filtros& f) {
  f.serasa = f.sci = f.spc = f.sefaz = f.scpc_boa_vista = false;
  std::size_t start = 0;
  while (start <= types.size()) {
    std::size_t comma = types.find(',', start);
    if (comma == std::string::npos) comma = types.size();
    const std::string t = types.substr(start, comma - start);
    if (t == "E") f.serasa = true;
    else if (t == "S") f.sci = true;
    else if (t == "P") f.spc = true;
    else if (t == "Z") f.sefaz = true;
    else if (t == "B") f.scpc_boa_vista = true;
    else if (!t.empty())
      throw InputError("--types: unknown occurrence type '" + t +
                       "' (E Serasa, S SCI, P SPC, Z Sefaz, B SCPC Boa Vista)");
    // Steps past the comma; after the last piece this is one more than the length, which ends the
    // loop.
    start = comma + 1;
  }
}

// CLI11 writes the parsed values straight into the bound members, so this object must stay in
// place until parsing is done.
ReportCommand::ReportCommand(CLI::App& app) {
  auto* report = app.add_subcommand("report", "Reports of the library");
  report->require_subcommand(1);
  occurrences_ = report->add_subcommand(
      "occurrences", "FIN102 - customer occurrences (credit-bureau consultations and blocks), grouped by customer");
  occurrences_->add_option("--db", db_, "ERP database file");
  occurrences_->add_option("--customer", customer_, "customer code (0: every customer)");
  occurrences_->add_option("--from", from_, "start of the period, DD/MM/YYYY");
  occurrences_->add_option("--to", to_, "end of the period, DD/MM/YYYY (inclusive)");
  occurrences_->add_option("--types", types_,
                           "occurrence types, comma-separated: E Serasa, S SCI, P SPC, Z Sefaz, B SCPC Boa Vista")
      ->capture_default_str();
  occurrences_->add_option("--motive", motive_, "occurrence motive code (0: every motive)");
  occurrences_->add_flag("--blocked-only", blocked_only_, "only the occurrences that caused a block");
  auto* pdf = occurrences_->add_option("--pdf", pdf_, "write the report to this PDF file (no window needed)");
  auto* preview = occurrences_->add_flag("--preview", preview_, "open the report form on these filters");
  // The two outputs rule each other out while parsing; run() checks that at least one was given.
  pdf->excludes(preview);
  preview->excludes(pdf);
}

// Meaningful only after the application has parsed its arguments.
bool ReportCommand::chosen() const { return occurrences_->parsed(); }

// Checks the arguments before looking for a runner, so bad input is reported even when there are
// no forms. Input mistakes throw InputError; otherwise the runner's result is the exit code.
int ReportCommand::run(const std::string& global_db, const std::string& company) {
  if (pdf_.empty() && !preview_) throw InputError("report occurrences: give --pdf FILE or --preview");
  forms::OcorrenciasCommand command;
  command.pdf = pdf_;
  command.preview = preview_;
  auto& f = command.filtros;
  f.codigo_cliente = customer_;
  f.data_inicial = parse_br_date(from_, "--from");
  f.data_final = parse_br_date(to_, "--to");
  apply_types(types_, f);
  f.codigo_motivo = motive_;
  f.somente_bloqueio = blocked_only_;

  // The report's own --db wins over the global database.
  const std::string db_file = db_.empty() ? global_db : db_;
  if (db_file.empty()) throw InputError("report occurrences: give the ERP database with --db ERP.db");
  // A PostgreSQL connection text is not a path, so only other values are looked up on disk.
  if (!is_postgres_connection(db_file) && !std::filesystem::exists(db_file)) throw InputError("database " + db_file + " does not exist");
  if (!g_runner) {
    std::cerr << "cobranca report: this build has no forms (Qt 6 was not found when it was built)\n";
    return 1;
  }
  // The database user printed in the footer is the connection's login: on a server, the one the
  // connection text names (or libpq's default); the embedded database has no login of its own,
  // so there it is the login of whoever runs the command.
  std::string block = "SERVER NAME=" + db_file + "\n";
  if (!is_postgres_connection(db_file)) {
    const char* user = std::getenv("USER");
    // An unset or empty USER falls back to the password entry of the real user id, and to an empty
    // name if there is none.
    if (!user || !*user) {
      const passwd* pw = getpwuid(getuid());
      user = pw ? pw->pw_name : "";
    }
    block += "USER NAME=" + std::string(user) + "\n";
  }
  // The settings go in as NAME=value lines, and before the runner is called, since they are held
  // by the process-wide Library and not passed to it.
  Library::global().DBSyncXE(block + "DEFAULT COMPANY=" + company + "\n");
  ConsoleUi ui;
  return g_runner(command, ui, std::cout, std::cerr);
}

}  // namespace cobranca::host
