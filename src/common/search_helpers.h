// Small text helpers of the search dialog's unit, kept apart from any form so that generators
// and forms share them.
#pragma once

#include <string>
#include <string_view>

namespace cobranca {

// Every occurrence of find in text replaced by replacement, scanning left to right and
// case-sensitive; inserted text is never scanned again. An empty find gives text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

}  // namespace cobranca
