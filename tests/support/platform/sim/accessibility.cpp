/*
 * Answers accessibility calls from one shared State, locking its mutex so that test and observer
 * threads can call in together. An element carries only a pid and perhaps a window id, so each
 * read looks the window up again and sees the scene as it is now. Creating an observer stores a
 * record with the callback under a new id; the returned object keeps that id and edits the
 * record's notification names and run loop thread. Attribute reads, raising and creating observers
 * need trust, while making an element or reading its window number does not.
 */
#include "support/platform/sim/accessibility.hpp"

namespace tessmar::platform::sim {

namespace {

// The cast is unchecked, so the element must hold a SimElement. A null handle stays null, which
// the callers test for.
const SimElement* sim_element(const AxElement& element) { return static_cast<const SimElement*>(element.handle()); }

class SimAxObserver final : public AxObserver {
 public:
  SimAxObserver(std::shared_ptr<State> state, std::uint64_t id, std::int32_t pid)
      : state_(std::move(state)), id_(id), pid_(pid) {}

  // Erasing the record also drops the callback, so the id finds nothing afterwards.
  ~SimAxObserver() override {
    std::lock_guard lock(state_->m);
    state_->observers.erase(id_);
  }

  AxError add_notification(const AxElement& element, std::string_view notification) override {
    std::lock_guard lock(state_->m);
    auto& s = *state_;
    if (!s.trusted) return kAxErrorAPIDisabled;
    const SimElement* e = sim_element(element);
    // Only the application element of the observer's own process is accepted: an observer of 100
    // refuses window 11 as well as application 200.
    if (!e || e->pid != pid_ || e->wid) return kAxErrorIllegalArgument;
    // Faults come before the insert, so a refused name is not recorded as registered.
    if (auto f = s.ax_faults.find(pid_); f != s.ax_faults.end()) {
      if (auto err = f->second.notification_errors.find(std::string(notification));
          err != f->second.notification_errors.end())
        return err->second;
    }
    auto it = s.observers.find(id_);
    if (it == s.observers.end()) return kAxErrorInvalidUIElement;
    if (!it->second.notifications.insert(std::string(notification)).second)
      return kAxErrorNotificationAlreadyRegistered;
    return kAxErrorSuccess;
  }

  bool add_to_current_run_loop() override {
    std::lock_guard lock(state_->m);
    auto it = state_->observers.find(id_);
    if (it == state_->observers.end()) return false;
    // The thread id stands for the run loop, so this must be called on the thread that will run
    // it.
    it->second.loop = std::this_thread::get_id();
    return true;
  }

  void remove_from_run_loop() override {
    std::lock_guard lock(state_->m);
    // The notification names stay registered, so adding the observer to a run loop again is enough
    // to resume.
    if (auto it = state_->observers.find(id_); it != state_->observers.end()) it->second.loop.reset();
  }

 private:
  std::shared_ptr<State> state_;
  std::uint64_t id_;
  std::int32_t pid_;
};

}  // namespace

// Takes no lock itself; the methods here call it with the state's mutex already held.
AxElement make_element(const State& state, std::int32_t pid, std::optional<std::uint32_t> wid) {
  return AxElement(std::make_shared<SimElement>(pid, wid, state.live_elements));
}

bool SimAccessibility::is_process_trusted() {
  std::lock_guard lock(state_->m);
  return state_->trusted;
}

bool SimAccessibility::is_process_trusted_with_prompt() {
  std::lock_guard lock(state_->m);
  if (!state_->trusted) ++state_->prompts;
  return state_->trusted;
}

std::optional<AxElement> SimAccessibility::create_application(std::int32_t pid) {
  std::lock_guard lock(state_->m);
  // Neither trust nor the pid's presence in the scene is checked, so an unknown process gets an
  // element too.
  if (auto f = state_->ax_faults.find(pid); f != state_->ax_faults.end() && f->second.element_fails)
    return std::nullopt;
  return make_element(*state_, pid, std::nullopt);
}

std::optional<AxValue> SimAccessibility::copy_attribute(const AxElement& element, std::string_view attribute) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  // Counted before any check, so failed reads count as well.
  ++s.ax_reads[std::string(attribute)];
  const SimElement* e = sim_element(element);
  if (!e || !s.trusted) return std::nullopt;
  if (auto f = s.ax_faults.find(e->pid); f != s.ax_faults.end() && f->second.attributes_fail) return std::nullopt;

