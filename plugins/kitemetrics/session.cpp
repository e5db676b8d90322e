/*
 * Builds session ids from the clock and a random number, and keeps one current session that each
 * touch extends or replaces under a lock.
 */
#include "kitemetrics/session.hpp"

#include <random>

namespace tessmar::kitemetrics {

TrackingSession TrackingSession::begin(std::chrono::system_clock::time_point now, std::uint64_t random) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::uint64_t second = seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
  // Second 1,700,000,000 with random 42 gives "170000000000000042"; the remainder keeps the random
  // part within its eight digits.
  return {std::to_string(second * 100'000'000ULL + random % 100'000'000ULL), now};
}

std::uint64_t draw_session_random() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_int_distribution<std::uint64_t>(0, 99'999'999)(generator);
}

// clock_ and random_ are declared before session_, so both are ready when its initializer calls
// them.
SessionKeeper::SessionKeeper(SystemClock clock, SessionRandom random)
    : clock_(std::move(clock)), random_(std::move(random)), session_(TrackingSession::begin(clock_(), random_())) {}

std::string SessionKeeper::touch() {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  const std::chrono::nanoseconds elapsed = now - session_.last_activity;
  if (elapsed > kSessionGap) {
    session_ = TrackingSession::begin(now, random_());
  } else {
    session_.last_activity = now;
  }
  return session_.id;
}

}  // namespace tessmar::kitemetrics
