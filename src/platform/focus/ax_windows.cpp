/*
 * Turns accessibility answers into plain values: an application's window list, the window in it
 * with a given number, and a yes or no. An answer of an unexpected kind comes back empty, so that
 * callers can tell unknown from false.
 */
#include "platform/focus/ax_windows.hpp"

#include "platform/accessibility.hpp"

namespace tessmar::platform::focus {

std::optional<std::vector<AxElement>> window_elements(Accessibility& ax, const AxElement& application) {
  auto value = ax.copy_attribute(application, kAxWindowsAttribute);
  if (!value) return std::nullopt;
  // Moves the list out, as `value` ends here anyway.
  if (auto* list = std::get_if<std::vector<AxElement>>(&*value)) return std::move(*list);
  return std::nullopt;
}

std::optional<AxElement> find_window(Accessibility& ax, const std::vector<AxElement>& windows, std::uint32_t wid) {
  for (const AxElement& window : windows) {
    if (ax.window_number(window) == wid) return window;
  }
  return std::nullopt;
}

std::optional<bool> as_bool(const AxValue& value) {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<std::int64_t>(&value)) return *i != 0;
  if (auto* d = std::get_if<double>(&value)) return *d != 0.0;
  return std::nullopt;
}

}  // namespace tessmar::platform::focus
