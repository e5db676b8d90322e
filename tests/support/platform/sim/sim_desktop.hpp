#pragma once
// The simulated desktop: a deterministic, in-memory desktop implementing
// every interface of the desktop layer, driven by tests.
//
// The scene: applications, their windows in one z-order front to back
// (which the overlays enter when ordered in), the frontmost application,
// displays, spaces, accessibility trust and elements, a modifier tap,
// workspace notifications and icons. Faults can be injected: a foreign window
// that slips between an overlay and its anchor, an overlay that drops off the
// on-screen list, failing window builds, failing accessibility calls per
// process, a missing window list, missing space functions, a refused tap.
//
// Threads: every call is safe from any thread (one mutex guards the state);
// no callback of the program is ever called with that mutex held. Observer
// and tap callbacks run on the thread whose run loop holds them, inside
// RunLoops::run_current_for / run_current; workspace handlers run through the
// main-thread loop given to the constructor.
//
// Life: shutdown() (also run by the destructor) makes every run loop return;
// join the threads that use the desktop before destroying it. The main-thread
// loop must outlive the desktop and every overlay window it built.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.hpp"
#include "support/platform/sim/accessibility.hpp"
#include "support/platform/sim/event_taps.hpp"
#include "support/platform/sim/images.hpp"
#include "support/platform/sim/overlay_windows.hpp"
#include "support/platform/sim/png.hpp"
#include "support/platform/sim/run_loops.hpp"
#include "support/platform/sim/running_applications.hpp"
#include "support/platform/sim/scene.hpp"
#include "support/platform/sim/screens.hpp"
#include "support/platform/sim/space_functions.hpp"
#include "support/platform/sim/window_server.hpp"
#include "support/platform/sim/workspace.hpp"

namespace tessmar::platform::sim {

enum class SpaceFunction { MainConnection, CopySpaces, SpaceType, ActiveSpace };

enum class WorkspaceEvent { AppActivated, SystemDidWake, ScreensDidWake, ScreensDidSleep, ScreenParametersChanged };

class SimDesktop final : public Desktop {
 public:
  // `main_loop` delivers the workspace handlers and decides which thread is
  // the main thread (overlay calls made elsewhere are counted).
  explicit SimDesktop(MainLoop& main_loop);
  ~SimDesktop() override;
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // --- Desktop ---
  MainLoop& main_loop() override { return state_->main_loop; }
  WindowServer& window_server() override { return window_server_; }
  Screens& screens() override { return screens_; }
  SpaceFunctionLookup& space_functions() override { return space_functions_; }
  Accessibility& accessibility() override { return accessibility_; }
  RunLoops& run_loops() override { return run_loops_; }
  EventTaps& event_taps() override { return event_taps_; }
  Workspace& workspace() override { return workspace_; }
  OverlayWindows& overlay_windows() override { return overlay_windows_; }
  RunningApplications& running_applications() override { return running_applications_; }
  Images& images() override { return images_; }

  // --- Processes and windows ---
  // The program's own process (the overlays' owner; default 4242, "tessmar").
  void set_own_process(std::int32_t pid, std::string owner_name);
  // Fails for a pid that is already known.
  Result<void> add_app(SimApp app);
  // Removes the application and its windows.
  void remove_app(std::int32_t pid);
  // Adds a window at the front or the back of the z-order. Fails for wid 0
  // and for a number already in use (by a window or an overlay).
  Result<void> add_window(SimWindow window, Placement at = Placement::Back);
  void remove_window(std::uint32_t wid);
  // Changes a window in place (bounds, on-screen, faults...); false when
  // unknown. `edit` runs under the simulation's lock: it must not call back
  // into the simulation.
  bool edit_window(std::uint32_t wid, const std::function<void(SimWindow&)>& edit);
  std::optional<SimWindow> window(std::uint32_t wid) const;
  bool bring_to_front(std::uint32_t wid);
  bool send_to_back(std::uint32_t wid);
  // Puts a window directly behind another entry (a window or an overlay's number).
  bool place_below(std::uint32_t wid, std::int64_t other);
  // The frontmost application (-1: none).
  void set_frontmost(std::int32_t pid);
  // The user clicks a window: it comes to the front, its application becomes
  // frontmost and the window its "AXFocusedWindow". No notification is sent:
  // fire(WorkspaceEvent::AppActivated) and post_ax_notification do that.
  bool focus_window(std::uint32_t wid);
  void set_window_list_available(bool available);
  // Window numbers of every on-screen entry (windows and overlays), front to back.
  std::vector<std::int64_t> z_order() const;

  // --- Displays ---
  void set_screens(std::vector<ScreenDescription> screens);
  // Displays in top-left coordinates (the first one primary), turned into
  // the screen list's bottom-left frames.
  void set_displays(const std::vector<SimDisplay>& displays);
  static std::vector<ScreenDescription> to_screens(const std::vector<SimDisplay>& displays);
  // The screens' frames in top-left coordinates.
  std::vector<Rect> display_frames() const;

