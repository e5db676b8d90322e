/*
 * Gives tests control of the simulated desktop: they edit one shared State, which the platform
 * services also hold, and read back what the program did to it. Methods lock the State's mutex for
 * their whole body, with few exceptions, so they must not call one another while holding it.
 * Accessibility and tap events are queued for the run loop of the thread that owns the observer or
 * tap, whereas workspace events are posted to the main loop. Windows and overlays share one
 * z-order, front first, in which an entry is just a number.
 */
#include "support/platform/sim/sim_desktop.hpp"

#include <algorithm>

#include "support/platform/sim/render.hpp"

namespace tessmar::platform::sim {

// The services are built from state_, so the class has to declare it ahead of them: members are
// initialised in declaration order, whatever the order here.
SimDesktop::SimDesktop(MainLoop& main_loop)
    : state_(std::make_shared<State>(main_loop)),
      window_server_(state_),
      screens_(state_),
      space_functions_(state_),
      accessibility_(state_),
      run_loops_(state_),
      event_taps_(state_),
      workspace_(state_),
      overlay_windows_(state_),
      running_applications_(state_),
      images_(state_) {}

// Wakes run loops that are still waiting, so that they return.
SimDesktop::~SimDesktop() { shutdown(); }

// --- Processes and windows ---

void SimDesktop::set_own_process(std::int32_t pid, std::string owner_name) {
  std::lock_guard lock(state_->m);
  state_->own_pid = pid;
  state_->own_name = std::move(owner_name);
}

Result<void> SimDesktop::add_app(SimApp app) {
  std::lock_guard lock(state_->m);
  // The pid identifies an application in every lookup, so a second one is refused.
  if (state_->app(app.pid)) return fail("an application with pid " + std::to_string(app.pid) + " exists already");
  state_->apps.push_back(std::move(app));
  return {};
}

// Takes the application's windows, z-order entries and focus with it, so that nothing left in
// those lists names a window that is gone.
void SimDesktop::remove_app(std::int32_t pid) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  std::erase_if(s.apps, [&](const SimApp& a) { return a.pid == pid; });
  for (auto it = s.windows.begin(); it != s.windows.end();) {
    if (it->second.pid == pid) {
      // Done before the erase, which invalidates `it`.
      s.z_remove(it->first);
      it = s.windows.erase(it);
    } else {
      ++it;
    }
  }
  s.ax_focused.erase(pid);
  // -1 stands for no frontmost application.
  if (s.frontmost == pid) s.frontmost = -1;
}

Result<void> SimDesktop::add_window(SimWindow window, Placement at) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  if (window.wid == 0) return fail("window number 0 is not a window");
  // The z-order tells entries apart by number alone, so a number may be used once only.
  if (s.number_in_use(window.wid)) return fail("window number " + std::to_string(window.wid) + " is in use");
  const auto wid = window.wid;
  s.windows.emplace(wid, std::move(window));
  if (at == Placement::Front)
    s.z.insert(s.z.begin(), wid);
  else
    s.z.push_back(wid);
  return {};
}

void SimDesktop::remove_window(std::uint32_t wid) {
  std::lock_guard lock(state_->m);
  // The z-order is touched only if the window existed; an overlay's number passed here changes
  // nothing.
  if (state_->windows.erase(wid)) state_->z_remove(wid);
}

bool SimDesktop::edit_window(std::uint32_t wid, const std::function<void(SimWindow&)>& edit) {
  std::lock_guard lock(state_->m);
  auto it = state_->windows.find(wid);
  if (it == state_->windows.end()) return false;
  // Runs with the mutex held, and the mutex is not recursive: `edit` must not call back into this
  // object.
  edit(it->second);
  // Undoes a change `edit` may have made to the number, which would leave the window stored under
  // a key that differs from its own wid.
  it->second.wid = wid;  // the number is the key
  return true;
}

std::optional<SimWindow> SimDesktop::window(std::uint32_t wid) const {
  std::lock_guard lock(state_->m);
  auto it = state_->windows.find(wid);
  if (it == state_->windows.end()) return std::nullopt;
  return it->second;
}

