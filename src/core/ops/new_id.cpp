/*
 * Makes ids from a prefix and a time stamp that grows with each call on one IdSequence.
 */
#include "core/ops/new_id.hpp"

namespace tessmar::core::ops {

namespace {

using Nanos = unsigned __int128;

std::string hex(Nanos v) {
  // The loop below would give no digits for zero.
  if (v == 0) return "0";
  std::string digits;
  while (v != 0) {
    digits.push_back("0123456789abcdef"[static_cast<unsigned>(v & 0xf)]);
    v >>= 4;
  }
  return {digits.rbegin(), digits.rend()};
}

}  // namespace

std::string IdSequence::next(std::string_view prefix, std::chrono::system_clock::time_point now) {
  auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  Nanos stamp = since > 0 ? static_cast<Nanos>(since) : 0;
  {
    // Reading and replacing last_ must happen under one lock, or two threads could take the same
    // stamp.
    std::lock_guard lock(mutex_);
    if (last_ && *last_ + 1 > stamp) stamp = *last_ + 1;
    last_ = stamp;
  }
  std::string id(prefix);
  id += '-';
  id += hex(stamp);
  return id;
}

std::string new_id(std::string_view prefix) {
  static IdSequence sequence;
  return sequence.next(prefix, std::chrono::system_clock::now());
}

}  // namespace tessmar::core::ops
