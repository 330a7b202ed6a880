// The "report" command: FIN102, the customer-occurrences report, as a PDF written without a
// window or as its form for a person. The forms are in the program only when it was built with
// Qt; the program hands their runner over before run_cli.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "forms/ocorrencias_command.h"

namespace CLI {
class App;
}

namespace cobranca::host {

using OcorrenciasRunner = int (*)(const forms::OcorrenciasCommand&, Ui& ui, std::ostream& out,
                                  std::ostream& err);
void set_ocorrencias_runner(OcorrenciasRunner runner);

class ReportCommand {
 public:
  // Adds "report occurrences" to the application.
  explicit ReportCommand(CLI::App& app);
  bool chosen() const;
  // The global --db and --company apply unless --db is given after the subcommand.
  int run(const std::string& db, const std::string& company);

 private:
  CLI::App* occurrences_;
  std::string db_, from_, to_, types_ = "B", pdf_;
  double customer_ = 0, motive_ = 0;
  bool blocked_only_ = false, preview_ = false;
};

// "DD/MM/YYYY" as a date; none when empty. InputError when it is not a valid date.
std::optional<DateTime> parse_br_date(const std::string& text, const char* option);
// "E,S,P,Z,B" into the type boxes of the filters. InputError on any other letter.
void apply_types(const std::string& types, ocorrencias::Filtros& f);

}  // namespace cobranca::host
