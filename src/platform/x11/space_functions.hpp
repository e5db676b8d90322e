#pragma once
// X11 has no private space functions: every lookup answers an empty table,
// so the checks that need them give no answer (no system overview, fullscreen
// from the accessibility attribute or the window's size).

#include "platform/space_functions.hpp"

namespace tessmar::platform::x11 {

class X11SpaceFunctions final : public SpaceFunctionLookup {
 public:
  SpaceFunctions lookup() override { return {}; }
};

}  // namespace tessmar::platform::x11
