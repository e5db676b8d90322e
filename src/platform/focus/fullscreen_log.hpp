#pragma once
// The "fullscreen check" diagnostic: written when the focused window or one
// of its fullscreen answers changed since the last line, so a steady focus
// logs it once. The last logged answers are process-wide, behind a mutex.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessmar::platform::focus {

struct FullscreenCheck {
  std::uint32_t wid = 0;
  bool covers_display = false;
  std::optional<bool> sky;
  std::optional<bool> ax;

  bool operator==(const FullscreenCheck&) const = default;
};

// The line as logged, for example
// fullscreen check: "Editor" pid=42 wid=7 covers_display=true sky=None ax=Some(false)
std::string fullscreen_check_line(std::string_view owner_name, std::int32_t pid, const FullscreenCheck& check);

// Logs the line at INFO when `check` differs from the last stored one (or
// none is stored yet), then stores `check`. Safe from any thread.
void note_fullscreen_check(std::string_view owner_name, std::int32_t pid, const FullscreenCheck& check);

}  // namespace tessmar::platform::focus
