/*
 * Gathers log records for a test: the constructor registers an output whose callback appends each
 * record it is given, and the readers filter that list into copies. One mutex guards the list, so
 * records may arrive on other threads while the test reads.
 */
#include "support/log_capture.hpp"

namespace tessmar::testing {

LogCapture::LogCapture() {
  token_ = log::add_output([this](const log::Record& r) {
    std::lock_guard lock(mutex_);
    records_.push_back(r);
  });
}

std::vector<log::Record> LogCapture::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> LogCapture::messages() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& r : records_) out.push_back(r.message);
  return out;
}

std::vector<std::string> LogCapture::messages(log::Level level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& r : records_)
    if (r.level == level) out.push_back(r.message);
  return out;
}

std::vector<std::string> LogCapture::messages_of(std::string_view target) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& r : records_)
    if (r.target == target) out.push_back(r.message);
  return out;
}

// Takes no lock itself, since count locks the non-recursive mutex.
bool LogCapture::contains(std::string_view needle) const { return count(needle) > 0; }

// Counts matching records, not occurrences: the single message "a b a" gives 1 for "a". An empty
// needle matches every record.
std::size_t LogCapture::count(std::string_view needle) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (auto& r : records_)
    if (r.message.find(needle) != std::string::npos) ++n;
  return n;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace tessmar::testing
