#pragma once
// Whether the reveal combination is held as the modifier tap last reported
// it. Written by the tap callback on every change it reports and cleared by
// the wake handlers of the workspace observer; plain atomic loads and stores.

#include <atomic>
#include <memory>

namespace tessmar::platform::reveal {

using PressedFlag = std::shared_ptr<std::atomic<bool>>;

inline PressedFlag make_pressed_flag() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace tessmar::platform::reveal
