#pragma once
// The tracking session: every start of the program begins one, and a pause of
// more than four hours (14,400 s, measured on the signed system clock) between
// two events starts a new one with the second event. Exactly 14,400 s, or a
// clock set back, keeps the session.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace tessmar::kitemetrics {

inline constexpr std::chrono::seconds kSessionGap = std::chrono::seconds(14400);

using SystemClock = std::function<std::chrono::system_clock::time_point()>;
// A number drawn uniformly from 0 to 99,999,999.
using SessionRandom = std::function<std::uint64_t()>;

struct TrackingSession {
  // Decimal digits of (seconds since the epoch) x 100,000,000 + the random
  // part; a time before the epoch counts as second 0.
  std::string id{};
  std::chrono::system_clock::time_point last_activity{};

  static TrackingSession begin(std::chrono::system_clock::time_point now, std::uint64_t random);
};

// The default random part (thread-local generator).
std::uint64_t draw_session_random();

// The current session behind its mutex. Safe from any thread.
class SessionKeeper {
 public:
  SessionKeeper(SystemClock clock, SessionRandom random);

  // Applies the session rule for an event now; the id the event carries.
  std::string touch();

 private:
  SystemClock clock_;
  SessionRandom random_;
  std::mutex mutex_;
  TrackingSession session_;
};

}  // namespace tessmar::kitemetrics
