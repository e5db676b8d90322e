/*
 * Asks the window with the given number first and the application's focused window second. Both go
 * through the same attribute read, where a failed read or a value that is no boolean gives an
 * empty result.
 */
#include "platform/focus/ax_fullscreen.hpp"

#include "platform/focus/ax_windows.hpp"

namespace tessmar::platform::focus {

namespace {

std::optional<bool> fullscreen_attribute(Accessibility& ax, const AxElement& window) {
  auto value = ax.copy_attribute(window, kAxFullScreenAttribute);
  if (!value) return std::nullopt;
  return as_bool(*value);
}

}  // namespace

std::optional<bool> ax_window_fullscreen(Accessibility& ax, std::int32_t pid, std::uint32_t wid) {
  const auto application = ax.create_application(pid);
  if (!application) return std::nullopt;

  if (auto windows = window_elements(ax, *application)) {
    if (auto window = find_window(ax, *windows, wid)) {
      // Tests whether there is an answer, not whether it is true: false returns here, and only an
      // empty result falls through.
      if (auto answer = fullscreen_attribute(ax, *window)) return answer;
    }
  }

  auto focused = ax.copy_attribute(*application, kAxFocusedWindowAttribute);
  if (!focused) return std::nullopt;
  const auto* element = std::get_if<AxElement>(&*focused);
  if (element == nullptr) return std::nullopt;
  return fullscreen_attribute(ax, *element);
}

}  // namespace tessmar::platform::focus
