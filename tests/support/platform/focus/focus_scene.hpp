#pragma once
// Shared pieces of the focus tests: a simulated desktop with a scene builder,
// and a thread-safe queue the focus threads send into.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/focus_event.hpp"
#include "platform/focus/focus_sender.hpp"
#include "support/patience.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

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
  sim::ManualLoop loop;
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
  std::optional<FocusEvent> pop(std::chrono::milliseconds timeout = ::tessmar::testing::kPatience) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return !events_.empty(); })) return std::nullopt;
    FocusEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

  // Waits for the next focused event whose window is `wid`, dropping others.
  std::optional<WindowInfo> pop_focused(std::uint32_t wid,
                                        std::chrono::milliseconds timeout = ::tessmar::testing::kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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

// Waits up to `timeout` for `condition`, checking every 2 ms.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = ::tessmar::testing::kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A desktop that hands every call to another one and counts the calls the
// tests ask about: window lists, running-application and image requests,
// observers created per process.
class CountingDesktop final : public Desktop {
 public:
  explicit CountingDesktop(Desktop& inner)
      : inner_(inner),
        server_(inner.window_server(), *this),
        ax_(inner.accessibility(), *this),
        apps_(inner.running_applications(), *this),
        images_(inner.images(), *this) {}

  MainLoop& main_loop() override { return inner_.main_loop(); }
  WindowServer& window_server() override { return server_; }
  Screens& screens() override { return inner_.screens(); }
  SpaceFunctionLookup& space_functions() override { return inner_.space_functions(); }
  Accessibility& accessibility() override { return ax_; }
  RunLoops& run_loops() override { return inner_.run_loops(); }
  EventTaps& event_taps() override { return inner_.event_taps(); }
  Workspace& workspace() override { return inner_.workspace(); }
  OverlayWindows& overlay_windows() override { return inner_.overlay_windows(); }
  RunningApplications& running_applications() override { return apps_; }
  Images& images() override { return images_; }

  std::atomic<int> window_lists{0};
  std::atomic<int> app_requests{0};    // application(pid) and applications()
  std::atomic<int> image_requests{0};  // file icons, symbols, encodings
  std::atomic<int> frontmost_reads{0};  // a focus thread reads it once a pass

  // Makes the window server announce its changes: its wait_for_change
  // returns once announce(), announce_focus() or interrupt_waits was
  // called, its wait_for_focus_change once announce_focus() or
  // interrupt_waits was.
  void announce_changes() { announcing_ = true; }
  void announce() {
    {
      std::lock_guard lock(mutex_);
      ++pending_changes_;
    }
    change_.notify_all();
  }
  // The frontmost window moved (a change of the list too).
  void announce_focus() {
    {
      std::lock_guard lock(mutex_);
      ++pending_changes_;
      ++pending_focus_;
    }
    change_.notify_all();
  }
  // The waits for a change, and for a focus change, begun so far.
  std::atomic<int> change_waits{0};
  std::atomic<int> focus_waits{0};

  int observers_created(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = observers_.find(pid);
    return it == observers_.end() ? 0 : it->second;
  }

 private:
  struct Server final : WindowServer {
    Server(WindowServer& inner, CountingDesktop& owner) : inner(inner), owner(owner) {}
    std::vector<WindowRow> window_list(std::uint32_t options, std::uint32_t relative_to) override {
      ++owner.window_lists;
      return inner.window_list(options, relative_to);
    }
    std::int32_t frontmost_pid() override {
      ++owner.frontmost_reads;
      return inner.frontmost_pid();
    }
    std::int32_t own_pid() override { return inner.own_pid(); }
    bool announces_changes() override { return owner.announcing_; }
    bool wait_for_change(std::chrono::milliseconds timeout) override {
      std::unique_lock lock(owner.mutex_);
      ++owner.change_waits;
      const bool came = owner.change_.wait_for(lock, timeout, [this] { return owner.pending_changes_ > 0; });
      owner.pending_changes_ = 0;
      return came;
    }
    bool wait_for_focus_change(std::chrono::milliseconds timeout) override {
      if (!owner.announcing_) return false;
      std::unique_lock lock(owner.mutex_);
      ++owner.focus_waits;
      const bool came = owner.change_.wait_for(lock, timeout, [this] { return owner.pending_focus_ > 0; });
      owner.pending_focus_ = 0;
      return came;
    }
    void interrupt_waits() override { owner.announce_focus(); }
    WindowServer& inner;
    CountingDesktop& owner;
  };
  struct Ax final : Accessibility {
    Ax(Accessibility& inner, CountingDesktop& owner) : inner(inner), owner(owner) {}
    bool is_process_trusted() override { return inner.is_process_trusted(); }
    bool is_process_trusted_with_prompt() override { return inner.is_process_trusted_with_prompt(); }
    std::optional<AxElement> create_application(std::int32_t pid) override { return inner.create_application(pid); }
    std::optional<AxValue> copy_attribute(const AxElement& e, std::string_view a) override {
      return inner.copy_attribute(e, a);
    }
    std::optional<std::uint32_t> window_number(const AxElement& e) override { return inner.window_number(e); }
    bool perform_action(const AxElement& e, std::string_view a) override { return inner.perform_action(e, a); }
    std::expected<std::unique_ptr<AxObserver>, AxError> create_observer(std::int32_t pid,
                                                                        AxObserverCallback callback) override {
      {
        std::lock_guard lock(owner.mutex_);
        ++owner.observers_[pid];
      }
      return inner.create_observer(pid, std::move(callback));
    }
    Accessibility& inner;
    CountingDesktop& owner;
  };
  struct Apps final : RunningApplications {
    Apps(RunningApplications& inner, CountingDesktop& owner) : inner(inner), owner(owner) {}
    std::optional<RunningApplication> application(std::int32_t pid) override {
      ++owner.app_requests;
      return inner.application(pid);
    }
    std::vector<RunningApplication> applications() override {
      ++owner.app_requests;
      return inner.applications();
    }
    RunningApplications& inner;
    CountingDesktop& owner;
  };
  struct Imgs final : Images {
    Imgs(Images& inner, CountingDesktop& owner) : inner(inner), owner(owner) {}
    std::optional<Image> file_icon(const std::string& path) override {
      ++owner.image_requests;
      return inner.file_icon(path);
    }
    std::optional<Image> system_symbol(std::string_view name) override {
      ++owner.image_requests;
      return inner.system_symbol(name);
    }
    std::optional<std::vector<std::uint8_t>> png_data(const Image& image) override {
      ++owner.image_requests;
      return inner.png_data(image);
    }
    Images& inner;
    CountingDesktop& owner;
  };

  Desktop& inner_;
  Server server_;
  Ax ax_;
  Apps apps_;
  Imgs images_;
  mutable std::mutex mutex_;
  std::map<std::int32_t, int> observers_;
  std::atomic<bool> announcing_{false};
  std::condition_variable change_;
  int pending_changes_ = 0;
  int pending_focus_ = 0;
};

}  // namespace tessmar::platform::focus::test
