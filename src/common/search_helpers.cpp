/*
 * Copies text into a new string, putting replacement wherever find matches.
 */
#include "common/search_helpers.h"

namespace cobranca {

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  // An empty find matches everywhere without moving at forward, so the loop would never end.
  if (find.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t hit = text.find(find, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.append(replacement);
    at = hit + find.size();
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace cobranca
