#pragma once
// System-wide keyboard shortcuts: a key combination registered here calls its
// handler on press and on release while any application is in front.
// Backends: X11 passive key grabs (platform/x11/key_grabs.hpp); tests use a
// fake (tests/support/fake_global_shortcuts.hpp).

#include <functional>
#include <string_view>

#include "result.hpp"

namespace tessmar::platform::shortcuts {

enum class ShortcutState { Pressed, Released };

// Called where the backend delivers key events (the X11 backend: the main
// thread), with the accelerator as registered. Must not block.
using ShortcutHandler = std::function<void(std::string_view accelerator, ShortcutState state)>;

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;

  // Registers `accelerator` (the syntax of core/config/accelerator.hpp). Fails with a text
  // naming the problem: a malformed text, a shortcut without a modifier
  // (except F1 to F24), one already registered here, one taken by another
  // program.
  virtual Result<void> register_shortcut(std::string_view accelerator, ShortcutHandler handler) = 0;

  // Releases every registered shortcut.
  virtual void unregister_all() = 0;
};

inline constexpr std::string_view kNeedsModifier = "a global shortcut needs a modifier";

}  // namespace tessmar::platform::shortcuts