  // --- Spaces --- (all four functions present, every window on space 1 of type 0,
  // active space 1, until told otherwise)
  void set_space_function_present(SpaceFunction function, bool present);
  // What copy_spaces_for_windows answers for a window (nothing: null).
  void set_window_spaces(std::uint32_t wid, std::optional<std::vector<SpaceElement>> spaces);
  void set_space_type(SpaceId space, std::int32_t type);
  void set_active_space(SpaceId space);
  std::uint64_t space_calls() const;

  // --- Accessibility --- (trusted until told otherwise)
  void set_trusted(bool trusted);
  int prompts_shown() const;
  void set_ax_faults(std::int32_t pid, AxProcessFaults faults);
  // The process's "AXFocusedWindow" (nothing: its frontmost on-screen window).
  void set_ax_focused_window(std::int32_t pid, std::optional<std::uint32_t> wid);
  // How often an attribute was read.
  std::uint64_t ax_reads(std::string_view attribute) const;
  // Windows raised with "AXRaise", in order.
  std::vector<std::uint32_t> raised_windows() const;
  // Accessibility elements alive (handed out and not yet released).
  long live_elements() const;
  std::size_t observer_count(std::int32_t pid) const;
  // The notifications the observers of a process deliver: those registered
  // by its observers that are on a run loop, sorted. An observer registers
  // its notifications before it joins its thread's run loop.
  std::vector<std::string> observed_notifications(std::int32_t pid) const;
  // The process reports a notification for one of its windows (nothing: for
  // an element without a window number). Queued for every observer of that
  // process registered for it and on a run loop; answers how many.
  std::size_t post_ax_notification(std::int32_t pid, std::string_view notification, std::optional<std::uint32_t> wid);

  // --- Run loops ---
  // Waits until every queued observer notification and tap event has been
  // handled (false when that did not happen within `timeout`).
  bool settle(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Every run loop returns (Finished) from now on.
  void shutdown();

  // --- Modifier tap ---
  void set_tap_creation_fails(bool fails);
  // A flags-changed event (type 12) for every enabled tap on a run loop;
  // answers how many taps it was queued for.
  std::size_t inject_flags_changed(std::uint64_t flags);
  // The system switches every tap on a run loop off and tells it so.
  std::size_t disable_taps(TapDisableReason reason);
  std::size_t tap_count() const;
  bool any_tap_enabled() const;

  // --- Workspace ---
  void set_workspace_registration_fails(bool fails);
  // Posts the event's handler of every registered observer to the main-thread
  // loop; answers how many were posted.
  std::size_t fire(WorkspaceEvent event);

  // --- Overlay windows ---
  std::vector<OverlayCall> overlay_calls() const;
  std::vector<std::string> overlay_call_texts() const;  // OverlayCall::text of each
  void clear_overlay_calls();
  // The overlay with this label that is not destroyed, else the last one built with it.
  std::optional<OverlayState> overlay(std::string_view label) const;
  std::vector<OverlayState> overlays() const;  // in build order
  // Overlay calls made off the main thread, and overlay windows dropped
  // there (a fault of the caller).
  std::uint64_t off_main_thread_calls() const;
  void fail_next_builds(int count);
  void fail_builds_matching(std::string label_part);
  void clear_build_failures();
  void missing_native_next(int count);
  // The overlay drops off the on-screen list now, and ignores the next
  // `orderings` orderings (order below, order front; nothing: all of them,
  // until it is replaced by a new window). False when no such live overlay.
  bool detach_overlay(std::string_view label, std::optional<int> orderings = std::nullopt);
  // After an order-below (of the labelled overlay, or of any), the foreign
  // window moves directly behind the anchor, in front of the overlay.
  void slip_between(std::uint32_t foreign_wid, SlipMode mode, std::optional<std::string> label = std::nullopt);
  void clear_slips();

  // --- Icons ---
  void set_symbol_available(bool available);
  void set_file_icons_available(bool available);
  void set_png_encoding_fails(bool fails);

  // --- Rendering ---
  // The screen as a picture (`scale` pixels per point); fails without displays.
  Result<Picture> render(double scale = 1.0) const;
  Result<void> render_png(const std::string& path, double scale = 1.0) const;

 private:
  std::shared_ptr<State> state_;
  SimWindowServer window_server_;
  SimScreens screens_;
  SimSpaceFunctions space_functions_;
  SimAccessibility accessibility_;
  SimRunLoops run_loops_;
  SimEventTaps event_taps_;
  SimWorkspace workspace_;
  SimOverlayWindows overlay_windows_;
  SimRunningApplications running_applications_;
  SimImages images_;
};

}  // namespace tessmar::platform::sim
