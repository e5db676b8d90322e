#pragma once
// Shared pieces of the focus tests: a simulated desktop with a scene builder,
// and a thread-safe queue the focus threads send into.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/focus_event.hpp"
#include "platform/focus/focus_sender.hpp"
#include "platform/manual_loop.hpp"
#include "platform/sim/sim_desktop.hpp"

namespace tessmar::platform::focus::test {

using core::displays::DisplayInfo;
using core::displays::Rect;
using core::engine::FocusEvent;
using core::engine::WindowInfo;

inline DisplayInfo display(std::string id, Rect frame) {
  DisplayInfo d;
  d.id = std::move(id);
  d.frame = frame;
  return d;
}

// Two side-by-side displays of 1000 x 800: "left" at x 0, "right" at x 1000.
inline std::vector<DisplayInfo> two_displays() {
  return {display("left", {0, 0, 1000, 800}), display("right", {1000, 0, 1000, 800})};
}

// A desktop with a few applications; windows are added front to back.
struct Scene {
  ManualLoop loop;
  sim::SimDesktop desktop{loop};

  void app(std::int32_t pid, std::string name) {
    sim::SimApp a;
    a.pid = pid;
    a.owner_name = std::move(name);
    ASSERT_TRUE(desktop.add_app(a).has_value());
  }
  // Appends a window behind those already there.
  void window(std::uint32_t wid, std::int32_t pid, Rect bounds, std::int32_t layer = 0) {
    sim::SimWindow w;
    w.wid = wid;
    w.pid = pid;
    w.bounds = bounds;
    w.layer = layer;
    ASSERT_TRUE(desktop.add_window(w, sim::Placement::Back).has_value());
  }
  // Puts the window on a space of the given type.
  void on_space(std::uint32_t wid, SpaceId space, std::int32_t type) {
    desktop.set_window_spaces(wid, std::vector<SpaceElement>{space});
    desktop.set_space_type(space, type);
  }
};

inline const WindowInfo* focused_info(const FocusEvent& event) {
  const auto* focused = std::get_if<FocusEvent::Focused>(&event.value);
  return focused ? &focused->window : nullptr;
}

// A queue the focus threads send into; the sender stops accepting (answers
// false, as a gone engine does) once closed.
class EventQueue {
 public:
  FocusSender sender() {
    return [this](FocusEvent event) {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      events_.push_back(std::move(event));
      ++sent_;
      changed_.notify_all();
      return true;
    };
  }

  // The next event, waiting at most `timeout`.
  std::optional<FocusEvent> pop(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return !events_.empty(); })) return std::nullopt;
    FocusEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

  // Waits for the next focused event whose window is `wid`, dropping others.
  std::optional<WindowInfo> pop_focused(std::uint32_t wid,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto event = pop(left);
      if (!event) return std::nullopt;
      if (const auto* info = focused_info(*event); info != nullptr && info->wid == wid) return *info;
    }
  }

  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FocusEvent> events_;
  std::size_t sent_ = 0;
  bool closed_ = false;
};

}  // namespace tessmar::platform::focus::test