bool SimDesktop::bring_to_front(std::uint32_t wid) {
  std::lock_guard lock(state_->m);
  if (!state_->windows.contains(wid)) return false;
  // Removed first so that the number stays in the list once. Neither the frontmost application nor
  // the focus changes; focus_window() is the call that moves all three.
  state_->z_remove(wid);
  state_->z.insert(state_->z.begin(), wid);
  return true;
}

bool SimDesktop::send_to_back(std::uint32_t wid) {
  std::lock_guard lock(state_->m);
  if (!state_->windows.contains(wid)) return false;
  state_->z_remove(wid);
  state_->z.push_back(wid);
  return true;
}

bool SimDesktop::place_below(std::uint32_t wid, std::int64_t other) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  // A window cannot go below itself: once removed, it could not be found again as the target.
  if (!s.windows.contains(wid) || other == wid) return false;
  auto pos = std::find(s.z.begin(), s.z.end(), other);
  if (pos == s.z.end()) return false;
  s.z_remove(wid);
  // Looked up again because the removal shifts the entries. With z = 11, 21, 31, placing 11 below
  // 31 first finds index 2; after the removal 31 is at index 1, and 11 goes in at index 2, giving
  // 21, 31, 11. The first lookup lets an unknown target fail before anything has changed.
  pos = std::find(s.z.begin(), s.z.end(), other);
  s.z.insert(pos + 1, wid);
  return true;
}

void SimDesktop::set_frontmost(std::int32_t pid) {
  std::lock_guard lock(state_->m);
  state_->frontmost = pid;
}

// Raises the window, makes its application frontmost and records it as that application's focused
// window, all under one lock, so no other thread sees only part of the change.
bool SimDesktop::focus_window(std::uint32_t wid) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  auto it = s.windows.find(wid);
  if (it == s.windows.end()) return false;
  s.z_remove(wid);
  s.z.insert(s.z.begin(), wid);
  s.frontmost = it->second.pid;
  s.ax_focused[it->second.pid] = wid;
  return true;
}

void SimDesktop::set_window_list_available(bool available) {
  std::lock_guard lock(state_->m);
  state_->window_list_available = available;
}

std::vector<std::int64_t> SimDesktop::z_order() const {
  std::lock_guard lock(state_->m);
  std::vector<std::int64_t> out;
  for (auto n : state_->z)
    if (state_->entry_on_screen(n)) out.push_back(n);
  return out;
}

// --- Displays ---

void SimDesktop::set_screens(std::vector<ScreenDescription> screens) {
  std::lock_guard lock(state_->m);
  state_->screens = std::move(screens);
}

// Flips the y axis around the primary display, whose bottom edge becomes y = 0. With a primary
// height of 300, a display at y = 0 with height 150 gets y = 300 - 0 - 150 = 150, so the top edges
// still line up. The order is kept, since the first entry is the reference for the way back too.
std::vector<ScreenDescription> SimDesktop::to_screens(const std::vector<SimDisplay>& displays) {
  std::vector<ScreenDescription> out;
  const double h0 = displays.empty() ? 0 : displays.front().frame.height;
  for (const auto& d : displays)
    out.push_back(ScreenDescription{d.frame.x, h0 - d.frame.y - d.frame.height, d.frame.width, d.frame.height, d.number,
                                    d.scale, d.name});
  return out;
}

void SimDesktop::set_displays(const std::vector<SimDisplay>& displays) { set_screens(to_screens(displays)); }

std::vector<Rect> SimDesktop::display_frames() const {
  std::lock_guard lock(state_->m);
  return state_->display_frames();
}

// --- Spaces ---

void SimDesktop::set_space_function_present(SpaceFunction function, bool present) {
  std::lock_guard lock(state_->m);
  switch (function) {
    case SpaceFunction::MainConnection: state_->has_main_connection = present; break;
    case SpaceFunction::CopySpaces: state_->has_copy_spaces = present; break;
    case SpaceFunction::SpaceType: state_->has_space_type = present; break;
    case SpaceFunction::ActiveSpace: state_->has_active_space = present; break;
  }
}

