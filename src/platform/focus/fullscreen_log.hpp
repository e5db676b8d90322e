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
// none is stored yet), then stores `check`. Safe from any thread. While a
// LaterFullscreenNote is open on the calling thread, the line is written
// when it closes instead.
void note_fullscreen_check(std::string_view owner_name, std::int32_t pid, const FullscreenCheck& check);

// Holds back the line of the notes made on this thread until it goes out of
// scope: a snapshot is handed on before its line is written, so the write
// does not delay the dimming. Open one at a time per thread.
class LaterFullscreenNote {
 public:
  LaterFullscreenNote();
  ~LaterFullscreenNote();
  LaterFullscreenNote(const LaterFullscreenNote&) = delete;
  LaterFullscreenNote& operator=(const LaterFullscreenNote&) = delete;

  void hold(std::string line);

 private:
  std::optional<std::string> line_;
};

}  // namespace tessmar::platform::focus
