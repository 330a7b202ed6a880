// `dump --retorno` and the tolerant reading (`retorno --tolerant`) of a return file on arbitrary
// bytes: the corrected text is lines ended by CR LF, and correcting it again changes nothing.
#include "fuzz_support.h"
#include "library/layouts.h"
#include "retorno/explain.h"

namespace {

using namespace cobranca;

std::string_view layout_of(std::string_view name) {
  if (find_return_layout(name)) return name;
  std::size_t h = 0;
  for (char c : name) h = h * 31 + static_cast<unsigned char>(c);
  const auto all = return_layouts();
  return all[h % all.size()].suffix;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_test_settings();
  retorno::describe_returns();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Selection sel = fuzz::select(data, size);
  const std::size_t pad = sel.has("240") ? 240 : 0;
  const retorno::TolerantText once = retorno::tolerant_return_text(sel.body, pad);
  const std::string& t = once.bytes;
  if (!t.empty() && (t.size() < 2 || t.compare(t.size() - 2, 2, "\r\n") != 0))
    fuzz::fail("the corrected text does not end with CR LF");
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) fuzz::fail("an LF without CR in the corrected text");
  // A converted file may begin with bytes that read as a byte-order mark once in CP1252; any
  // other corrected text is read again as it is.
  const bool converted = !once.warnings.empty() && once.warnings.front().rfind("line 1: UTF", 0) == 0;
  if (!converted && retorno::tolerant_return_text(t, pad).bytes != t)
    fuzz::fail("correcting the corrected text changed it");

  const retorno::ReturnReading reading = retorno::read_return(layout_of(sel.layout), sel.body);
  for (const auto& l : reading.lines)
    for (const auto& f : l.fields)
      if (f.from < 1 || f.to + 1 < f.from) fuzz::fail("a field with impossible positions");
  return 0;
}
