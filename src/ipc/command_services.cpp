/*
 * Builds the reply for a command without a service, the command's name first.
 */
#include "ipc/command_services.hpp"

#include <fmt/format.h>

namespace tessmar::ipc {

std::string not_available(std::string_view command) {
  return fmt::format("{} is not available in this build", command);
}

}  // namespace tessmar::ipc
