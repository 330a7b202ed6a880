/*
 * Runs a bank return file through the layout routine chosen on the command line and delivers the
 * rows it posts. The constructor binds the options to fields that the run reads later, so parsing
 * must come between the two. The run checks its inputs, opens the session's database, fills a
 * ReturnScreen and hands it to the routine; the same screen then feeds the output, the optional
 * save and the closing summary. A refusal comes back as an exit status, while bad input and I/O
 * failures leave as exceptions.
 */
#include "host/retorno_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <cstdlib>
#include <unistd.h>

#include "common/errors.h"
#include "common/text.h"
#include "host/commands.h"
#include "host/console_ui.h"
#include "host/return_screen.h"
#include "library/layouts.h"
#include "library/library.h"
#include "retorno/explain.h"
#include "session/sqlite_database.h"
#include "session/postgres_database.h"

namespace cobranca::host {
namespace {

// Counts the lines the importer reads (the steps of its progress bar).
class CountingUi : public Ui {
 public:
  explicit CountingUi(ConsoleUi& inner) : inner_(inner) {}
  int message_box(std::string_view title, std::string_view text, BoxKind kind) override {
    return inner_.message_box(title, text, kind);
  }
  // The count restarts with the bar, so after several resets it covers only the steps since the
  // last one.
  void progress_reset(std::size_t maximum) override {
    steps = 0;
    inner_.progress_reset(maximum);
  }
  void progress_step() override {
    ++steps;
    inner_.progress_step();
  }
  std::size_t steps = 0;

