#pragma once
// Values the set-up step shares with the rest of the program (the tray items,
// the engine handle, the MCP state), one per type. Looked up from any thread;
// a lookup before the value was registered finds nothing.

#include <memory>
#include <mutex>
#include <unordered_map>

namespace tessmar::app {

class SharedState {
 public:
  // Registers `value` as the one value of type T. A type is registered once:
  // a second registration is refused (false) and the first value stays.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(key<T>(), std::move(value)).second;
  }

  // The registered value of type T, or null when none was registered yet.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key<T>());
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  template <class T>
  bool has() const {
    std::lock_guard lock(mutex_);
    return values_.contains(key<T>());
  }

 private:
  // One address per type; works for types that are only declared here.
  template <class T>
  static const void* key() {
    static const char tag = 0;
    return &tag;
  }

  mutable std::mutex mutex_;
  std::unordered_map<const void*, std::shared_ptr<void>> values_;
};

}  // namespace tessmar::app
