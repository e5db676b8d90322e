#pragma once
// The log target of the overlay module.

#include <string_view>

namespace tessmar::platform::overlay {

inline constexpr std::string_view kLogTarget = "tessmar_lib::platform::macos::overlay";

}  // namespace tessmar::platform::overlay
