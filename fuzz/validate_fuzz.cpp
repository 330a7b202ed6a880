// `validate` and `dump` of a remittance file on arbitrary bytes, by the layout the first line
// names (or one picked by its bytes): every line is read and every problem has a line of the file.
#include <map>

#include "fuzz_support.h"
#include "host/inspect_command.h"
#include "library/layouts.h"

namespace {

using namespace cobranca;

const layout::RecordSet& records_of(std::string_view name) {
  static std::map<std::string, layout::RecordSet, std::less<>> cache;
  std::string_view suffix = name;
  if (!find_remittance_layout(suffix)) {
    std::size_t h = 0;
    for (char c : name) h = h * 31 + static_cast<unsigned char>(c);
    const auto all = remittance_layouts();
    suffix = all[h % all.size()].suffix;
  }
  auto it = cache.find(suffix);
  if (it == cache.end()) it = cache.emplace(std::string(suffix), host::remittance_record_set(suffix)).first;
  return it->second;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_test_settings();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Selection sel = fuzz::select(data, size);
  const layout::RecordSet& set = records_of(sel.layout);
  const layout::FileReading reading = layout::read_remittance(sel.body, set);
  const std::size_t lines = reading.lines.size();
  for (const auto& p : reading.problems) {
    if (p.line > lines) fuzz::fail("a problem on a line the file does not have");
    if (p.from > p.to) fuzz::fail("a problem with reversed positions");
  }
  for (const auto& l : reading.lines)
    for (const auto& f : l.fields)
      if (f.from < 1 || f.to + 1 < f.from) fuzz::fail("a field with impossible positions");
  return 0;
}
