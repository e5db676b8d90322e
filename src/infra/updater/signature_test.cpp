/*
 * Signs a small made-up program with the test key and checks that verification accepts exactly
 * that file, version, platform and key, and nothing else. Altered input and malformed text are
 * kept in separate tests because they must give different errors: one says the signature does not
 * match, the other that it is not proper Base64.
 */
#include "infra/updater/signature.hpp"

#include <gtest/gtest.h>

#include "support/update_test_key.hpp"

namespace tessmar::infra::updater {
namespace {

using testing::kUpdateTestPublicKey;
using testing::kUpdateTestSecretKey;

using namespace std::literals;
// The literal is split because E is a hex digit and would be swallowed by the \x7f escape. The `s`
// suffix keeps the length, so the text does not end at the embedded NUL.
const std::string kFile =
    "\x7f"
    "ELF program bytes\0with a NUL"s;
const SignedFacts kFacts{"1.2.0", "linux-x86_64"};

PublicKey test_key() {
  auto key = parse_public_key(kUpdateTestPublicKey);
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns a key.
  EXPECT_TRUE(key.has_value());
  return key.value_or(PublicKey{});
}

TEST(UpdateSignature, ASignedFileVerifies) {
  auto signature = sign_update(kUpdateTestSecretKey, kFacts, kFile);
  ASSERT_TRUE(signature.has_value()) << signature.error();
  EXPECT_TRUE(verify_update(test_key(), kFacts, kFile, *signature).has_value());
}

TEST(UpdateSignature, AnyChangeIsRefused) {
  auto signature = sign_update(kUpdateTestSecretKey, kFacts, kFile);
  ASSERT_TRUE(signature.has_value());
  std::string flipped(kFile);
  // Turns the F (0x46) into G (0x47). The length stays the same, so only the content can give the
  // change away.
  flipped[3] ^= 1;
  const std::string longer = kFile + "x";
  const std::string shorter = kFile.substr(0, kFile.size() - 1);
  struct Case {
    const char* what;
    SignedFacts facts;
    // A view, so the altered strings have to be named locals that outlive the table.
    std::string_view file;
  };
  const Case cases[] = {
      {"one bit of the file", kFacts, flipped},
      {"a byte more", kFacts, longer},
      {"a byte less", kFacts, shorter},
      {"another version", {"1.2.1", "linux-x86_64"}, kFile},
      {"another platform", {"1.2.0", "linux-aarch64"}, kFile},
  };
  for (const auto& c : cases) {
    auto ok = verify_update(test_key(), c.facts, c.file, *signature);
    ASSERT_FALSE(ok.has_value()) << c.what;
    EXPECT_EQ(ok.error(), "the update's signature does not match") << c.what;
  }
}

TEST(UpdateSignature, AnotherKeyIsRefused) {
  auto other = generate_key_pair();
  auto signature = sign_update(other.secret_key, kFacts, kFile);
  ASSERT_TRUE(signature.has_value());
  EXPECT_FALSE(verify_update(test_key(), kFacts, kFile, *signature).has_value());
  auto other_key = parse_public_key(other.public_key);
  ASSERT_TRUE(other_key.has_value());
  EXPECT_TRUE(verify_update(*other_key, kFacts, kFile, *signature).has_value());
}

TEST(UpdateSignature, MalformedTextIsRefused) {
  auto signature = sign_update(kUpdateTestSecretKey, kFacts, kFile);
  ASSERT_TRUE(signature.has_value());
  // Dropping 4 characters leaves 61 bytes instead of 64. The appended AAAA stands after the
  // padding, where decoding has already stopped, and is caught by the check that all text was
  // used.
  for (std::string bad : {std::string(), std::string("not base64!"), signature->substr(4), *signature + "AAAA",
                          std::string(*signature).replace(0, 1, "*")}) {
    auto ok = verify_update(test_key(), kFacts, kFile, bad);
    ASSERT_FALSE(ok.has_value()) << bad;
    EXPECT_EQ(ok.error(), "the update's signature is not 64 bytes of Base64");
  }
  // In turn: nothing, 3 bytes, 64 bytes where 32 are wanted, and a leading space, which the
  // decoder is not told to skip.
  for (std::string_view key : {std::string_view(""), std::string_view("AAAA"), kUpdateTestSecretKey,
                               std::string_view(" 8ebnmPyA0RHp16S/43154sN6pBPGDgZlbu7Mw1HXiag=")})
    EXPECT_FALSE(parse_public_key(key).has_value()) << key;
  // The public key is valid Base64 but holds 32 bytes, not the 64 of a secret key.
  EXPECT_FALSE(sign_update(kUpdateTestPublicKey, kFacts, kFile).has_value());
}

}  // namespace
}  // namespace tessmar::infra::updater
