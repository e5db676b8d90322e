#pragma once
// A settable clock for tests. Its local time is the instant shifted by a fixed
// offset from UTC (0 unless set); it starts at Monday 2026-01-05 09:00.

#include <chrono>

#include "core/clock/clock.hpp"

namespace tessmar::testing {

class FakeClock final : public core::clock::Clock {
 public:
  FakeClock();
  core::clock::LocalDateTime now() const override;

  void set_instant(core::clock::Instant instant) { instant_ = instant; }
  // Sets the local wall-clock time (seconds default to 0).
  void set_local(int year, int month, int day, int hour, int minute, int second = 0);
  void advance(std::chrono::nanoseconds by) { instant_ += by; }
  void set_utc_offset(std::chrono::minutes offset) { offset_ = offset; }
  core::clock::Instant instant() const { return instant_; }

 private:
  core::clock::Instant instant_;
  std::chrono::minutes offset_{0};
};

}  // namespace tessmar::testing
