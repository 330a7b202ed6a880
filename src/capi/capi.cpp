// The plain C interface: each call does what its command does, on the handle's own session, and
// turns every exception into a result code and a message.
#include "cobranca/cobranca_c.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "host/inspect_command.h"
#include "host/request_file.h"
#include "host/retorno_command.h"
#include "host/return_screen.h"
#include "host/row_stream.h"
#include "library/layouts.h"
#include "remessa/text_file.h"
#include "retorno/explain.h"
#include "session/postgres_database.h"
#include "session/session.h"
#include "session/sqlite_database.h"

namespace cobranca::capi {
namespace {

// A request of this size or more streams its rows of qryRemessaCNAB400, as the command line does.
constexpr std::uintmax_t kStreamedRequestBytes = 4u << 20;

// Option names, flag words and the csv/json choices go through this before they are compared, so
// those texts match whatever their ASCII case.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// A result code with the message the command line would print.
struct Failure {
  // Thrown by value and not derived from std::exception, so a handler for std::exception lets it
  // pass and guarded hands its code and message on unchanged.
  int code;
  std::string message;
};

// Options "name=value", one a line.
class Options {
 public:
  // Splits the text at LF, drops one CR at the end of a line, skips blank lines and cuts at the
  // first '='. For example "Layout_Index=2\r\nsave" gives layout_index "2" and save "". A null
  // text means no options, and a repeated name keeps its last value. Names are lower-cased before
  // the check, so the entries of known must be lower case.
  Options(const char* text, const std::vector<std::string_view>& known) {
    std::string_view rest = text ? std::string_view(text) : std::string_view();
    while (!rest.empty()) {
      const std::size_t nl = std::min(rest.find('\n'), rest.size());
      std::string_view line = rest.substr(0, nl);
      // The last line may have no LF; nl is then the whole length, and the clamp keeps nl + 1 from
      // running past the end.
      rest.remove_prefix(std::min(nl + 1, rest.size()));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (trim(line).empty()) continue;
      const std::size_t eq = line.find('=');
      const std::string name = lower(trim(line.substr(0, eq)));
      if (std::find(known.begin(), known.end(), name) == known.end())
        throw Failure{COBRANCA_C_BAD_INPUT, "unknown option " + name};
      // The value keeps its blanks and any further '=' signs, which matters for paths; flag and
      // number trim it themselves. A name without '=' stores an empty value, which flag reads as
      // true.
      values_[name] = eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
    }
  }
  // An option that was not given is nullopt, distinct from one given with an empty value.
  std::optional<std::string> text(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  // Absent means false, but a bare name or an empty value means true, so the line "save" works as
  // a switch. Any other word is refused instead of being taken as false.
  bool flag(const std::string& name) const {
    const auto v = text(name);
    if (!v) return false;
    const std::string t = lower(trim(*v));
    if (t == "true" || t == "1" || t == "yes" || t.empty()) return true;
    if (t == "false" || t == "0" || t == "no") return false;
    throw Failure{COBRANCA_C_BAD_INPUT, "option " + name + " takes true or false, not " + *v};
  }
  // Reads a whole decimal number with an optional sign. "12x", an empty value and a number outside
  // the range of long long are each refused.
  std::optional<std::int64_t> number(const std::string& name) const {
    const auto v = text(name);
    if (!v) return std::nullopt;
    const std::string t(trim(*v));
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would look like an error here.
    errno = 0;
    const long long n = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno == ERANGE)
      throw Failure{COBRANCA_C_BAD_INPUT, "option " + name + " takes a whole number, not " + *v};
    return n;
  }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// The message boxes of one call: the first warning or error box, the question answered no.
class CallUi : public Ui {
 public:
  // Keeps the text of one box for box_outcome. A warning or error takes the place of a question
  // recorded earlier, while a question never replaces a warning or error. With yes set, questions
  // are answered yes and leave no trace, so they do not change the outcome.
  int message_box(std::string_view title, std::string_view text, BoxKind kind) override {
    if (kind == BoxKind::warning || kind == BoxKind::error) {
      if (!refused) {
        refused = true;
        box_title = title;
        box_text = text;
      }
      return kBoxOk;
    }
    if (kind != BoxKind::question) return kBoxOk;
    if (yes) return kBoxYes;
    if (!refused && !question) {
      question = true;
      box_title = title;
      box_text = text;
    }
    return kBoxNo;
  }
  // steps counts from the last reset; retorno reports it as the number of lines read.
  void progress_reset(std::size_t) override { steps = 0; }
  void progress_step() override { ++steps; }