void SimDesktop::set_window_spaces(std::uint32_t wid, std::optional<std::vector<SpaceElement>> spaces) {
  std::lock_guard lock(state_->m);
  // An empty optional is stored as an entry of its own; it does not remove the window's entry.
  state_->window_spaces[wid] = std::move(spaces);
}

void SimDesktop::set_space_type(SpaceId space, std::int32_t type) {
  std::lock_guard lock(state_->m);
  state_->space_types[space] = type;
}

void SimDesktop::set_active_space(SpaceId space) {
  std::lock_guard lock(state_->m);
  state_->active_space = space;
}

std::uint64_t SimDesktop::space_calls() const {
  std::lock_guard lock(state_->m);
  return state_->space_calls;
}

// --- Accessibility ---

void SimDesktop::set_trusted(bool trusted) {
  std::lock_guard lock(state_->m);
  state_->trusted = trusted;
}

int SimDesktop::prompts_shown() const {
  std::lock_guard lock(state_->m);
  return state_->prompts;
}

void SimDesktop::set_ax_faults(std::int32_t pid, AxProcessFaults faults) {
  std::lock_guard lock(state_->m);
  state_->ax_faults[pid] = std::move(faults);
}

// Passing no window erases the entry, which leaves the application without a focused window.
void SimDesktop::set_ax_focused_window(std::int32_t pid, std::optional<std::uint32_t> wid) {
  std::lock_guard lock(state_->m);
  if (wid)
    state_->ax_focused[pid] = *wid;
  else
    state_->ax_focused.erase(pid);
}

std::uint64_t SimDesktop::ax_reads(std::string_view attribute) const {
  std::lock_guard lock(state_->m);
  auto it = state_->ax_reads.find(std::string(attribute));
  return it == state_->ax_reads.end() ? 0 : it->second;
}

std::vector<std::uint32_t> SimDesktop::raised_windows() const {
  std::lock_guard lock(state_->m);
  return state_->raised;
}

// Read through the counter's own load(), without taking the mutex.
long SimDesktop::live_elements() const { return state_->live_elements->load(); }

// Counts observers whether or not they are attached to a run loop; observed_notifications() lists
// only the attached ones.
std::size_t SimDesktop::observer_count(std::int32_t pid) const {
  std::lock_guard lock(state_->m);
  return static_cast<std::size_t>(std::count_if(state_->observers.begin(), state_->observers.end(),
                                                [&](const auto& o) { return o.second.pid == pid; }));
}

std::vector<std::string> SimDesktop::observed_notifications(std::int32_t pid) const {
  std::lock_guard lock(state_->m);
  std::vector<std::string> out;
  for (const auto& [id, o] : state_->observers)
    if (o.pid == pid && o.loop) out.insert(out.end(), o.notifications.begin(), o.notifications.end());
  // Sorted so that tests can compare against a fixed list. A name registered by two observers
  // appears twice.
  std::sort(out.begin(), out.end());
  return out;
}

// Queues one delivery for each attached observer of the process that registered this notification.
// The result is the number queued, not the number run: run_one() drops a delivery whose observer
// has gone or moved to another loop by then.
std::size_t SimDesktop::post_ax_notification(std::int32_t pid, std::string_view notification,
                                             std::optional<std::uint32_t> wid) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  std::size_t queued = 0;
  for (const auto& [id, o] : s.observers) {
    if (o.pid != pid || !o.loop || !o.notifications.contains(std::string(notification))) continue;
    auto element = make_element(s, pid, wid);
    // The callback and name are copied into the delivery, so it does not depend on the observer's
    // entry when it runs later. The id is what the run loop uses to check that the observer still
    // exists.
    s.enqueue(*o.loop, Delivery{id, [cb = o.callback, element, name = std::string(notification)] {
                                  if (cb) cb(element, name);
                                }});
    ++queued;
  }
  return queued;
}

// --- Run loops ---

bool SimDesktop::settle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->m);
  // Waits until the queues are empty and no callback is running; false means the timeout came
  // first. Someone has to be running the loops: a delivery queued for a thread that never does so
  // keeps this waiting for the whole timeout. Handlers posted to the main loop are not covered.
  return state_->cv.wait_for(lock, timeout, [&] {
    return std::all_of(state_->loops.begin(), state_->loops.end(),
                       [](const auto& l) { return l.second.queue.empty() && !l.second.busy; });
  });
}

