/*
 * Signs and verifies update files with libsodium's multi-part signature calls and converts keys
 * and signatures to and from Base64. Signing and verifying both build the signed statement through
 * hash_statement, so the two sides cannot drift apart. Each public function makes sure libsodium
 * is initialised before it does anything else, and malformed Base64 gets its own error, ahead of
 * any signature check.
 */
#include "infra/updater/signature.hpp"

#include <sodium.h>

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace tessmar::infra::updater {
namespace {

void ensure_sodium() {
  // Idempotent and thread-safe; it fails only when the system has no source of randomness.
  if (sodium_init() < 0) std::abort();
}

// Strict standard Base64 of exactly `size` bytes.
bool decode_base64(std::string_view text, unsigned char* out, std::size_t size) {
  std::size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out, size, text.data(), text.size(), nullptr, &written, &end, sodium_base64_VARIANT_ORIGINAL) !=
      0)
    return false;
  // Both tests are needed. Text that is too short decodes without an error, and because an end
  // pointer is passed, libsodium reports where it stopped instead of failing on leftover
  // characters. Too many bytes already fail in the call, as they do not fit `size`.
  return written == size && end == text.data() + text.size();
}

std::string encode_base64(const unsigned char* bytes, std::size_t size) {
  // The length macro counts the terminating NUL: 32 bytes give 44 characters and so 45 here, 64
  // bytes give 88 and so 89.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

std::string statement_head(const SignedFacts& facts, std::size_t size) {
  // For version 1.2.0 on linux-x86_64 and 1000 bytes this is "tessmar
  // update\n1.2.0\nlinux-x86_64\n1000\n". Changing a single character of it invalidates every
  // signature made before.
  return fmt::format("tessmar update\n{}\n{}\n{}\n", facts.version, facts.platform, size);
}

void hash_statement(crypto_sign_state& state, const SignedFacts& facts, std::string_view file) {
  crypto_sign_init(&state);
  const auto head = statement_head(facts, file.size());
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(head.data()), head.size());
  // Feeding head and file in turn hashes the same bytes as one joined string, without copying the
  // file.
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64) {
  ensure_sodium();
  PublicKey key;
  if (!decode_base64(base64, key.bytes.data(), key.bytes.size()))
    return fail("the update public key is not 32 bytes of Base64");
  return key;
}

Result<void> verify_update(const PublicKey& key, const SignedFacts& facts, std::string_view file,
                           std::string_view signature_base64) {
  ensure_sodium();
  unsigned char signature[crypto_sign_BYTES];
  if (!decode_base64(signature_base64, signature, sizeof signature))
    return fail("the update's signature is not 64 bytes of Base64");
  crypto_sign_state state;
  hash_statement(state, facts, file);
  if (crypto_sign_final_verify(&state, signature, key.bytes.data()) != 0)
    return fail("the update's signature does not match");
  return {};
}

KeyPair generate_key_pair() {
  ensure_sodium();
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  KeyPair pair{encode_base64(pk, sizeof pk), encode_base64(sk, sizeof sk)};
  sodium_memzero(sk, sizeof sk);
  return pair;
}

Result<std::string> sign_update(std::string_view secret_key_base64, const SignedFacts& facts, std::string_view file) {
  ensure_sodium();
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  if (!decode_base64(secret_key_base64, sk, sizeof sk)) {
    // A failed decode may already have written part of the key, so the buffer is wiped on this
    // path too.
    sodium_memzero(sk, sizeof sk);
    return fail("the secret key is not 64 bytes of Base64");
  }
  crypto_sign_state state;
  hash_statement(state, facts, file);
  unsigned char signature[crypto_sign_BYTES];
  // The length output is not needed, since these signatures are always 64 bytes.
  crypto_sign_final_create(&state, signature, nullptr, sk);
  // sodium_memzero is not optimised away, as a plain memset on a buffer about to go out of scope
  // could be.
  sodium_memzero(sk, sizeof sk);
  return encode_base64(signature, sizeof signature);
}

}  // namespace tessmar::infra::updater
