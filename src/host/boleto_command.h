// The "boleto" command: the boletos of a request for one bank, as JSON (--json) or as a PDF
// (-o FILE.pdf, --carne: drawn by the forms module), and "boleto parse", which reads a linha
// digitável or barcode back.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "boleto/boleto.h"

namespace CLI {
class App;
}

namespace cobranca::host {

// A request file: JSON when it starts with '{' (after blanks and a byte order mark), otherwise
// CSV with a header row (the rows CSV reader). InputError naming the file, row and column.
std::vector<boleto::Title> read_boleto_request(const std::string& path);

// The boleto options of this installation: the defaults, with the configuration file's
// itau_dac_carteiras (a list of carteiras separated by commas or blanks) when it is set.
boleto::Options boleto_options();

// What the PDF is drawn from: every title of the request already computed and checked, so a
// request that fails writes nothing.
struct BoletoPdfJob {
  std::string bank;
  const std::vector<boleto::Title>* titles = nullptr;
  const std::vector<boleto::Boleto>* boletos = nullptr;  // one per title, same order
  std::string output;  // the PDF file
  bool carne = false;  // three fichas with their stubs per page
};
// Draws the PDF; answers the exit status. The program that has the forms hands it over before
// run_cli; without one, -o answers that the build has no PDF module.
using BoletoPdfRunner = int (*)(const BoletoPdfJob& job, std::ostream& err);
void set_boleto_pdf_runner(BoletoPdfRunner runner);

class BoletoCommand {
 public:
  // Adds "boleto BANK REQUEST (--json | -o FILE.pdf [--carne])" and "boleto parse LINE" to app.
  explicit BoletoCommand(CLI::App& app);
  bool chosen() const;
  int run();

 private:
  int run_boletos();
  int run_parse();

  CLI::App* boleto_ = nullptr;
  CLI::App* parse_ = nullptr;
  std::string bank_, request_, output_;
  bool json_ = false, carne_ = false;
  std::string line_, reference_date_;
  bool parse_json_ = false;
};

}  // namespace cobranca::host