  bool yes = false;
  bool refused = false;
  bool question = false;
  std::string box_title, box_text;
  std::size_t steps = 0;
};

// A folder of one call (mkdtemp), removed with what is in it.
class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX in the buffer itself, so the pattern must be a writable string,
  // and path_ is taken from it only after the call succeeded.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cobranca-c-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw IoError("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload is used because a destructor that runs during unwinding must not
    // throw; a folder that cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string file(std::string_view name) const { return (path_ / std::string(name)).string(); }

 private:
  std::filesystem::path path_;
};

// Replaces the whole file with exactly size bytes. With size 0 data is not read, so it may be
// null; the callers pass 0 for a null buffer.
void write_file(const std::string& path, const char* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw IoError("cannot create " + path + ": " + std::strerror(errno));
  const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // flushes the buffer, so a full disk may show only here.
  if (std::fclose(f) != 0 || !ok) throw IoError("cannot write " + path + ": " + std::strerror(errno));
}

// Reads in binary, so CR, LF and NUL bytes arrive as they are in the file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IoError("cannot open " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines ended by LF in a file (the records of a remittance).
long long count_lines(const std::string& path) {
  // A file that cannot be opened counts as 0 lines instead of failing the call. A last line
  // without LF is not counted: "A\nB" gives 1.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  long long n = 0;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) n += std::count(buffer, buffer + got, '\n');
  std::fclose(f);
  return n;
}

// A file name the importer may check: a plain name, no folder.
std::string plain_file_name(const std::string& name) {
  // The name is joined to the temporary folder, so separators of either kind, "." and ".." are
  // refused to keep the file directly inside it.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    throw Failure{COBRANCA_C_BAD_INPUT, "file_name " + name + " is no plain file name"};
  return name;
}

// Hands a string over as a buffer the caller frees with cobranca_free.
void give(const std::string& bytes, char** out, std::size_t* out_size) {
  // The extra byte holds a closing NUL that out_size does not count, so text can be used as a C
  // string and binary data by its size. It also keeps the request above zero bytes for an empty
  // result. The memory must come from malloc because cobranca_free calls free.
  char* p = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, bytes.data(), bytes.size());
  p[bytes.size()] = '\0';
  *out = p;
  if (out_size) *out_size = bytes.size();
}

}  // namespace
}  // namespace cobranca::capi

struct cobranca_handle {
  // Held by guarded for the whole of a call. It is not recursive, so code inside a guarded call
  // must not call another guarded function on the same handle.
  std::mutex mutex;
  // Stays null until cobranca_open has read its options, and exists without a connection when no
  // database was named.
  std::unique_ptr<cobranca::Session> session;
  std::string database;
  std::string company = "1";
  // The getters return pointers into these strings, so a pointer holds only until the next guarded
  // call on the handle clears or rewrites them.
  std::string errmsg, errtitle, errtext, summary;
  long long count = 0;

  // Clears the results of the previous call and leaves session, database and company, which last
  // as long as the handle.
  void reset() {
    errmsg.clear();
    errtitle.clear();
    errtext.clear();
    summary.clear();
    count = 0;
  }
  bool has_database() const { return session && session->connected(); }
};

