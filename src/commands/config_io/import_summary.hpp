#pragma once
// How much a successful import brought in: the lengths of the lists as read
// from the file, before the engine applied them. Its compact JSON form,
// core::json::to_text(summary), has the keys profiles, rules, displays,
// hotkeys and triggers in that order.

#include <cstdint>

namespace tessmar::commands::config_io {

struct ImportSummary {
  std::uint64_t profiles = 0;
  std::uint64_t rules = 0;
  std::uint64_t displays = 0;
  std::uint64_t hotkeys = 0;
  std::uint64_t triggers = 0;
  bool operator==(const ImportSummary&) const = default;
};

}  // namespace tessmar::commands::config_io
