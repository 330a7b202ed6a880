// SHA-256, for the role-password verifier of the embedded database.
#pragma once

#include <string>
#include <string_view>

namespace cobranca {

// Lower-case hexadecimal digest.
std::string sha256_hex(std::string_view data);

}  // namespace cobranca