namespace cobranca::capi {
namespace {

// The code of an exception, as guarded gives it.
int guarded_code(const std::exception& e) {
  // Must give the same codes as the handlers in guarded. It serves the calls that catch an
  // exception early to rewrite its message and then throw it on as a Failure.
  if (dynamic_cast<const NotConnected*>(&e)) return COBRANCA_C_BAD_INPUT;
  if (dynamic_cast<const InputError*>(&e) || dynamic_cast<const DataError*>(&e)) return COBRANCA_C_BAD_INPUT;
  return COBRANCA_C_FAILED;
}

// Runs one call on the handle: its lock held, its messages reset, every exception turned into
// a code and a message.
template <class F>
int guarded(::cobranca_handle* h, F&& f) {
  // Without a handle there is nowhere to put a message, so the code alone is returned.
  if (!h) return COBRANCA_C_BAD_INPUT;
  std::lock_guard lock(h->mutex);
  h->reset();
  try {
    // f returns the result code and may set count, summary and the box texts; these survive
    // because reset ran before it. The handlers below go from the special types to the general
    // ones, and the last catches whatever is left, so that nothing thrown by f reaches the C
    // caller.
    return f();
  } catch (const Failure& e) {
    h->errmsg = e.message;
    return e.code;
  } catch (const SilentAbort&) {
    // The message stays as f left it, which is empty when no box was recorded.
    return COBRANCA_C_REFUSED;
  } catch (const NotConnected&) {
    h->errmsg = "the layout reads the ERP database: open the handle on one";
    return COBRANCA_C_BAD_INPUT;
  } catch (const InputError& e) {
    h->errmsg = e.what();
    return COBRANCA_C_BAD_INPUT;
  } catch (const DataError& e) {
    h->errmsg = e.what();
    return COBRANCA_C_BAD_INPUT;
  } catch (const std::exception& e) {
    h->errmsg = e.what();
    return COBRANCA_C_FAILED;
  } catch (...) {
    h->errmsg = "unknown error";
    return COBRANCA_C_FAILED;
  }
}

// The outcome of the boxes a call showed.
int box_outcome(::cobranca_handle* h, const CallUi& ui) {
  // Neither flag set means that no warning or error came up and no question was answered no.
  // Otherwise the box is copied to the handle, as title, as text and as both joined in errmsg, and
  // a refusal outranks a question.
  if (!ui.refused && !ui.question) return COBRANCA_C_OK;
  h->errtitle = ui.box_title;
  h->errtext = ui.box_text;
  h->errmsg = ui.box_title + " " + ui.box_text;
  return ui.refused ? COBRANCA_C_REFUSED : COBRANCA_C_QUESTION;
}

const RemittanceLayout& remittance_layout(const char* name) {
  // A null name becomes an empty one, since a std::string cannot be built from null. The reference
  // returned is to the entry the finder points at, not to a copy.
  const std::string n = name ? name : "";
  const RemittanceLayout* l = find_remittance_layout(n);
  if (!l) throw Failure{COBRANCA_C_NOT_FOUND, "unknown remittance layout " + n + " (see 'cobranca layouts')"};
  return *l;
}

const ReturnLayout& return_layout(const char* name) {
  const std::string n = name ? name : "";
  const ReturnLayout* l = find_return_layout(n);
  if (!l) throw Failure{COBRANCA_C_NOT_FOUND, "unknown return layout " + n + " (see 'cobranca layouts')"};
  return *l;
}

// The remittance of a request file into an output file, as `cobranca remessa` writes it.
int remessa(::cobranca_handle* h, const RemittanceLayout& layout, const std::string& request, bool csv_rows,
            const std::string& output, const Options& o, bool output_named) {
  // Loads the rows, runs the layout's routine on the screen, then turns boxes and exceptions into
  // the result. stream only observes: the screen owns the object, so stream must not be used after
  // the screen is gone.
  host::RemittanceScreen screen;
  host::RowStream* stream = nullptr;
  if (!csv_rows) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(request, ec);
    // The limit itself counts as large: 4194304 bytes stream and 4194303 are loaded whole. If the
    // size cannot be read, the ordinary loader takes the file.
    if (!ec && size >= kStreamedRequestBytes) {
      if (host::load_request_json_streamed(request, screen))
        stream = static_cast<host::RowStream*>(screen.streamed.get());
    } else {
      host::load_request_json(request, screen);
    }
  } else {
    // The rows come from the CSV stream, so a dataset of that name already on the screen is
    // dropped first, whatever its case.
    std::erase_if(screen.datasets, [](const auto& d) { return iequals(d.first, "qryRemessaCNAB400"); });
    auto rows = std::make_unique<host::CsvRowStream>(request, "qryRemessaCNAB400",
                                                     host::declared_columns("qryRemessaCNAB400"));
    // The raw pointer is taken before the move, which leaves rows empty.
    stream = rows.get();
    screen.streamed = std::move(rows);
  }
  if (const auto index = o.number("layout_index")) screen.layout = static_cast<int>(*index);
  screen.output_file = output;
  CallUi ui;
  screen.user_interface = &ui;
  Session& session = *h->session;
  auto remove_output = [&] {
    std::error_code ignored;
    // Only a regular file is removed, so an output path that names a device or a pipe is left in
    // place.
    if (std::filesystem::is_regular_file(output, ignored)) std::filesystem::remove(output, ignored);
  };
  try {
    layout.routine(screen, session);
  } catch (const SilentAbort&) {
    // The routine stopped itself, so the result can never be OK: the recorded box decides between
    // refused and question, and without a box it is refused.
    const int outcome = box_outcome(h, ui);
    return outcome == COBRANCA_C_OK ? COBRANCA_C_REFUSED : outcome;
  } catch (const InputError&) {
    // When the row stream itself failed, rows before the bad one may already have been written, so
    // the partial output goes. For other input errors the output path is left alone.
    if (stream && stream->failed()) remove_output();
    throw;
  } catch (const OutputWriteError&) {
    remove_output();
    throw;
  } catch (const NotConnected&) {
    remove_output();
    throw Failure{COBRANCA_C_BAD_INPUT, "layout " + std::string(layout.suffix) +
                                            " reads the ERP database: give it with --db ERP.db"};
  }
  // A routine can show a warning and still return normally; that counts as refused too.
  if (const int outcome = box_outcome(h, ui); outcome != COBRANCA_C_OK) return outcome;
  std::error_code ec;
  const auto size = std::filesystem::file_size(output, ec);
  // The row count comes from the main query. If it is 0, the first non-empty dataset of the two
  // other names is taken, so the summary shows the rows of layouts that use those instead.
  std::size_t rows = screen.dataset("qryRemessaCNAB400").row_count();
  for (const auto& [name, dataset] : screen.datasets)
    if (rows == 0 && (iequals(name, "Q_ArquivoItau") || iequals(name, "Q_ArquivoReal"))) rows = dataset->row_count();
  h->count = count_lines(output);
  // The path is named only when the caller chose it; otherwise it is a temporary file that is
  // about to vanish. A size that cannot be read is shown as 0 bytes.
  h->summary = "remittance " + std::string(layout.suffix) + " written" + (output_named ? " to " + output : "") +
               " (" + std::to_string(ec ? 0 : size) + " bytes, " + std::to_string(rows) + " rows)\n";
  return COBRANCA_C_OK;
}

const std::vector<std::string_view> kRemessaOptions = {"layout_index", "rows"};
const std::vector<std::string_view> kRetornoOptions = {
    "bank", "account", "layout_index", "log_id", "file_name", "save", "yes", "tolerant", "format"};

bool csv_rows(const Options& o) {
  const auto rows = o.text("rows");
  if (!rows) return false;
  if (lower(trim(*rows)) == "csv") return true;
  if (lower(trim(*rows)) == "json") return false;
  throw Failure{COBRANCA_C_BAD_INPUT, "option rows takes csv or json, not " + *rows};
}

bool csv_format(const Options& o) {
  const auto f = o.text("format");
  if (!f) return false;
  if (lower(trim(*f)) == "csv") return true;
  if (lower(trim(*f)) == "json") return false;
  throw Failure{COBRANCA_C_BAD_INPUT, "option format takes json or csv, not " + *f};
}

// The import of a return file into an output file (rows as JSON or CSV), as `cobranca retorno`
// does; save stores the rows.
int retorno(::cobranca_handle* h, const ReturnLayout& layout, const std::string& file, const std::string& output,
            const Options& o) {
  // These checks run before anything is written, so a call without a database or with a wrong path
  // leaves an existing output file as it was.
  if (!h->has_database()) throw Failure{COBRANCA_C_BAD_INPUT, "an ERP database is needed (--db)"};
  if (!std::filesystem::exists(file)) throw Failure{COBRANCA_C_BAD_INPUT, "return file " + file + " does not exist"};
  if (std::filesystem::is_directory(file)) throw Failure{COBRANCA_C_BAD_INPUT, "return file " + file + " is a folder"};
  const bool csv = csv_format(o);
  const bool save = o.flag("save");
  Session& session = *h->session;
  Database& db = session.db();
  CallUi ui;
  ui.yes = o.flag("yes");
  host::ReturnScreen screen(db, ui);
  if (const auto index = o.number("layout_index")) screen.layout = static_cast<int>(*index);
  screen.input_file = file;
  // Declared at this level so that the corrected copy lives until the routine has read it; inside
  // the block below it would be removed too early.
  std::optional<TempFolder> corrected_folder;
  std::string warnings;
  if (o.flag("tolerant")) {
    const std::string text = read_file(file);
    // Finds the longest line without its CR and LF. Lines of 240 and 238 characters give 240,
    // which is passed on as the width; a longest line of 400, or of 241, passes 0 instead.
    std::size_t longest = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t nl = std::min(text.find('\n', pos), text.size());
      std::size_t w = nl - pos;
      if (w > 0 && text[nl - 1] == '\r') --w;
      longest = std::max(longest, w);
      // A last line without LF sets pos to size + 1, which ends the loop.
      pos = nl + 1;
    }
    const auto corrected = retorno::tolerant_return_text(text, longest == 240 ? 240 : 0);
    for (const auto& w : corrected.warnings) warnings += "warning: " + w + "\n";
    corrected_folder.emplace();
    // The copy keeps the file's own name, because the importer may check it.
    const std::string copy = corrected_folder->file(std::filesystem::path(file).filename().string());
    write_file(copy, corrected.bytes.data(), corrected.bytes.size());
    screen.input_file = copy;
  }
  const auto bank = o.number("bank");
  // A bank given as an option wins; otherwise it is looked up in the database from the layout's
  // suffix. A missing account becomes 0, while a missing log_id is passed on as absent.
  screen.set_header(bank ? *bank : host::bank_of_return_layout(db, layout.suffix), o.number("account").value_or(0));
  screen.set_log_id(o.number("log_id"));

