#pragma once
// Owner names of the desktop's own processes whose frontmost window pauses
// dimming: the shells, panels, desktops and docks of the common Linux
// desktops, by the class name of their windows (WM_CLASS), which is the
// owner name the X11 layer reports.

#include <array>
#include <span>
#include <string_view>

namespace tessmar::core::engine {

// The first seven are the ones the rules page lists; the others are matched
// alike.
inline constexpr std::array<std::string_view, 12> BUILTIN_EXEMPTS{"Gnome-shell", "plasmashell",  "Cinnamon",
                                                                  "Xfce4-panel", "Xfdesktop",    "Mate-panel",
                                                                  "Plank",       "Budgie-panel", "Lxpanel",
                                                                  "Lxqt-panel",  "Nemo-desktop", "Cairo-dock"};

// Whether the owner name is one of BUILTIN_EXEMPTS, ASCII case ignored.
bool is_builtin_exempt(std::string_view owner_name);

// The names the settings page lists on its rules page: the first seven.
std::span<const std::string_view> listed_builtin_exempts();

}  // namespace tessmar::core::engine
