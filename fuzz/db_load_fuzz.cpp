// `db load` on arbitrary JSON: every row goes in or none does, and nothing in the file changes
// what the statements do (table and column names come from the schema's catalogue).
#include <sqlite3.h>

#include "common/errors.h"
#include "fuzz_support.h"
#include "session/sqlite_database.h"

namespace {

using namespace cobranca;

// A fresh database per input, copied from one made at start-up.
std::string fresh_database() {
  static const std::string tmpl = fuzz::make_database("template.db", true);
  const std::string path = (fuzz::scratch() / "load.db").string();
  const auto copy = [](const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  };
  copy(tmpl, path);
  for (const char* schema : kErpSchemas)
    copy(SqliteDatabase::schema_file(tmpl, schema), SqliteDatabase::schema_file(path, schema));
  return path;
}

std::int64_t count_rows(const std::string& path) {
  SqliteDatabase db(path, false);
  std::int64_t total = 0;
  for (const char* schema : kErpSchemas) {
    auto tables = db.query(std::string("SELECT name FROM ") + schema + ".sqlite_master WHERE type = 'table'");
    while (tables->next()) {
      auto n = db.query(std::string("SELECT COUNT(*) FROM ") + schema + ".\"" + value_text(tables->get(0)) + "\"");
      if (n->next()) total += std::get<std::int64_t>(n->get(0));
    }
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_test_settings();
  (void)fresh_database();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fresh_database();
  static const std::int64_t before = count_rows(path);
  const std::string json = fuzz::write_scratch("data.json", std::string_view(reinterpret_cast<const char*>(data), size));
  std::size_t inserted = 0;
  bool loaded = false;
  try {
    inserted = host::load_database(path, json);
    loaded = true;
  } catch (const InputError&) {
  } catch (const DbError&) {
    // A constraint or trigger of the schema refused a row.
  }
  const std::int64_t after = count_rows(path);
  // Triggers may add rows of their own, but a refused load leaves the database as it was.
  if (!loaded && after != before) fuzz::fail("a refused load left rows behind");
  if (loaded && after < before + static_cast<std::int64_t>(inserted)) fuzz::fail("rows reported loaded are missing");
  return 0;
}
