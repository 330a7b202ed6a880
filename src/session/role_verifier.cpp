/*
 * Turns a role password into a text to store, and later tells whether a password matches such a
 * text. New verifiers are Argon2id; a check picks the form by the prefix of the stored text and
 * treats whatever lacks it as the older SHA-256 form. The result tells the caller which form
 * matched, so that it can replace an old one.
 */
#include "session/role_verifier.h"

#include <sodium.h>

#include "common/errors.h"

namespace cobranca {
namespace {

void ensure_sodium() {
  // sodium_init picks the fastest implementations and seeds the random source; it is safe to
  // call from several threads and cheap after the first time, but one call is enough.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw DbError(1, "the password library (libsodium) could not be initialised");
}

constexpr std::string_view kArgon2Prefix = "$argon2";

// The salted SHA-256 of earlier versions: 64 hex digits of SHA-256(salt + password).
bool matches_old_form(std::string_view salt, std::string_view verifier, std::string_view password) {
  unsigned char stored[crypto_hash_sha256_BYTES];
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, sodium_hex2bin stops at the first character that is not a hex digit
  // without reporting an error. The length and end tests are what refuse a 64-character text with
  // a stray character in it.
  if (verifier.size() != 2 * sizeof stored ||
      sodium_hex2bin(stored, sizeof stored, verifier.data(), verifier.size(), nullptr, &length,
                     &end) != 0 ||
      length != sizeof stored || end != verifier.data() + verifier.size())
    return false;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // The salt is hashed as its stored characters, not decoded from hex; decoding it would refuse
  // verifiers already stored.
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                            password.size());
  crypto_hash_sha256_final(&state, digest);
  // sodium_memcmp takes the same time wherever the first difference lies, so the timing does not
  // tell how much matched.
  const bool same = sodium_memcmp(digest, stored, sizeof digest) == 0;
  sodium_memzero(digest, sizeof digest);
  return same;
}

}  // namespace

std::string make_role_verifier(std::string_view password, VerifierCost cost) {
  ensure_sodium();
  const bool least = cost == VerifierCost::least;
  const unsigned long long ops =
      least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const std::size_t mem = least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw DbError(1, "cannot compute the role password verifier (out of memory)");
  return out;
}

VerifierCheck check_role_verifier(std::string_view salt, std::string_view verifier,
                                  std::string_view password) {
  // Refused before either form is tried, even if the stored verifier was made from an empty
  // password.
  if (password.empty()) return VerifierCheck::refused;
  ensure_sodium();
  if (verifier.substr(0, kArgon2Prefix.size()) == kArgon2Prefix) {
    const std::string text(verifier);  // crypto_pwhash_str_verify reads up to a NUL
    return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0
               ? VerifierCheck::accepted
               : VerifierCheck::refused;
  }
  return matches_old_form(salt, verifier, password) ? VerifierCheck::accepted_old_form
                                                    : VerifierCheck::refused;
}

}  // namespace cobranca
