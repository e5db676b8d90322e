#pragma once
// The program's accessibility actions: raising windows of an application and
// asking for the Accessibility permission.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/accessibility.hpp"

namespace tessmar::platform::focus {

// Raises the process's windows with the given numbers, in the order given,
// and answers how many were raised. Numbers without a matching window element
// are skipped; 0 when the application or its windows cannot be read.
std::size_t raise_windows(Accessibility& ax, std::int32_t pid, const std::vector<std::uint32_t>& wids);

// Asks the trust check with the permission prompt and answers whether the
// process is trusted now. An untrusted process gets the system's prompt.
bool ax_request_accessibility(Accessibility& ax);

}  // namespace tessmar::platform::focus
