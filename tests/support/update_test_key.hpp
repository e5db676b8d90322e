#pragma once
// The key pair the updater's tests sign their releases with, and the release
// they describe. Test use only: the program trusts only the public key of its
// build setting.

#include <string_view>

namespace tessmar::testing {

inline constexpr std::string_view kUpdateTestPublicKey = "8ebnmPyA0RHp16S/43154sN6pBPGDgZlbu7Mw1HXiag=";
inline constexpr std::string_view kUpdateTestSecretKey =
    "7/YJQjxgklmPgxZp7UTYCvIRaqH71glBaopCnakGu13x5ueY/IDREenXpL/jfXniw3qkE8YOBmVu7szDUdeJqA==";

// The platform key of this machine's releases in a manifest, and where the
// tests' manifest and release file are.
inline constexpr std::string_view kUpdateTestPlatform = "linux-x86_64";
inline constexpr std::string_view kUpdateTestManifestUrl = "https://download.test/tessmar-latest.json";
inline constexpr std::string_view kUpdateTestFileUrl = "https://download.test/tessmar-1.2.0";

}  // namespace tessmar::testing
