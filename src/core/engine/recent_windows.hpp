#pragma once
// The most recently focused windows, newest first, held inline (the focus
// limit is at most 8, so the list never needs the heap).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace tessmar::core::engine {

struct RecentEntry {
  std::uint32_t wid = 0;
  std::int32_t pid = 0;
  bool operator==(const RecentEntry&) const = default;
};

class RecentWindows {
 public:
  static constexpr std::size_t kCapacity = 9;  // the largest limit plus the entry being inserted

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const RecentEntry& operator[](std::size_t i) const { return items_[i]; }
  const RecentEntry* begin() const { return items_.data(); }
  const RecentEntry* end() const { return items_.data() + size_; }

  void clear() { size_ = 0; }
  void erase(std::size_t i) {
    std::copy(items_.begin() + static_cast<std::ptrdiff_t>(i) + 1, items_.begin() + static_cast<std::ptrdiff_t>(size_),
              items_.begin() + static_cast<std::ptrdiff_t>(i));
    --size_;
  }
  // Inserts at the front; when full the oldest entry falls off the back.
  void push_front(RecentEntry e) {
    if (size_ == kCapacity) --size_;
    std::copy_backward(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(size_),
                       items_.begin() + static_cast<std::ptrdiff_t>(size_) + 1);
    items_[0] = e;
    ++size_;
  }
  // Drops the oldest entries until at most n are left.
  void truncate(std::size_t n) { size_ = std::min(size_, n); }

  bool operator==(const RecentWindows& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

 private:
  std::array<RecentEntry, kCapacity> items_{};
  std::size_t size_ = 0;
};

}  // namespace tessmar::core::engine
