#pragma once
// Signatures of updates: Ed25519 (in its pre-hashed form, Ed25519ph, so a
// large file is hashed in one pass) over a statement that binds the file to
// the version and platform the manifest names, so a signed file of one
// release cannot be offered as another:
//
//   "tessmar update\n" VERSION "\n" PLATFORM "\n" SIZE "\n" FILE-BYTES
//
// Keys and signatures travel as standard Base64 with padding: a public key of
// 32 bytes, a secret key of 64 bytes (libsodium's seed-and-public-key form), a
// signature of 64 bytes.

#include <array>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::infra::updater {

struct PublicKey {
  std::array<unsigned char, 32> bytes{};
};

// What a signature covers besides the file.
struct SignedFacts {
  std::string_view version;
  std::string_view platform;
};

// Reads a Base64 public key; another length or a stray character is an error.
Result<PublicKey> parse_public_key(std::string_view base64);

// Checks `signature_base64` over `facts` and `file`. Any mismatch is the error
// "the update's signature does not match".
Result<void> verify_update(const PublicKey& key, const SignedFacts& facts, std::string_view file,
                           std::string_view signature_base64);

struct KeyPair {
  std::string public_key;  // Base64
  std::string secret_key;  // Base64
};

// A fresh key pair, for the maintainers who sign releases.
KeyPair generate_key_pair();

// The Base64 signature of `file` for `facts` with `secret_key_base64`.
Result<std::string> sign_update(std::string_view secret_key_base64, const SignedFacts& facts, std::string_view file);

}  // namespace tessmar::infra::updater
