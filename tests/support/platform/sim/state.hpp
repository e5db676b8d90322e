#pragma once
// The simulated desktop's state, shared by every interface it implements and
// guarded by one mutex. Internal to the simulation.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/accessibility.hpp"
#include "platform/event_tap.hpp"
#include "platform/main_loop.hpp"
#include "platform/screens.hpp"
#include "platform/space_functions.hpp"
#include "platform/window_server.hpp"
#include "platform/workspace.hpp"
#include "support/platform/sim/scene.hpp"

namespace tessmar::platform::sim {

// One queued callback of a thread's run loop, from an observer or a tap.
struct Delivery {
  std::uint64_t source = 0;  // observer or tap id
  std::function<void()> run;
};

struct ThreadLoop {
  std::deque<Delivery> queue;
  bool busy = false;  // a delivery is running
};

struct ObserverRec {
  std::int32_t pid = 0;
  AxObserverCallback callback;
  std::set<std::string> notifications;
  std::optional<std::thread::id> loop;  // the thread whose run loop holds it
};

struct TapRec {
  TapCallback callback;
  bool enabled = false;
  std::optional<std::thread::id> loop;
};

struct OverlayRec {
  OverlayState state;
  // Orderings a detached overlay still ignores; -1: until rebuilt.
  int detached_orderings = 0;
};

struct SlipRule {
  std::uint32_t foreign = 0;
  SlipMode mode = SlipMode::Once;
  std::optional<std::string> label;  // only after orderings of this overlay
};

struct State {
  explicit State(MainLoop& loop) : main_loop(loop) {}

  mutable std::mutex m;
  std::condition_variable cv;  // run loops and settle() wait on it
  MainLoop& main_loop;
  bool shut_down = false;

  // Processes and windows.
  std::int32_t own_pid = 4242;
  std::string own_name = "tessmar";
  std::vector<SimApp> apps;  // in the workspace's order
  std::map<std::uint32_t, SimWindow> windows;
  std::map<std::int64_t, OverlayRec> overlays;
  std::vector<std::int64_t> z;  // front to back: app windows (on or off screen) and on-screen overlays
  std::int32_t frontmost = -1;
  bool window_list_available = true;
  std::int64_t next_overlay_number = 90001;

  // Screens.
  std::vector<ScreenDescription> screens;

  // Spaces.
  bool has_main_connection = true;
  bool has_copy_spaces = true;
  bool has_space_type = true;
  bool has_active_space = true;
  std::map<std::uint32_t, std::optional<std::vector<SpaceElement>>> window_spaces;
  std::map<SpaceId, std::int32_t> space_types;
  SpaceId active_space = 1;
  SpaceId default_space = 1;
  std::uint64_t space_calls = 0;

  // Accessibility.
  bool trusted = true;
  int prompts = 0;
  std::map<std::int32_t, AxProcessFaults> ax_faults;
  std::map<std::int32_t, std::uint32_t> ax_focused;  // explicit "AXFocusedWindow" per process
  std::map<std::string, std::uint64_t> ax_reads;      // attribute reads by name
  std::vector<std::uint32_t> raised;                  // windows raised through "AXRaise", in order
  std::shared_ptr<std::atomic<long>> live_elements = std::make_shared<std::atomic<long>>(0);
  std::map<std::uint64_t, ObserverRec> observers;
  std::uint64_t next_source = 1;

  // Run loops per thread.
  std::map<std::thread::id, ThreadLoop> loops;

  // Event taps.
  bool tap_creation_fails = false;
  std::map<std::uint64_t, TapRec> taps;

  // Workspace.
  bool workspace_registration_fails = false;
  std::vector<WorkspaceCallbacks> workspace_observers;

  // Overlay windows and their faults.
  std::vector<OverlayCall> calls;
  std::uint64_t off_main_thread_calls = 0;
  int fail_next_builds = 0;
  int missing_native_next = 0;
  std::vector<std::string> fail_build_labels;  // substrings
  std::vector<SlipRule> slips;

  // Icons.
  bool symbol_available = true;
  bool file_icons_available = true;
  bool png_encoding_fails = false;

  // --- helpers; the caller holds m ---
  const SimApp* app(std::int32_t pid) const;
  std::size_t app_index(std::int32_t pid) const;  // apps.size() when unknown
  bool number_in_use(std::int64_t number) const;
  bool entry_on_screen(std::int64_t number) const;
  void z_remove(std::int64_t number);
  // Index in z of an on-screen entry, or nothing.
  std::optional<std::size_t> z_on_screen_index(std::int64_t number) const;
  std::vector<WindowRow> rows() const;
  // The top-left frames of the screens (first screen primary).
  std::vector<Rect> display_frames() const;
  void record(const std::string& label, std::string op, std::string args, bool after_destroy);
  void enqueue(std::thread::id thread, Delivery delivery);
};

}  // namespace tessmar::platform::sim