  int status = COBRANCA_C_OK;
  try {
    host::run_in_read_transaction(db, [&] { layout.routine(screen, session); });
  } catch (const SilentAbort&) {
    // The abort is caught here so that the rows on the screen are still written below; the status
    // tells the caller that the import was refused.
    status = COBRANCA_C_REFUSED;
  }
  // A recorded box replaces the status, so an abort after a question answered no comes out as a
  // question, not as refused. Without a box the status stays as it is.
  if (const int outcome = box_outcome(h, ui); outcome != COBRANCA_C_OK) status = outcome;

  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (!out) throw IoError("cannot create " + output + ": " + std::strerror(errno));
  if (csv)
    host::write_return_csv(out, screen);
  else
    host::write_return_json(out, screen);
  // Buffered writes can fail without notice, so the stream's error mark is read before fclose,
  // which then runs in either case.
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) {
    // Saved at once, since the file system calls that follow may change errno before the message
    // is built.
    const int error = errno;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(output, ignored)) std::filesystem::remove(output, ignored);
    throw IoError("cannot write " + output + ": " + std::strerror(error));
  }
  std::string summary = warnings;
  // Runs after the output file was written, and only for a status of OK, so a refused import or an
  // unanswered question stores nothing. If saving fails the output file stays, and the error keeps
  // its database code with the database's name added.
  if (save && status == COBRANCA_C_OK) {
    std::int64_t key = 0;
    try {
      key = host::save_return_rows(db, screen);
    } catch (const DbError& e) {
      throw DbError(e.code(), "cannot save the rows in " + h->database + ": " + e.what() + " (nothing was saved)");
    }
    summary += "saved " + std::to_string(screen.cdsRetorno.row_count()) + " rows as return " + std::to_string(key) + "\n";
  }
  summary += "retorno " + std::string(layout.suffix) + ": " + std::to_string(ui.steps) + " lines read, " +
             std::to_string(screen.cdsRetorno.row_count()) + " rows posted, " + std::to_string(screen.cancelled.size()) +
             " rows cancelled\n";
  // Set last, so a call that throws earlier leaves count 0 and summary empty, as reset made them.
  h->count = static_cast<long long>(ui.steps);
  h->summary = std::move(summary);
  return status;
}

