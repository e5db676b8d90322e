#pragma once
// The accessibility answer to "is this window fullscreen".

#include <cstdint>
#include <optional>

#include "platform/accessibility.hpp"

namespace tessmar::platform::focus {

// Reads "AXFullScreen" of the process's window with that number; when no
// window element matches or its attribute does not read, that of the
// application's focused window. Nothing when neither reads or the application
// element cannot be made.
std::optional<bool> ax_window_fullscreen(Accessibility& ax, std::int32_t pid, std::uint32_t wid);

}  // namespace tessmar::platform::focus
