#pragma once
// Owner names of system processes whose frontmost window pauses dimming.

#include <array>
#include <span>
#include <string_view>

namespace tessmar::core::engine {

// The last five are shell class names of another desktop; they are matched like the others.
inline constexpr std::array<std::string_view, 12> BUILTIN_EXEMPTS{"Dock",
                                                                  "WindowServer",
                                                                  "ControlCenter",
                                                                  "Control Center",
                                                                  "NotificationCenter",
                                                                  "Notification Center",
                                                                  "SystemUIServer",
                                                                  "Shell_TrayWnd",
                                                                  "Shell_SecondaryTrayWnd",
                                                                  "DV2ControlHost",
                                                                  "Progman",
                                                                  "WorkerW"};

// Whether the owner name is one of BUILTIN_EXEMPTS, ASCII case ignored.
bool is_builtin_exempt(std::string_view owner_name);

// The names the settings page lists on its rules page: the first seven.
std::span<const std::string_view> listed_builtin_exempts();

}  // namespace tessmar::core::engine
