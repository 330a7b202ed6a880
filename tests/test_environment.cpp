// Every test binary runs with the role password of the test databases, also when it is started
// directly rather than through ctest.
#include <cstdlib>

namespace {
const int kRolePassword = setenv("COBRANCA_ROLE_PASSWORD", "test-role-password", /*overwrite=*/0);
}  // namespace
