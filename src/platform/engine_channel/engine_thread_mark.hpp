#pragma once
// Which thread is the engine thread, so that a request that would wait for
// the engine's own reply is refused at once instead of stalling.

#include <atomic>
#include <memory>
#include <thread>

namespace tessmar::platform::engine_channel {

class EngineThreadMark {
 public:
  // Called by the engine thread as its first step.
  void set_current() { id_.store(std::this_thread::get_id()); }
  bool is_current() const { return id_.load() == std::this_thread::get_id(); }

 private:
  std::atomic<std::thread::id> id_{};
};

}  // namespace tessmar::platform::engine_channel
