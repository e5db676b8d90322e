#pragma once
// The tick thread: every 30 s it sends UserCmd::Tick to the engine, so that
// time-of-day and interval triggers run (and the engine saves the store). It
// holds only a copy of the engine handle and runs until the process ends; a
// failed send is ignored and the loop goes on.

#include <chrono>

#include "platform/engine_channel/engine_handle.hpp"

namespace tessmar::app {

inline constexpr std::chrono::seconds kTickPeriod{30};

// Starts the detached thread; the first Tick is sent one period after the call.
void start_tick_thread(platform::engine_channel::EngineHandle handle, std::chrono::milliseconds period = kTickPeriod);

}  // namespace tessmar::app
