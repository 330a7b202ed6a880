// The remittance request reader on arbitrary JSON text: a request is loaded or refused with an
// InputError, never anything else. The same text read as a large request (checked, then its
// qryRemessaCNAB400 rows streamed from the file by the chunked reader, cut into reads of a few
// bytes) ends exactly as the loaded one: the same error, or the same datasets and rows.
#include "common/text.h"
#include "fuzz_support.h"
#include "host/request_file.h"

namespace {

using cobranca::Dataset;
using cobranca::Field;

// The layout, every dataset's cells and qryRemessaCNAB400's rows through the dataset interface.
std::string describe(cobranca::host::RemittanceScreen& screen) {
  std::string out = std::to_string(screen.layout) + "\n";
  for (auto& [name, table] : screen.datasets) {
    out += name + ":";
    for (const auto& c : table->input_columns()) out += " " + c;
    out += "\n";
    if (cobranca::iequals(name, "qryRemessaCNAB400")) continue;
    std::vector<Field> fields;
    for (const auto& c : table->input_columns()) fields.push_back(table->find_field(c));
    for (table->first(); !table->eof(); table->next())
      for (const auto f : fields) out += table->is_null(f) ? "~|" : std::string(table->text(f)) + "|";
  }
  Dataset& rows = screen.dataset("qryRemessaCNAB400");
  std::vector<Field> fields;
  for (const auto& c : cobranca::host::declared_columns("qryRemessaCNAB400")) fields.push_back(rows.find_field(c));
  for (rows.first(); !rows.eof(); rows.next()) {
    for (const auto f : fields) out += rows.is_null(f) ? "~|" : std::string(rows.text(f)) + "|";
    out += "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string loaded;
  {
    cobranca::host::RemittanceScreen screen;
    try {
      cobranca::host::load_request_json_text(text, "request.json", screen);
      loaded = describe(screen);
    } catch (const cobranca::InputError& e) {
      loaded = std::string("error: ") + e.what();
    }
  }
  const std::string path = cobranca::fuzz::write_scratch("request.json", text);
  // The loaded path names the file as given; the streamed one by its path.
  if (loaded.rfind("error: request.json", 0) == 0) loaded.replace(7, 12, path);
  cobranca::host::RowStreamOptions options{1, 1, 1, 1};
  options.json_read_bytes = 1 + size % 13;
  std::string streamed;
  try {
    cobranca::host::RemittanceScreen screen;
    cobranca::host::load_request_json_streamed(path, screen, "qryRemessaCNAB400", options);
    streamed = describe(screen);
  } catch (const cobranca::InputError& e) {
    streamed = std::string("error: ") + e.what();
  }
  if (streamed != loaded) cobranca::fuzz::fail("the streamed request does not read as the loaded one");
  return 0;
}
