#pragma once
// The log target of the focus module.

#include <string_view>
#include "log/targets.hpp"

namespace tessmar::platform::focus {

inline constexpr std::string_view kLogTarget = log::targets::kFocus;

}  // namespace tessmar::platform::focus
