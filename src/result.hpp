#pragma once
// The one result type of the program: a value or the error text the user or
// caller will see.

#include <expected>
#include <string>
#include <utility>

namespace tessmar {

template <class T>
using Result = std::expected<T, std::string>;

// Shorthand for building the error side: `return fail("unknown profile: x");`
inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace tessmar
