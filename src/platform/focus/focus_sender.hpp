#pragma once
// How the focus threads hand a snapshot to the engine: a callable that sends
// one event and answers false when the send failed (the engine has gone).

#include <functional>

#include "core/engine/focus_event.hpp"

namespace tessmar::platform::focus {

using FocusSender = std::function<bool(core::engine::FocusEvent)>;

}  // namespace tessmar::platform::focus