std::string layouts_json() {
  struct Row {
    std::string suffix, institution;
    bool remessa = false, retorno = false;
  };
  std::vector<Row> rows;
  // Finds the row of a suffix or adds one, so a layout found in both lists gives one entry with
  // both marks. The reference holds only until the next row is added, because the vector may move
  // its elements.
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
    // The institution from the remittance list stands; the return list fills it in only where it
    // is still empty.
    if (r.institution.empty()) r.institution = l.institution;
  }
  // Sorted by suffix, so the order of the output does not depend on the order of the two lists.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.suffix < b.suffix; });
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& r : rows)
    j.push_back({{"layout", r.suffix}, {"institution", r.institution}, {"remessa", r.remessa}, {"retorno", r.retorno}});
  return j.dump(2) + "\n";
}

// A message that names a file of the call's own folder names it as the caller knows it.
void rename_in_message(::cobranca_handle* h, const std::string& path, const std::string& name) {
  // The search goes on after the inserted name, so a name that itself contained the path could not
  // make the loop run for ever.
  for (std::string* m : {&h->errmsg, &h->summary})
    for (std::size_t at = m->find(path); at != std::string::npos; at = m->find(path, at + name.size()))
      m->replace(at, path.size(), name);
}

void check_out(char** out, std::size_t* out_size) {
  // Called first in each call that hands back a buffer, so a later failure leaves a null pointer
  // and size 0 instead of old values. out_size may be null, out may not.
  if (!out) throw Failure{COBRANCA_C_BAD_INPUT, "no place for the result"};
  *out = nullptr;
  if (out_size) *out_size = 0;
}

