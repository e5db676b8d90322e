#pragma once
// The log target of the focus module.

#include <string_view>

namespace tessmar::platform::focus {

inline constexpr std::string_view kLogTarget = "tessmar_lib::platform::macos::focus";

}  // namespace tessmar::platform::focus
