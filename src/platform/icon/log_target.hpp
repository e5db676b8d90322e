#pragma once
// The log target of the icon module.

#include <string_view>
#include "log/targets.hpp"

namespace tessmar::platform::icon {

inline constexpr std::string_view kLogTarget = log::targets::kIcon;

}  // namespace tessmar::platform::icon
