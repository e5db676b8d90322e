#pragma once
// One monitor as RandR reports it, in X root coordinates.

#include <cstdint>
#include <optional>
#include <string>

namespace tessmar::platform::x11 {

struct Monitor {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool primary = false;
  std::string name;
  // The first RandR output of the monitor; nothing when it has none.
  std::optional<std::uint32_t> output;

  bool operator==(const Monitor&) const = default;
};

}  // namespace tessmar::platform::x11
