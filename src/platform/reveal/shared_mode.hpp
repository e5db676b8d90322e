#pragma once
// The reveal mode in force ("Fn", "Off", "Custom", "Ctrl+Alt", "Ctrl+Shift"),
// shared between its writer, the engine thread (after a settings edit that
// changed the general section), and its reader, the modifier-tap callback: a
// text behind a read-write lock.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace tessmar::platform::reveal {

class SharedMode {
 public:
  explicit SharedMode(std::string_view text) : text_(text) {}

  // A copy under the read lock.
  std::string copy() const {
    std::shared_lock lock(mutex_);
    return text_;
  }
  // Replaces the text under the write lock.
  void replace(std::string_view text) {
    std::unique_lock lock(mutex_);
    text_.assign(text);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::string text_;
};

// A new shared reveal mode holding a copy of `text`.
inline std::shared_ptr<SharedMode> shared_mode(std::string_view text) { return std::make_shared<SharedMode>(text); }

}  // namespace tessmar::platform::reveal
