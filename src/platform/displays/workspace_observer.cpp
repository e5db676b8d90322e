/*
 * Carries workspace notifications from the main loop to the engine thread. Registration wraps each
 * handler in a closure that catches exceptions and shares ownership of one observer. The handlers
 * then update the state shared with other code, the pressed flag or the display list, before they
 * send a message, so a receiver acting on the message finds that state up to date. Failed sends
 * are ignored.
 */
#include "platform/displays/workspace_observer.hpp"

#include <exception>

#include "log/log.hpp"
#include "platform/displays/current_displays.hpp"

namespace tessmar::platform::displays {

namespace {

using engine_channel::PlatformMsg;

// A handler of the main loop must not throw: a failure is logged and the
// notification dropped.
template <class F>
std::function<void()> guarded(std::shared_ptr<WorkspaceObserver> observer, F handler) {
  // The closure owns a share of the observer, so the observer lives as long as any callback that
  // still holds it.
  return [observer = std::move(observer), handler] {
    try {
      ((*observer).*handler)();
    } catch (const std::exception& e) {
      log::error(kLogTarget, "workspace notification failed: {}", e.what());
    } catch (...) {
      // Covers exceptions not derived from std::exception, which carry no text to log.
      log::error(kLogTarget, "workspace notification failed");
    }
  };
}

}  // namespace

WorkspaceObserver::WorkspaceObserver(Desktop& desktop, engine_channel::MsgSender sender,
                                     std::shared_ptr<SharedDisplays> displays, reveal::PressedFlag pressed)
    : desktop_(desktop), sender_(std::move(sender)), displays_(std::move(displays)), pressed_(std::move(pressed)) {}

void WorkspaceObserver::app_activated() { (void)sender_.send(PlatformMsg{PlatformMsg::AppActivated{}}); }

void WorkspaceObserver::system_did_wake() {
  log::info(kLogTarget, "system did wake (NSWorkspaceDidWakeNotification)");
  // Cleared before the send: otherwise the receiver could handle the wake while the flag still
  // reads true.
  pressed_->store(false);
  (void)sender_.send(PlatformMsg{PlatformMsg::SystemWoke{}});
}

void WorkspaceObserver::screens_did_wake() {
  log::info(kLogTarget, "screens did wake: resync reveal state + focus snapshot");
  pressed_->store(false);
  (void)sender_.send(PlatformMsg{PlatformMsg::SystemWoke{}});
}

void WorkspaceObserver::screens_did_sleep() {
  log::info(kLogTarget, "screens did sleep (NSWorkspaceScreensDidSleepNotification)");
}

void WorkspaceObserver::screen_params_changed() {
  // Off the main thread this would be an empty list, which would differ from a filled shared list
  // and replace it.
  auto fresh = current_displays(desktop_);
  // The comparison and the replacement take the lock each on their own.
  if (displays_->copy() == fresh) return;
  log::info(kLogTarget, "screen params changed: {} display(s) {}", fresh.size(), describe_displays(fresh, false));
  // Passed as an lvalue because the message below still needs the list, and stored first so that
  // the receiver does not find the old displays.
  displays_->replace(fresh);
  (void)sender_.send(PlatformMsg{PlatformMsg::DisplaysChanged{std::move(fresh)}});
}

Result<void> start_observers(Desktop& desktop, engine_channel::MsgSender sender,
                             std::shared_ptr<SharedDisplays> displays, reveal::PressedFlag pressed) {
  // The only local owner; after this function returns, the five callbacks keep the observer alive.
  auto observer =
      std::make_shared<WorkspaceObserver>(desktop, std::move(sender), std::move(displays), std::move(pressed));
  WorkspaceCallbacks callbacks;
  callbacks.app_activated = guarded(observer, &WorkspaceObserver::app_activated);
  callbacks.system_did_wake = guarded(observer, &WorkspaceObserver::system_did_wake);
  callbacks.screens_did_wake = guarded(observer, &WorkspaceObserver::screens_did_wake);
  callbacks.screens_did_sleep = guarded(observer, &WorkspaceObserver::screens_did_sleep);
  callbacks.screen_parameters_changed = guarded(observer, &WorkspaceObserver::screen_params_changed);
  return desktop.workspace().register_observer(std::move(callbacks));
}

}  // namespace tessmar::platform::displays
