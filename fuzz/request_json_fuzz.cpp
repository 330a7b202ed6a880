// The remittance request reader on arbitrary JSON text: a request is loaded or refused with an
// InputError, never anything else.
#include "fuzz_support.h"
#include "host/request_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cobranca::host::RemittanceScreen screen;
  try {
    cobranca::host::load_request_json_text(text, "request.json", screen);
  } catch (const cobranca::InputError&) {
    return 0;
  }
  // What loaded reads back through the dataset interface the layouts use.
  for (auto& [name, table] : screen.datasets) {
    cobranca::host::TextTable& d = *table;
    std::vector<cobranca::Field> fields;
    for (const auto& c : d.input_columns()) fields.push_back(d.find_field(c));
    for (d.first(); !d.eof(); d.next())
      for (const auto f : fields) (void)d.text(f);
  }
  return 0;
}
