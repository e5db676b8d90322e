/*
 * Logs a fullscreen check only when it differs from the last one. note_fullscreen_check compares
 * under a process-wide mutex, then writes the line or hands it to the LaterFullscreenNote open on
 * the calling thread, whose destructor writes it.
 */
#include "platform/focus/fullscreen_log.hpp"

#include <mutex>

#include "core/json/json.hpp"
#include "log/log.hpp"
#include "platform/focus/log_target.hpp"

namespace tessmar::platform::focus {

namespace {

std::string optional_text(const std::optional<bool>& value) {
  if (!value) return "None";
  return *value ? "Some(true)" : "Some(false)";
}

struct LastCheck {
  std::mutex mutex;
  std::optional<FullscreenCheck> logged;
};

LastCheck& last_check() {
  static LastCheck state;
  return state;
}

// Per thread, so an open note never holds back another thread's line.
thread_local LaterFullscreenNote* later_note = nullptr;

}  // namespace

std::string fullscreen_check_line(std::string_view owner_name, std::int32_t pid, const FullscreenCheck& check) {
  return fmt::format("fullscreen check: {} pid={} wid={} covers_display={} sky={} ax={}",
                     core::json::quoted(owner_name), pid, check.wid, check.covers_display, optional_text(check.sky),
                     optional_text(check.ax));
}

void note_fullscreen_check(std::string_view owner_name, std::int32_t pid, const FullscreenCheck& check) {
  LastCheck& state = last_check();
  std::lock_guard lock(state.mutex);
  if (state.logged == check) return;
  // Stored even when the line is only held, so a repeat of the same check stays silent.
  state.logged = check;
  if (later_note != nullptr) {
    later_note->hold(fullscreen_check_line(owner_name, pid, check));
    return;
  }
  log::info(kLogTarget, "{}", fullscreen_check_line(owner_name, pid, check));
}

LaterFullscreenNote::LaterFullscreenNote() { later_note = this; }

LaterFullscreenNote::~LaterFullscreenNote() {
  later_note = nullptr;
  if (line_) log::info(kLogTarget, "{}", *line_);
}

// A later line replaces the held one: two different checks within one scope log only the second.
void LaterFullscreenNote::hold(std::string line) { line_ = std::move(line); }

}  // namespace tessmar::platform::focus
