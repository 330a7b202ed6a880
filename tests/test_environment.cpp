// Every test binary runs with the role password of the test databases, also when it is started
// directly rather than through ctest, and makes those databases with the least verifier cost
// (the command lines it starts inherit both).
#include <cstdlib>

namespace {
const int kRolePassword = setenv("COBRANCA_ROLE_PASSWORD", "test-role-password", /*overwrite=*/0);
const int kLeastCost = setenv("COBRANCA_TEST_LEAST_VERIFIER_COST", "1", /*overwrite=*/0);
}  // namespace
