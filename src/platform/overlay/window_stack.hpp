#pragma once
// The on-screen window list as the ordering check reads it: the rows that
// carry a window number and an owner pid, front to back.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_server.hpp"

namespace tessmar::platform::overlay {

struct StackRow {
  std::string owner_name;  // empty when the row has none
  std::int64_t wid = 0;
  std::int64_t pid = 0;
  std::int64_t layer = 0;  // 0 when the row has none
};

// Rows without a number, an owner pid or bounds are left out, as everywhere
// the window list is read.
std::vector<StackRow> window_stack(WindowServer& server);

}  // namespace tessmar::platform::overlay
