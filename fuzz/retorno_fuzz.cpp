// Every return importer on arbitrary file contents, against an empty and a populated database.
//
// Input: "SUFFIX[ options]\n" then the return file. A first line that names no return layout
// picks one by its bytes. Options: "empty" (the database without data), "444" (layout index 2),
// "yes" (questions answered yes), "account" (the demo account on the return header).
// Checked beyond the sanitizers: the result files are valid JSON and UTF-8, every cancelled line is
// a line of the file and none is cancelled by an exception of the standard library.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <memory>

#include "fuzz_support.h"
#include "host/return_screen.h"
#include "library/layouts.h"
#include "session/session.h"
#include "session/sqlite_database.h"

namespace {

using namespace cobranca;

class QuietUi : public Ui {
 public:
  bool yes = false;
  int message_box(std::string_view, std::string_view, BoxKind kind) override {
    if (kind == BoxKind::question) return yes ? kBoxYes : kBoxNo;
    return kBoxOk;
  }
  void progress_reset(std::size_t) override { steps = 0; }
  void progress_step() override { ++steps; }
  std::size_t steps = 0;
};

struct Databases {
  std::unique_ptr<Session> empty, demo;
};

Session& open_session(std::unique_ptr<Session>& s, const std::string& path) {
  s = std::make_unique<Session>(Settings::load());
  s->log_folder = (fuzz::scratch() / "log/").string();
  ConnectionBlock block;
  block.server_name = path;
  block.default_company = "1";
  s->connect(block);
  return *s;
}

Databases& databases() {
  static Databases d = [] {
    Databases out;
    open_session(out.empty, fuzz::make_database("empty.db", false));
    open_session(out.demo, fuzz::make_database("demo.db", true));
    return out;
  }();
  return d;
}

const ReturnLayout& pick(std::string_view name) {
  if (const ReturnLayout* l = find_return_layout(name)) return *l;
  std::size_t h = 0;
  for (char c : name) h = h * 31 + static_cast<unsigned char>(c);
  const auto all = return_layouts();
  return all[h % all.size()];
}

std::string render(void (*writer)(std::FILE*, const host::ReturnScreen&), const host::ReturnScreen& screen) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* out = ::open_memstream(&buf, &len);
  if (!out) fuzz::fail("open_memstream");
  writer(out, screen);
  std::fclose(out);
  std::string text(buf, len);
  std::free(buf);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_test_settings();
  databases();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Selection sel = fuzz::select(data, size);
  const ReturnLayout& layout = pick(sel.layout);
  Databases& dbs = databases();
  Session& session = sel.has("empty") ? *dbs.empty : *dbs.demo;
  const std::string file = fuzz::write_scratch("CB010101.RET", sel.body);

  QuietUi ui;
  ui.yes = sel.has("yes");
  host::ReturnScreen screen(session.db(), ui);
  screen.layout = sel.has("444") ? kLayoutCnab444 : kLayoutCnab400;
  screen.input_file = file;
  screen.set_header(0, sel.has("account") ? 10 : 0);
  SqliteDatabase& db = session.sqlite();
  db.exec_script("BEGIN DEFERRED");
  try {
    layout.routine(screen, session);
  } catch (const SilentAbort&) {
  } catch (const Error&) {
    // A failure with a message is an answer; only crashes and broken results count here.
  }
  db.rollback();

  for (const auto& c : screen.cancelled) {
    if (c.line == 0 || c.line > ui.steps) fuzz::fail("a cancelled line outside the file");
    // A line cancelled by the standard library's own exception is a fault of the importer.
    if (fuzz::is_library_fault(c.error)) fuzz::fail(c.error.c_str());
  }
  const std::string json = render(&host::write_return_json, screen);
  if (!nlohmann::json::accept(json)) fuzz::fail("the rows are not valid JSON");
  (void)render(&host::write_return_csv, screen);
  return 0;
}
