/*
 * Goes from a process id to its application element, then its window elements, and raises those
 * whose numbers match; failing to get either of the first two ends the work with 0.
 */
#include "platform/focus/ax_actions.hpp"

#include "platform/focus/ax_windows.hpp"

namespace tessmar::platform::focus {

std::size_t raise_windows(Accessibility& ax, std::int32_t pid, const std::vector<std::uint32_t>& wids) {
  const auto application = ax.create_application(pid);
  if (!application) return 0;
  const auto windows = window_elements(ax, *application);
  if (!windows || windows->empty()) return 0;

  std::size_t raised = 0;
  for (std::uint32_t wid : wids) {
    if (auto window = find_window(ax, *windows, wid)) {
      // A refused action is not counted, and the loop goes on.
      if (ax.perform_action(*window, kAxRaiseAction)) ++raised;
    }
  }
  return raised;
}

bool ax_request_accessibility(Accessibility& ax) { return ax.is_process_trusted_with_prompt(); }

}  // namespace tessmar::platform::focus