// A null pointer gives an empty string whatever size says.
std::string bytes_of(const char* data, std::size_t size) { return data ? std::string(data, size) : std::string(); }

}  // namespace
}  // namespace cobranca::capi

using namespace cobranca::capi;

extern "C" {

int cobranca_open(const char* database, const char* options, cobranca_handle** out) {
  if (!out) return COBRANCA_C_BAD_INPUT;
  *out = nullptr;
  // nothrow, because this line is outside guarded and an exception here would reach the C caller.
  auto* h = new (std::nothrow)::cobranca_handle;
  if (!h) return COBRANCA_C_FAILED;
  *out = h;
  // The handle is handed out before the work starts, so the caller can read the message of a
  // failed open; it must be closed in that case too.
  return guarded(h, [&] {
    const Options o(options, {"company", "log_dir", "wal"});
    h->company = o.text("company").value_or("1");
    h->session = std::make_unique<cobranca::Session>();
    if (const auto dir = o.text("log_dir")) {
      std::string folder = *dir;
      // The folder is kept with a closing slash; an empty value stays empty and does not become
      // "/", the root.
      if (!folder.empty() && folder.back() != '/') folder += '/';
      h->session->log_folder = folder;
    }
    h->database = database ? database : "";
    // Without a database the handle is still good for calls that need none, such as the list of
    // layouts or a remittance whose layout does not read the ERP.
    if (h->database.empty()) return COBRANCA_C_OK;
    if (!cobranca::is_postgres_connection(h->database) && !std::filesystem::exists(h->database))
      throw Failure{COBRANCA_C_BAD_INPUT, "database " + h->database + " does not exist"};
    h->session->connect(
        cobranca::parse_connection_block("SERVER NAME=" + h->database + "\nDEFAULT COMPANY=" + h->company + "\n"));
    // The journal mode is a SQLite setting, so it is skipped for PostgreSQL. One statement is
    // added for each schema in kErpSchemas, since each is a database file with its own journal
    // mode.
    if (o.flag("wal") && !cobranca::is_postgres_connection(h->database)) {
      std::string pragmas = "PRAGMA journal_mode = WAL;";
      for (const char* schema : cobranca::kErpSchemas) pragmas += std::string(" PRAGMA ") + schema + ".journal_mode = WAL;";
      h->session->db().exec_script(pragmas);
    }
    return COBRANCA_C_OK;
  });
}

// Takes no lock, so no other call may still be running on the handle. Strings obtained from it end
// here, buffers handed out by give do not. Null is allowed.
void cobranca_close(cobranca_handle* h) { delete h; }

// The getters neither lock nor reset, so they show the last call's result as often as they are
// asked. Read them before the next call on the handle.
const char* cobranca_errmsg(const cobranca_handle* h) { return h ? h->errmsg.c_str() : "no handle"; }
const char* cobranca_errtitle(const cobranca_handle* h) { return h ? h->errtitle.c_str() : ""; }
const char* cobranca_errtext(const cobranca_handle* h) { return h ? h->errtext.c_str() : ""; }
const char* cobranca_summary(const cobranca_handle* h) { return h ? h->summary.c_str() : ""; }
long long cobranca_count(const cobranca_handle* h) { return h ? h->count : 0; }

int cobranca_remessa(cobranca_handle* h, const char* layout, const char* request, size_t request_size, const char* options,
                     char** out, size_t* out_size) {
  return guarded(h, [&] {
    check_out(out, out_size);
    const auto& l = remittance_layout(layout);
    const Options o(options, kRemessaOptions);
    const bool csv = csv_rows(o);
    // Lives until the lambda returns, which is after the output has been copied into the caller's
    // buffer.
    const TempFolder folder;
    const std::string in = folder.file(csv ? "request.csv" : "request.json");
    write_file(in, request, request ? request_size : 0);
    const std::string output = folder.file("remessa.out");
    int rc;
    try {
      rc = remessa(h, l, in, csv, output, o, false);
    } catch (const cobranca::SilentAbort&) {
      // Passed on untouched so that guarded reports a refusal; the handler below would give it an
      // error code.
      throw;
    } catch (const std::exception& e) {
      // The text goes through errmsg because rename_in_message works on the handle. guarded then
      // stores the Failure's message there again, now with "request" in place of the temporary
      // path.
      h->errmsg = e.what();
      rename_in_message(h, in, "request");
      throw Failure{guarded_code(e), h->errmsg};
    }
    // A refusal or a question hands back no buffer, even if the routine had written something.
    if (rc == COBRANCA_C_OK) give(read_file(output), out, out_size);
    return rc;
  });
}

int cobranca_remessa_file(cobranca_handle* h, const char* layout, const char* request_path, const char* output_path,
                          const char* options) {
  return guarded(h, [&] {
    const auto& l = remittance_layout(layout);
    const Options o(options, kRemessaOptions);
    if (!request_path || !*request_path) throw Failure{COBRANCA_C_BAD_INPUT, "a request file is needed"};
    if (!output_path || !*output_path) throw Failure{COBRANCA_C_BAD_INPUT, "an output file is needed"};
    // The routine works directly on the caller's paths, so there is no temporary copy and no path
    // to rename; the summary names the output.
    return remessa(h, l, request_path, csv_rows(o), output_path, o, true);
  });
}

int cobranca_retorno(cobranca_handle* h, const char* layout, const char* file, size_t file_size, const char* options,
                     char** out, size_t* out_size) {
  return guarded(h, [&] {
    check_out(out, out_size);
    const auto& l = return_layout(layout);
    const Options o(options, kRetornoOptions);
    const std::string name = plain_file_name(o.text("file_name").value_or("RETORNO.RET"));
    const TempFolder folder;
    const std::string in = folder.file(name);
    write_file(in, file, file ? file_size : 0);
    // The return file may itself be called rows.out; the second name keeps the output from
    // overwriting the input in the same folder.
    const std::string output = folder.file(name == "rows.out" ? "rows.result" : "rows.out");
    int rc;
    try {
      rc = retorno(h, l, in, output, o);
    } catch (const cobranca::SilentAbort&) {
      throw;
    } catch (const std::exception& e) {
      h->errmsg = e.what();
      rename_in_message(h, in, name);
      throw Failure{guarded_code(e), h->errmsg};
    }
    // Needed on this path as well, since the message of a box or the summary can contain the
    // temporary path although nothing was thrown.
    rename_in_message(h, in, name);
    if (rc == COBRANCA_C_OK) give(read_file(output), out, out_size);
    return rc;
  });
}

int cobranca_retorno_file(cobranca_handle* h, const char* layout, const char* return_path, const char* output_path,
                          const char* options) {
  return guarded(h, [&] {
    const auto& l = return_layout(layout);
    const Options o(options, kRetornoOptions);
    // Refused instead of ignored, because here the importer sees the name in return_path and the
    // option would have no effect.
    if (o.text("file_name")) throw Failure{COBRANCA_C_BAD_INPUT, "file_name is the return file's own name here"};
    if (!return_path || !*return_path) throw Failure{COBRANCA_C_BAD_INPUT, "a return file is needed"};
    if (!output_path || !*output_path) throw Failure{COBRANCA_C_BAD_INPUT, "an output file is needed"};
    return retorno(h, l, return_path, output_path, o);
  });
}

int cobranca_validate(cobranca_handle* h, const char* layout, const char* file, size_t file_size, const char* options,
                      char** out, size_t* out_size) {
  return guarded(h, [&] {
    check_out(out, out_size);
    const auto& l = remittance_layout(layout);
    const Options o(options, {"file_name"});
    // The code is OK once the check has run; what it found is in the summary as text and in the
    // buffer as JSON. Without file_name the report uses "-".
    const auto v = cobranca::host::validate_remittance(l.suffix, bytes_of(file, file_size), o.text("file_name").value_or("-"));
    h->summary = v.text;
    give(v.json, out, out_size);
    return COBRANCA_C_OK;
  });
}

int cobranca_dump(cobranca_handle* h, const char* layout, const char* file, size_t file_size, const char* options,
                  char** out, size_t* out_size) {
  return guarded(h, [&] {
    check_out(out, out_size);
    const std::string name = layout ? layout : "";
    const Options o(options, {"file_name", "retorno"});
    const bool as_return = o.flag("retorno");
    // With the retorno flag only a return layout will do; without it a name from either list is
    // accepted. An unknown name is refused before the bytes are read.
    if (!(as_return ? cobranca::find_return_layout(name) != nullptr
                    : cobranca::find_remittance_layout(name) || cobranca::find_return_layout(name)))
      throw Failure{COBRANCA_C_NOT_FOUND, "unknown layout " + name + " (see 'cobranca layouts')"};
    give(cobranca::host::dump_json(name, bytes_of(file, file_size), o.text("file_name").value_or("-"), as_return), out,
         out_size);
    return COBRANCA_C_OK;
  });
}

int cobranca_explain(cobranca_handle* h, const char* layout, const char* occurrence, const char* options, char** out,
                     size_t* out_size) {
  return guarded(h, [&] {
    check_out(out, out_size);
    const auto& l = return_layout(layout);
    const Options o(options, {"motives", "bank"});
    // A database is optional here: without a connection a null session is passed, and a null
    // occurrence becomes an empty string.
    give(cobranca::host::explain_json(l.suffix, occurrence ? occurrence : "", o.text("motives").value_or(""),
                                      h->has_database() ? h->session.get() : nullptr, o.number("bank")),
         out, out_size);
    return COBRANCA_C_OK;
  });
}

int cobranca_layouts(cobranca_handle* h, char** out, size_t* out_size) {
  return guarded(h, [&] {
    check_out(out, out_size);
    give(layouts_json(), out, out_size);
    return COBRANCA_C_OK;
  });
}

int cobranca_ping(cobranca_handle* h) {
  return guarded(h, [&] {
    // A handle without a database answers OK at once; with one, a failed query throws and comes
    // back as a code and a message.
    if (h->has_database()) cobranca::scalar(h->session->db(), "SELECT 1 FROM DUAL");
    return COBRANCA_C_OK;
  });
}

// Counterpart of the malloc in give; null is allowed. It is for result buffers, not for the handle
// or the strings of the getters.
void cobranca_free(void* p) { std::free(p); }

// The two literals are joined at compile time, so the text lives as long as the program and must
// not be freed.
const char* cobranca_version(void) { return "cobranca " COBRANCA_VERSION; }

}  // extern "C"
