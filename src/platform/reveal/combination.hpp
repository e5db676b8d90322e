#pragma once
// Which modifier flags hold the reveal combination of a mode.

#include <cstdint>
#include <string_view>

namespace tessmar::platform::reveal {

// "Fn": the secondary-function flag; "Ctrl+Alt": Control and Option both;
// "Ctrl+Shift": Control and Shift both. Other flags set at the same time do
// not change the answer. Any other mode ("Off", "Custom", an empty text) is
// never held: "Custom" is served by a global shortcut instead.
bool combination_held(std::string_view mode, std::uint64_t flags);

}  // namespace tessmar::platform::reveal