void SimDesktop::shutdown() {
  std::lock_guard lock(state_->m);
  // Changed under the mutex so that a loop cannot miss the wake-up between testing the flag and
  // going to sleep. Deliveries still queued are not run by the loops after this.
  state_->shut_down = true;
  state_->cv.notify_all();
}

// --- Modifier tap ---

void SimDesktop::set_tap_creation_fails(bool fails) {
  std::lock_guard lock(state_->m);
  state_->tap_creation_fails = fails;
}

std::size_t SimDesktop::inject_flags_changed(std::uint64_t flags) {
  std::lock_guard lock(state_->m);
  std::size_t queued = 0;
  for (const auto& [id, t] : state_->taps) {
    // Tested when the event is injected: an event queued before the tap is disabled is still
    // delivered.
    if (!t.enabled || !t.loop) continue;
    state_->enqueue(*t.loop, Delivery{id, [cb = t.callback, flags] {
                                        if (cb) cb(kEventTypeFlagsChanged, flags);
                                      }});
    ++queued;
  }
  return queued;
}

// Disables the attached taps and tells each through its own callback, with the reason as the event
// type and 0 as flags. The notice arrives although the tap is now disabled, because the run loop
// checks only that the tap exists and is attached. A tap that was already disabled is notified
// again, and one without a loop is left as it was.
std::size_t SimDesktop::disable_taps(TapDisableReason reason) {
  std::lock_guard lock(state_->m);
  const auto type =
      reason == TapDisableReason::Timeout ? kEventTypeTapDisabledByTimeout : kEventTypeTapDisabledByUserInput;
  std::size_t queued = 0;
  for (auto& [id, t] : state_->taps) {
    if (!t.loop) continue;
    t.enabled = false;
    state_->enqueue(*t.loop, Delivery{id, [cb = t.callback, type] {
                                        if (cb) cb(type, 0);
                                      }});
    ++queued;
  }
  return queued;
}

std::size_t SimDesktop::tap_count() const {
  std::lock_guard lock(state_->m);
  return state_->taps.size();
}

bool SimDesktop::any_tap_enabled() const {
  std::lock_guard lock(state_->m);
  return std::any_of(state_->taps.begin(), state_->taps.end(), [](const auto& t) { return t.second.enabled; });
}

// --- Workspace ---

void SimDesktop::set_workspace_registration_fails(bool fails) {
  std::lock_guard lock(state_->m);
  state_->workspace_registration_fails = fails;
}

// Collects the handlers under the mutex but posts them after releasing it, so nothing post() does
// can block on a mutex this thread holds. Each handler is copied, which keeps it usable if its
// observer is removed meanwhile. The result counts the posts the main loop accepted.
std::size_t SimDesktop::fire(WorkspaceEvent event) {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(state_->m);
    for (const auto& o : state_->workspace_observers) {
      const std::function<void()>* h = nullptr;
      switch (event) {
        case WorkspaceEvent::AppActivated: h = &o.app_activated; break;
        case WorkspaceEvent::SystemDidWake: h = &o.system_did_wake; break;
        case WorkspaceEvent::ScreensDidWake: h = &o.screens_did_wake; break;
        case WorkspaceEvent::ScreensDidSleep: h = &o.screens_did_sleep; break;
        case WorkspaceEvent::ScreenParametersChanged: h = &o.screen_parameters_changed; break;
      }
      // An observer may leave a handler unset; it is then skipped and not counted.
      if (h && *h) handlers.push_back(*h);
    }
  }
  std::size_t posted = 0;
  for (auto& h : handlers)
    if (state_->main_loop.post([h = std::move(h)] { h(); })) ++posted;
  return posted;
}

// --- Overlay windows ---

std::vector<OverlayCall> SimDesktop::overlay_calls() const {
  std::lock_guard lock(state_->m);
  return state_->calls;
}

std::vector<std::string> SimDesktop::overlay_call_texts() const {
  std::lock_guard lock(state_->m);
  std::vector<std::string> out;
  for (const auto& c : state_->calls) out.push_back(c.text());
  return out;
}

