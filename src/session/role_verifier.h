// The verifier of a database role's password in the embedded database: the Argon2id string of
// libsodium's crypto_pwhash_str (algorithm, cost, salt and hash in one text), checked with
// crypto_pwhash_str_verify. Databases made by earlier versions hold a salted SHA-256 instead
// (a hex salt and the hex digest of salt followed by password); such a verifier is still
// accepted, and the caller rewrites it in the Argon2id form once the password has matched it.
#pragma once

#include <string>
#include <string_view>

namespace cobranca {

// Cost of a new verifier. interactive is libsodium's level for a login a person or a program
// waits for: 2 passes over 64 MiB. least is the smallest cost libsodium allows, for throwaway
// databases only (test runs make thousands of them and log in to each).
enum class VerifierCost { interactive, least };

// A new Argon2id verifier of password, with a random salt.
std::string make_role_verifier(std::string_view password,
                               VerifierCost cost = VerifierCost::interactive);

enum class VerifierCheck {
  refused,           // wrong password, an empty one, or a stored verifier of neither form
  accepted,          // matched an Argon2id verifier
  accepted_old_form  // matched a salted SHA-256 verifier: to be rewritten
};

// Checks password against a stored verifier and its salt (the salt is empty, and unused, for the
// Argon2id form, which carries its own).
VerifierCheck check_role_verifier(std::string_view salt, std::string_view verifier,
                                  std::string_view password);

}  // namespace cobranca
