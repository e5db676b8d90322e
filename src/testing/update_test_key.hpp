#pragma once
// The key pair the updater's tests sign their releases with. Test use only:
// the program trusts only the public key of its build setting.

#include <string_view>

namespace tessmar::testing {

inline constexpr std::string_view kUpdateTestPublicKey = "8ebnmPyA0RHp16S/43154sN6pBPGDgZlbu7Mw1HXiag=";
inline constexpr std::string_view kUpdateTestSecretKey =
    "7/YJQjxgklmPgxZp7UTYCvIRaqH71glBaopCnakGu13x5ueY/IDREenXpL/jfXniw3qkE8YOBmVu7szDUdeJqA==";

}  // namespace tessmar::testing
