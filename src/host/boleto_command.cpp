/*
 * Implements the boleto command: it computes the boletos of a request file as JSON or PDF, or,
 * under parse, reads a line or barcode back. The constructor binds the options to members that
 * CLI11 fills while parsing, so run is meant to follow a parse after which chosen answers true.
 * run_boletos checks the options first, then loads the titles, computes them and passes them to
 * standard output or to the registered PDF runner. Bad options and request data are raised as
 * InputError, while an unreadable line or an absent runner is reported on standard error with a
 * failure code.
 */
#include "host/boleto_command.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "boleto/options.h"
#include "boleto/request.h"
#include "common/errors.h"
#include "host/csv_reader.h"
#include "host/memory_dataset.h"
#include "host/commands.h"

namespace cobranca::host {

namespace {

// Null until set_boleto_pdf_runner is called; run_boletos tests it before use, so this code needs
// no direct tie to the PDF part.
BoletoPdfRunner g_pdf_runner = nullptr;

std::vector<std::string> column_names() {
  std::vector<std::string> names;
  for (const auto& c : boleto::kColumns) names.emplace_back(c.name);
  return names;
}

// Collects a CSV file in a single table: the header names tell the table which input columns to
// expect, and each row then goes to that same table.
class BoletoRows : public CsvRowSink {
 public:
  explicit BoletoRows(TextTable& table) : table_(table) {}
  TextTable* header(const std::vector<std::string>& names) override {
    table_.set_input_columns(names);
    return &table_;
  }
  TextTable* row_read(std::size_t) override { return &table_; }

 private:
  TextTable& table_;
};

std::vector<boleto::Title> read_csv(const std::string& path) {
  TextTable table("boletos", column_names());
  BoletoRows sink(table);
  const CsvReadResult result = read_rows_csv(path, sink);
  // The reader reports a failure in its result, so it has to be turned into an exception before
  // the table is used.
  if (!result.error.empty()) throw InputError(result.error);
  std::vector<Field> fields;
  // Filled in the order of kColumns, so fields[i] and kColumns[i] name the same column in the loop
  // below.
  for (const auto& c : boleto::kColumns) fields.push_back(table.find_field(c.name));
  std::vector<boleto::Title> titles;
  titles.reserve(table.row_count());
  for (table.first(); !table.eof(); table.next()) {
    boleto::Title& t = titles.emplace_back();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Null and empty cells are both skipped, leaving the title's member at its default.
      if (table.is_null(fields[i])) continue;
      const std::string_view v = table.text(fields[i]);
      if (!v.empty()) t.*(boleto::kColumns[i].member) = std::string(v);
    }
  }
  return titles;
}

// Whether the file holds JSON: its first byte after blanks and a byte order mark is '{'.
bool is_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot read request file " + path);
  char buf[64];
  in.read(buf, sizeof buf);
  // A short file fills less than the buffer, so only the bytes really read are looked at. If those
  // are all blank, or there are none, the file is taken as CSV.
  std::string_view head(buf, static_cast<std::size_t>(in.gcount()));
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  for (const char c : head) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{';
  }
  return false;
}

std::optional<DateTime> parse_iso_day(const std::string& text, const char* option) {
  if (text.empty()) return std::nullopt;
  int y = 0, m = 0, d = 0;
  char extra = 0;
  // The trailing %c catches leftovers: "2024-1-15x" has ten characters but converts four items,
  // not three. "2024-02-30" passes the scan and is refused by valid_date.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3 ||
      !DateTime::valid_date(y, m, d))
    throw InputError(std::string(option) + " takes a date YYYY-MM-DD, not '" + text + "'");
  return DateTime{y, m, d};
}

}  // namespace

std::vector<boleto::Title> read_boleto_request(const std::string& path) {
  return is_json(path) ? boleto::read_request_json(path) : read_csv(path);
}

boleto::Options boleto_options() { return boleto::configured_options(); }

void set_boleto_pdf_runner(BoletoPdfRunner runner) { g_pdf_runner = runner; }

