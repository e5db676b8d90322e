#pragma once
// Xlib for the backend's headers. X.h defines Above and Below as macros,
// which clash with WindowOrderingMode: the platform header that names them
// comes first, and the two macros are replaced by constants.

#include "platform/native_window.hpp"

#include <X11/Xlib.h>

namespace tessmar::platform::x11 {
inline constexpr int kStackAbove = Above;
inline constexpr int kStackBelow = Below;
}  // namespace tessmar::platform::x11

#undef Above
#undef Below
