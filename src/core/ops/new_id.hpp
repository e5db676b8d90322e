#pragma once
// Ids of the profiles, triggers and rules the settings edits make.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessmar::core::ops {

// The prefix, "-", and the current time as nanoseconds since the Unix epoch in
// lowercase hexadecimal without leading zeros ("profile-17c1a2b3c4d5e6f7").
// Ids never repeat within the process: when the clock has not moved on (or went
// back) since the last id, the last id's time plus one nanosecond is used.
// Safe to call from any thread.
std::string new_id(std::string_view prefix);

// The rule behind new_id, with the time given: each id's time is
// max(now, previous id's time + 1); a time before the epoch counts as 0.
// new_id uses one process-wide sequence.
class IdSequence {
 public:
  std::string next(std::string_view prefix, std::chrono::system_clock::time_point now);

 private:
  std::mutex mutex_;
  std::optional<unsigned __int128> last_;
};

}  // namespace tessmar::core::ops
