#pragma once
// The focus threads' sender over the engine channel: each snapshot travels
// as PlatformMsg::Focus.

#include <utility>

#include "platform/engine_channel/platform_msg.hpp"
#include "platform/focus/focus_sender.hpp"

namespace tessmar::platform::focus {

inline FocusSender engine_focus_sender(engine_channel::MsgSender sender) {
  return [sender = std::move(sender)](core::engine::FocusEvent event) {
    return sender.send(engine_channel::PlatformMsg{engine_channel::PlatformMsg::Focus{std::move(event)}});
  };
}

}  // namespace tessmar::platform::focus