 private:
  // Held by reference: the console must outlive this wrapper, which is why run declares it first.
  ConsoleUi& inner_;
};

}  // namespace

// The bank whose return layout (its own or one of its accounts') is this one.
std::int64_t bank_of_return_layout(Database& db, std::string_view layout) {
  // Banks and accounts are searched together and the lowest code wins: integer matches 33 and 7
  // give 7. Only the stored names are trimmed, so the layout must come without surrounding blanks.
  const Value v = scalar(db,
                         "SELECT CODIGO_BANCO FROM ("
                         " SELECT B.CODIGO_BANCO FROM QUIBA_FIN.BANCO B"
                         "  WHERE UPPER(TRIM(B.RETORNO_COBRANCA_ELETRONICA)) = UPPER(:layout)"
                         " UNION ALL"
                         " SELECT A.CODIGO_BANCO FROM QUIBA_FIN.CONTA_CORRENTE C"
                         "   JOIN QUIBA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA"
                         "  WHERE UPPER(TRIM(C.RETORNO_COBRANCA_ELETRONICA)) = UPPER(:layout)"
                         ") BANCOS ORDER BY CODIGO_BANCO LIMIT 1",
                         {{"layout", Value(std::string(layout))}});
  // A value of any other type than integer also ends as 0.
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  return 0;
}

// CLI11 keeps references to the bound fields and writes them while parsing, so this object must
// stay at the same address until parsing is over.
RetornoCommand::RetornoCommand(CLI::App& app) {
  sub_ = app.add_subcommand("retorno", "Import a bank return file into the return screen's rows");
  sub_->add_option("LAYOUT", layout_, "layout suffix (see 'cobranca layouts')")->required();
  sub_->add_option("FILE", file_, "return file to import")->required();
  sub_->add_option("--db", db_, "ERP database file");
  sub_->add_option("--bank", bank_,
                   "bank of the return header (default: the bank whose return layout this is)");
  sub_->add_option("--account", account_, "account of the return header (SEQUENCIAL_CONTA_CORRENTE)");
  sub_->add_option("--layout-index", layout_index_,
                   "layout index of rgLayout: 0 CNAB240 Febraban, 1 CNAB 400, 2 CNAB 444, 3 CNAB240 Autbank")
      ->capture_default_str();
  sub_->add_option("--log-id", log_id_, "current ID_LOG_RETORNO of the import log (cdsLog)");
  sub_->add_option("-o,--output", output_, "file for the posted rows: .json or .csv (default: JSON on standard output)");
  sub_->add_flag("--save", save_, "also store the posted rows in QUIBA_FIN.ARQUIVO_RETORNO");
  sub_->add_flag("--yes", yes_,
                 "answer yes to the layout's questions (off a terminal they are answered no)");
  sub_->add_flag("--tolerant", tolerant_,
                 "read LF or CR LF line ends, a missing last line end, a UTF-8 byte-order mark or a UTF-16\n"
                 "file, and pad short CNAB 240 lines; each correction is a warning on standard error");
}

bool RetornoCommand::chosen() const { return sub_->parsed(); }

int RetornoCommand::run(const std::string& global_db, const std::string& company,
                        const std::string& log_dir) {
  const ReturnLayout* layout = find_return_layout(layout_);
  if (!layout) throw InputError("unknown return layout " + layout_ + " (see 'cobranca layouts')");
  const std::string db_file = db_.empty() ? global_db : db_;
  if (db_file.empty()) throw InputError("an ERP database is needed (--db)");
  // A PostgreSQL connection is no path, so only other names are looked up on disk. These checks
  // come before the session is touched.
  if (!is_postgres_connection(db_file) && !std::filesystem::exists(db_file)) throw InputError("database " + db_file + " does not exist");
  if (!std::filesystem::exists(file_)) throw InputError("return file " + file_ + " does not exist");
  if (std::filesystem::is_directory(file_)) throw InputError("return file " + file_ + " is a folder");
  // The size test keeps the subtraction from wrapping on names under four characters. Case is
  // ignored, so "rows.CSV" gives CSV; any other ending gives JSON.
  const bool csv = output_.size() >= 4 && iequals(std::string_view(output_).substr(output_.size() - 4), ".csv");

  Session& session = Library::global().session();
  if (!log_dir.empty()) session.log_folder = log_dir;
  Library::global().DBSyncXE("SERVER NAME=" + db_file + "\nDEFAULT COMPANY=" + company + "\n");
  Database& db = session.db();

  ConsoleUi console;
  console.assume_yes = yes_;
  CountingUi ui(console);
  ReturnScreen screen(db, ui);
  screen.layout = layout_index_;
  screen.input_file = file_;
  // Tolerant reading: the corrected text is imported from a copy of the same name.
  std::filesystem::path corrected_dir;
  // Removes the corrected copy on every way out of run, exceptions included. It stands outside the
  // tolerant block because the import still reads the copy after that block ends; the error code
  // keeps the destructor from throwing.
  struct RemoveDir {
    std::filesystem::path dir;
    ~RemoveDir() {
      std::error_code ignored;
      if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
  } remove_corrected;
  if (tolerant_) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) throw IoError("Cannot open file \"" + file_ + "\". " + std::strerror(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw IoError("I/O error reading the return file \"" + file_ + "\"");
    const std::string text = bytes.str();
    std::size_t longest = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      // Without a final line feed, find gives npos and min turns it into the text's end. For 240
      // characters plus CR LF, nl is 241 and w is 241, then 240 once the CR is dropped.
      const std::size_t nl = std::min(text.find('\n', pos), text.size());
      std::size_t w = nl - pos;
      if (w > 0 && text[nl - 1] == '\r') --w;
      longest = std::max(longest, w);
      pos = nl + 1;
    }
    // The width 240 is passed only when the longest line is exactly that long; a longest line of
    // 400 passes 0.
    const auto corrected = retorno::tolerant_return_text(text, longest == 240 ? 240 : 0);
    for (const auto& w : corrected.warnings) std::cerr << "warning: " << w << "\n";
    // A folder of this run alone (mkdtemp): a name known in advance could be taken by another
    // user's folder or link in the shared temporary folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "cobranca-tolerant-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) throw IoError("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    corrected_dir = pattern;
    remove_corrected.dir = corrected_dir;
    const auto copy = corrected_dir / std::filesystem::path(file_).filename();
    std::ofstream out(copy, std::ios::binary);
    out << corrected.bytes;
    // Flushing brings out a failed write here, before the routine could import a truncated copy.
    if (!out.flush()) throw IoError("cannot write " + copy.string());
    screen.input_file = copy.string();
  }
  // The lookup runs only without --bank; a given value wins, even 0. A missing account is passed
  // as 0.
  screen.set_header(bank_ ? *bank_ : bank_of_return_layout(db, layout->suffix), account_.value_or(0));
  screen.set_log_id(log_id_);
  screen.on_cancelled = [](const CancelledLine& c) {
    std::cerr << "line " << c.line << " cancelled: " << c.error << "\n";
  };

  int status = kExitOk;
  try {
    // SilentAbort is absorbed, so rows posted before it are still written out below with the
    // refused status. Any other exception leaves before an output file is opened.
    run_in_read_transaction(session.db(), [&] { layout->routine(screen, session); });
  } catch (const SilentAbort&) {
    status = kExitRefused;
  }
  console.progress_done();
  // A problem shown on the console counts as a refusal even when the routine returned normally.
  if (console.problem_shown) status = kExitRefused;

  if (output_.empty()) {
    write_return_json(stdout, screen);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      throw IoError(std::string("cannot write the rows to standard output: ") + std::strerror(errno));
  } else {
    // Opening truncates an existing file, so it waits until the import has ended.
    std::FILE* out = std::fopen(output_.c_str(), "wb");
    if (!out) throw IoError("cannot create " + output_ + ": " + std::strerror(errno));
    if (csv) write_return_csv(out, screen);
    else write_return_json(out, screen);
    // The error flag must be read before fclose, which ends the stream. fclose can fail by itself
    // when it writes out the last buffered bytes.
    const bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || failed) {
      // Saved first because the file calls below may change errno.
      const int error = errno;
      // Half a result file is no result: take it away (a device named as the output stays).
      std::error_code ignored;
      if (std::filesystem::is_regular_file(output_, ignored)) std::filesystem::remove(output_, ignored);
      throw IoError("cannot write " + output_ + ": " + std::strerror(error));
    }
  }
  // A refused run stores nothing, although its rows were written to the output. Saving comes last,
  // so a database failure here leaves the finished output in place.
  if (save_ && status != kExitRefused) {
    std::int64_t key = 0;
    try {
      key = save_return_rows(db, screen);
    } catch (const DbError& e) {
      throw DbError(e.code(), "cannot save the rows in " + db_file + ": " + e.what() + " (nothing was saved)");
    }
    std::cerr << "saved " << screen.cdsRetorno.row_count() << " rows as return " << key << "\n";
  }
  // Cancelled rows are only counted here; by themselves they do not change the exit status.
  std::cerr << "retorno " << layout->suffix << ": " << ui.steps << " lines read, "
            << screen.cdsRetorno.row_count() << " rows posted, " << screen.cancelled.size()
            << " rows cancelled\n";
  return status;
}

}  // namespace cobranca::host
