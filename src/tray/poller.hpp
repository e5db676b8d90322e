#pragma once
// The tray poller: every 250 ms it looks at the published engine state and,
// when its signature changed (or a click asked for a refresh), posts
// tray::sync with that state to the main thread without waiting. While the
// state's generation stands still it copies nothing.

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/main_loop.hpp"
#include "tray/signature.hpp"
#include "tray/tray_items.hpp"

namespace tessmar::tray {

inline constexpr std::chrono::milliseconds kPollPeriod{250};

// The published engine state as the poller reads it (EngineHandle::state and
// state_generation).
struct PublishedState {
  std::function<core::engine::EngineState()> copy;
  std::function<std::uint64_t()> generation;
};

class TrayPoller {
 public:
  // Made on the main thread (it takes the record's app under no lock).
  TrayPoller(PublishedState published, TraySignature first, TrayItemsHolder items, platform::MainLoop& loop);

  // One poll: answers whether a refresh was posted. A refresh the loop
  // refuses (shutting down) is dropped; the signature is kept all the same.
  bool poll_once();

  const TraySignature& last() const { return last_; }
  // How many times the poller copied the state.
  std::uint64_t copies() const { return copies_; }

 private:
  PublishedState published_;
  TraySignature last_;
  std::uint64_t seen_ = 0;  // the generation last copied; 0: none yet
  std::uint64_t copies_ = 0;
  TrayItemsHolder items_;
  std::shared_ptr<TrayApp> app_;
  platform::MainLoop& loop_;
};

// Runs the poller on a detached thread until the process ends; the first
// check comes one period after the start. The loop must outlive the thread.
void start_tray_poller(TrayPoller poller, std::chrono::milliseconds period = kPollPeriod);

}  // namespace tessmar::tray
