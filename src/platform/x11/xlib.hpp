#pragma once
// Xlib for the backend's headers. X.h defines Above and Below as macros,
// which clash with WindowOrderingMode: the platform header that names them
// comes first, and the two macros are replaced by constants.

#include "platform/native_window.hpp"

#include <X11/Xlib.h>

#include <memory>

namespace tessmar::platform::x11 {
inline constexpr int kStackAbove = Above;
inline constexpr int kStackBelow = Below;

// Memory Xlib hands out (lists of children, property data), freed with XFree.
struct XFreeDeleter {
  void operator()(void* memory) const {
    if (memory != nullptr) XFree(memory);
  }
};
template <class T>
using XMemory = std::unique_ptr<T, XFreeDeleter>;

// The modifier map, freed with XFreeModifiermap.
struct XModifiermapDeleter {
  void operator()(XModifierKeymap* map) const {
    if (map != nullptr) XFreeModifiermap(map);
  }
};
using XModifierMap = std::unique_ptr<XModifierKeymap, XModifiermapDeleter>;
}  // namespace tessmar::platform::x11

#undef Above
#undef Below
