#pragma once
// The log target of the overlay module.

#include <string_view>
#include "log/targets.hpp"

namespace tessmar::platform::overlay {

inline constexpr std::string_view kLogTarget = log::targets::kOverlay;

}  // namespace tessmar::platform::overlay