void SimDesktop::clear_overlay_calls() {
  std::lock_guard lock(state_->m);
  state_->calls.clear();
}

// A label can be reused after its window was destroyed, so a live overlay wins. Only if there is
// none does the last destroyed one with that label come back, which lets tests inspect its final
// state.
std::optional<OverlayState> SimDesktop::overlay(std::string_view label) const {
  std::lock_guard lock(state_->m);
  std::optional<OverlayState> last;
  for (const auto& [n, o] : state_->overlays) {
    if (o.state.label != label) continue;
    if (!o.state.destroyed) return o.state;
    last = o.state;
  }
  return last;
}

std::vector<OverlayState> SimDesktop::overlays() const {
  std::lock_guard lock(state_->m);
  std::vector<OverlayState> out;
  // Destroyed overlays that still have an entry are included.
  for (const auto& [n, o] : state_->overlays) out.push_back(o.state);
  return out;
}

std::uint64_t SimDesktop::off_main_thread_calls() const {
  std::lock_guard lock(state_->m);
  return state_->off_main_thread_calls;
}

void SimDesktop::fail_next_builds(int count) {
  std::lock_guard lock(state_->m);
  // A negative count is taken as 0.
  state_->fail_next_builds = std::max(count, 0);
}

void SimDesktop::fail_builds_matching(std::string label_part) {
  std::lock_guard lock(state_->m);
  // Label parts add up over several calls until clear_build_failures().
  state_->fail_build_labels.push_back(std::move(label_part));
}

void SimDesktop::clear_build_failures() {
  std::lock_guard lock(state_->m);
  state_->fail_next_builds = 0;
  state_->fail_build_labels.clear();
  // The missing-native fault counts as a build failure here and is reset as well.
  state_->missing_native_next = 0;
}

void SimDesktop::missing_native_next(int count) {
  std::lock_guard lock(state_->m);
  state_->missing_native_next = std::max(count, 0);
}

// Takes the first live overlay with this label off the screen and out of the z-order, and returns
// false if there is none.
bool SimDesktop::detach_overlay(std::string_view label, std::optional<int> orderings) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  for (auto& [n, o] : s.overlays) {
    if (o.state.label != label || o.state.destroyed) continue;
    s.z_remove(n);
    o.state.on_screen = false;
    o.state.detached = !orderings || *orderings > 0;
    // -1 marks a fault without a limit. No value gives detached with -1, a value of 2 gives
    // detached with 2, and 0 or less gives a count of 0 with `detached` false, so the overlay is
    // merely off the screen.
    o.detached_orderings = orderings ? std::max(*orderings, 0) : -1;
    return true;
  }
  return false;
}

void SimDesktop::slip_between(std::uint32_t foreign_wid, SlipMode mode, std::optional<std::string> label) {
  std::lock_guard lock(state_->m);
  // Rules are appended, so several can be in force until clear_slips().
  state_->slips.push_back(SlipRule{foreign_wid, mode, std::move(label)});
}

void SimDesktop::clear_slips() {
  std::lock_guard lock(state_->m);
  state_->slips.clear();
}

// --- Icons ---

void SimDesktop::set_symbol_available(bool available) {
  std::lock_guard lock(state_->m);
  state_->symbol_available = available;
}

void SimDesktop::set_file_icons_available(bool available) {
  std::lock_guard lock(state_->m);
  state_->file_icons_available = available;
}

void SimDesktop::set_png_encoding_fails(bool fails) {
  std::lock_guard lock(state_->m);
  state_->png_encoding_fails = fails;
}

// --- Rendering ---

Result<Picture> SimDesktop::render(double scale) const {
  // render_scene() takes no lock itself and relies on this one.
  std::lock_guard lock(state_->m);
  return render_scene(*state_, scale);
}

Result<void> SimDesktop::render_png(const std::string& path, double scale) const {
  // render() takes and releases the mutex, so none may be held here, and the file is written
  // without blocking the simulation.
  auto picture = render(scale);
  if (!picture) return fail(picture.error());
  return write_png(*picture, path);
}

}  // namespace tessmar::platform::sim
