#pragma once
// The accessibility interface: the trust check, application and window
// elements, their attributes, the raise action, the private call that maps a
// window element to its window number, and observers for focus changes.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ax_element.hpp"

namespace tessmar::platform {

// Error codes of the accessibility interface (0 is success), with the
// system's values.
using AxError = std::int32_t;
inline constexpr AxError kAxErrorSuccess = 0;
inline constexpr AxError kAxErrorFailure = -25200;
inline constexpr AxError kAxErrorIllegalArgument = -25201;
inline constexpr AxError kAxErrorInvalidUIElement = -25202;
inline constexpr AxError kAxErrorCannotComplete = -25204;
inline constexpr AxError kAxErrorAttributeUnsupported = -25205;
inline constexpr AxError kAxErrorNotificationUnsupported = -25207;
inline constexpr AxError kAxErrorNotImplemented = -25208;
inline constexpr AxError kAxErrorNotificationAlreadyRegistered = -25209;
inline constexpr AxError kAxErrorAPIDisabled = -25211;
inline constexpr AxError kAxErrorNoValue = -25212;

// The names the program uses.
inline constexpr std::string_view kAxWindowsAttribute = "AXWindows";
inline constexpr std::string_view kAxFocusedWindowAttribute = "AXFocusedWindow";
inline constexpr std::string_view kAxFullScreenAttribute = "AXFullScreen";
inline constexpr std::string_view kAxRaiseAction = "AXRaise";
inline constexpr std::string_view kAxFocusedWindowChangedNotification = "AXFocusedWindowChanged";
inline constexpr std::string_view kAxMainWindowChangedNotification = "AXMainWindowChanged";

// The value of an attribute. "AXWindows" reads as a list of elements,
// "AXFocusedWindow" as an element, "AXFullScreen" as a boolean; a backend may
// answer another kind (a number, a text), which the caller then treats as it
// sees fit (a boolean attribute answered as a number converts by != 0).
using AxValue = std::variant<bool, std::int64_t, double, std::string, AxElement, std::vector<AxElement>>;

// Called for every notification the observer was registered for, on the
// thread whose run loop holds the observer (see RunLoops), with the notified
// element and the notification's name. Must not throw.
using AxObserverCallback = std::function<void(const AxElement& element, std::string_view notification)>;

// An observer of one process. Destroying it releases it: it leaves the run
// loop it was added to and no notification reaches its callback afterwards,
// also none already queued.
class AxObserver {
 public:
  virtual ~AxObserver() = default;

  // Registers for `notification` on `element` (the process's application
  // element). Answers an error code, kAxErrorSuccess on success; without the
  // accessibility permission, or for a process that does not answer, an
  // error such as kAxErrorAPIDisabled or kAxErrorCannotComplete.
  virtual AxError add_notification(const AxElement& element, std::string_view notification) = 0;

  // Adds the observer's run-loop source to the calling thread's run loop; its
  // callbacks then run inside that thread's RunLoops::run_current_for. False
  // when the observer has no source (nothing will be delivered).
  virtual bool add_to_current_run_loop() = 0;

  // Takes the source off the run loop it was added to (nothing when none).
  virtual void remove_from_run_loop() = 0;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether the process is trusted for accessibility now.
  virtual bool is_process_trusted() = 0;

  // The same check with the option "AXTrustedCheckOptionPrompt" set: when the
  // process is not trusted the system shows its permission prompt. Answers
  // whether the process is trusted now (a prompt does not change the answer
  // of this call).
  virtual bool is_process_trusted_with_prompt() = 0;

  // The application element of a process; nothing when it cannot be created.
  // Works without trust; using it without trust fails.
  virtual std::optional<AxElement> create_application(std::int32_t pid) = 0;

  // An attribute's value; nothing when it cannot be read (no trust, no such
  // attribute, no value, the process does not answer).
  virtual std::optional<AxValue> copy_attribute(const AxElement& element, std::string_view attribute) = 0;

  // The window number of a window element (the private call); nothing when
  // the call fails. An answer of 0 means "no window".
  virtual std::optional<std::uint32_t> window_number(const AxElement& element) = 0;

  // Performs an action ("AXRaise") on an element; true when it succeeded.
  virtual bool perform_action(const AxElement& element, std::string_view action) = 0;

  // Creates an observer of a process whose notifications go to `callback`;
  // the error code when it cannot be created (for instance kAxErrorAPIDisabled
  // without trust).
  virtual std::expected<std::unique_ptr<AxObserver>, AxError> create_observer(std::int32_t pid,
                                                                              AxObserverCallback callback) = 0;
};

}  // namespace tessmar::platform
