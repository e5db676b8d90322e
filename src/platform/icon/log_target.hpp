#pragma once
// The log target of the icon module.

#include <string_view>

namespace tessmar::platform::icon {

inline constexpr std::string_view kLogTarget = "tessmar_lib::platform::macos::icon";

}  // namespace tessmar::platform::icon