  if (!e->wid) {  // an application element
    if (attribute == kAxWindowsAttribute) {
      std::vector<AxElement> out;
      for (auto number : s.z) {
        // Numbers outside 32 bits are skipped because the cast would wrap them: 4294967307 would
        // pass for window 11.
        if (number < 0 || number > UINT32_MAX) continue;
        auto it = s.windows.find(static_cast<std::uint32_t>(number));
        if (it != s.windows.end() && it->second.pid == e->pid && it->second.ax_listed)
          out.push_back(make_element(s, e->pid, it->second.wid));
      }
      // An application without listed windows gives an empty list, not a failed read.
      return AxValue(std::move(out));
    }
    if (attribute == kAxFocusedWindowAttribute) {
      if (auto it = s.ax_focused.find(e->pid); it != s.ax_focused.end()) {
        // A focus that was set but whose window is gone reads as nothing; it does not fall back to
        // the window order.
        if (!s.windows.contains(it->second)) return std::nullopt;
        return AxValue(make_element(s, e->pid, it->second));
      }
      for (auto number : s.z) {
        if (number < 0 || number > UINT32_MAX) continue;
        auto it = s.windows.find(static_cast<std::uint32_t>(number));
        if (it != s.windows.end() && it->second.pid == e->pid && it->second.on_screen)
          return AxValue(make_element(s, e->pid, it->second.wid));
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

  auto it = s.windows.find(*e->wid);
  if (it == s.windows.end() || it->second.pid != e->pid) return std::nullopt;
  // An empty ax_full_screen means the state cannot be read, which differs from a readable false.
  if (attribute == kAxFullScreenAttribute && it->second.ax_full_screen) return AxValue(*it->second.ax_full_screen);
  return std::nullopt;
}

std::optional<std::uint32_t> SimAccessibility::window_number(const AxElement& element) {
  std::lock_guard lock(state_->m);
  const SimElement* e = sim_element(element);
  if (!e || !e->wid) return std::nullopt;
  // Id 0 is reported as a number without a lookup, so callers can meet a present but zero window
  // number.
  if (*e->wid == 0) return 0u;
  auto it = state_->windows.find(*e->wid);
  if (it == state_->windows.end() || !it->second.ax_number_readable) return std::nullopt;
  return *e->wid;
}

bool SimAccessibility::perform_action(const AxElement& element, std::string_view action) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  const SimElement* e = sim_element(element);
  if (!e || !e->wid || !s.trusted || action != kAxRaiseAction) return false;
  auto it = s.windows.find(*e->wid);
  if (it == s.windows.end() || it->second.pid != e->pid || it->second.ax_raise_fails) return false;
  // Taken out first so that the window is not in the order twice: with 11, 21, 12, raising 12
  // gives 12, 11, 21.
  s.z_remove(it->second.wid);
  s.z.insert(s.z.begin(), it->second.wid);
  s.raised.push_back(it->second.wid);
  return true;
}

std::expected<std::unique_ptr<AxObserver>, AxError> SimAccessibility::create_observer(std::int32_t pid,
                                                                                      AxObserverCallback callback) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  if (!s.trusted) return std::unexpected(kAxErrorAPIDisabled);
  if (auto f = s.ax_faults.find(pid); f != s.ax_faults.end() && f->second.observer_error)
    return std::unexpected(*f->second.observer_error);
  // Event taps draw from the same counter, so a tap and an observer do not share an id.
  const auto id = s.next_source++;
  // The record starts with no notification names and no run loop; the observer must add both
  // before it can be notified.
  s.observers.emplace(id, ObserverRec{pid, std::move(callback), {}, std::nullopt});
  return std::make_unique<SimAxObserver>(state_, id, pid);
}

}  // namespace tessmar::platform::sim
