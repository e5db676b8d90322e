/*
 * Builds the text from the system category's message, then appends the number itself.
 */
#include "infra/fs/os_error.hpp"

#include <fmt/format.h>

#include <system_error>

namespace tessmar::infra::fs {

std::string os_error_text(int errnum) {
  return fmt::format("{} (os error {})", std::system_category().message(errnum), errnum);
}

}  // namespace tessmar::infra::fs