BoletoCommand::BoletoCommand(CLI::App& app) {
  boleto_ = app.add_subcommand("boleto", "Boletos of a request for one bank: barcode, linha digitável, PDF");
  // Neither BANK nor REQUEST is marked required, because "boleto parse" runs under the same
  // subcommand without them; run_boletos checks for them itself.
  boleto_->add_option("BANK", bank_, "the bank's 3-digit code (237, 001, 341, ...)");
  boleto_->add_option("REQUEST", request_,
                      "request file: JSON {\"boletos\": [{\"NOSSO_NUMERO\": ..., ...}]} or CSV with a header row");
  auto* json = boleto_->add_flag("--json", json_, "print the computed numbers of each boleto as JSON");
  auto* output = boleto_->add_option("-o,--output", output_, "write the boletos to this PDF file");
  boleto_->add_flag("--carne", carne_, "three fichas with their stubs per page (with -o)");
  json->excludes(output);
  output->excludes(json);

  parse_ = boleto_->add_subcommand("parse", "Read a linha digitável or barcode back, checking every check digit");
  parse_->add_option("LINE_OR_BARCODE", line_, "47 digits of a line or 44 of a barcode (dots and blanks allowed)")
      ->required();
  parse_->add_option("--reference-date", reference_date_,
                     "YYYY-MM-DD: the due date read is the one nearest this date (default: today)");
  parse_->add_flag("--json", parse_json_, "print the fields as JSON");
}

bool BoletoCommand::chosen() const { return boleto_->parsed(); }

int BoletoCommand::run() {
  if (parse_->parsed()) return run_parse();
  return run_boletos();
}

int BoletoCommand::run_boletos() {
  if (bank_.empty() || request_.empty()) throw InputError("boleto: give BANK and REQUEST (see 'cobranca boleto --help')");
  if (!json_ && output_.empty()) throw InputError("boleto: give --json or -o FILE.pdf");
  if (carne_ && output_.empty()) throw InputError("boleto: --carne goes with -o FILE.pdf");
  // The code stays text so that leading zeros survive, as in "001".
  if (bank_.size() != 3 || bank_.find_first_not_of("0123456789") != std::string::npos)
    throw InputError("boleto: the bank is its 3-digit code, not '" + bank_ + "'");
  if (!boleto::bank_supported(bank_)) {
    try {
      // Called for its exception alone: the message for the unknown bank comes from compute and is
      // passed on as an input error.
      boleto::compute(bank_, {}, {});
    } catch (const boleto::UnknownBankError& e) {
      throw InputError(e.what());
    }
  }
  const boleto::Options options = boleto_options();
  const std::vector<boleto::Title> titles = read_boleto_request(request_);
  std::vector<boleto::Boleto> boletos;
  try {
    boletos = boleto::compute_all(bank_, titles, options);
  } catch (const boleto::BoletoError& e) {
    throw InputError(request_ + ": " + e.what());
  }
  if (json_) {
    std::cout << boleto::boletos_json(boletos);
    // Flushed before the stream is tested, so a write that fails late, as on a full disk, still
    // changes the exit code.
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailure;
  }
  if (!g_pdf_runner) {
    std::cerr << "cobranca boleto: -o needs the PDF module, which this build does not have\n";
    return kExitFailure;
  }
  // The job points at this function's local vectors, so the runner must not keep them after it
  // returns.
  BoletoPdfJob job{bank_, &titles, &boletos, output_, carne_};
  return g_pdf_runner(job, std::cerr);
}

int BoletoCommand::run_parse() {
  // A malformed date throws InputError here, before the line is looked at; no date means today.
  const DateTime reference = parse_iso_day(reference_date_, "--reference-date").value_or(DateTime::now().date_only());
  boleto::ParsedLine p;
  try {
    p = boleto::parse_line(line_, reference);
  } catch (const boleto::LineError& e) {
    std::cerr << "cobranca: " << e.what() << "\n";
    return kExitFailure;
  }
  if (parse_json_) {
    std::cout << boleto::parsed_line_json(p);
    return kExitOk;
  }
  // Split in whole numbers, so no rounding enters: 12345 prints as 123.45 and 5 as 0.05.
  const std::int64_t c = p.valor_centavos;
  char valor[32];
  std::snprintf(valor, sizeof valor, "%lld.%02lld", static_cast<long long>(c / 100), static_cast<long long>(c % 100));
  // Reached only when parse_line returned without a LineError, which is what the closing line
  // about the check digits rests on.
  std::cout << "banco            " << p.banco << " (" << boleto::bank_code_dv(p.banco) << ")\n"
            << "moeda            " << p.moeda << (p.moeda == '9' ? " (Real)" : "") << "\n"
            << "fator            " << p.fator_vencimento << "\n"
            << "vencimento       " << (p.vencimento ? p.vencimento->iso_date() : "none") << "\n"
            << "valor            " << valor << "\n"
            << "campo livre      " << p.campo_livre << "\n"
            << "codigo de barras " << p.codigo_barras << "\n"
            << "linha digitavel  " << p.linha_digitavel << "\n"
            << "check digits     all correct\n";
  return kExitOk;
}

}  // namespace cobranca::host
