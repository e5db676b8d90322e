#pragma once
// Collects log records for a test's assertions.

#include "log/log.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace tessmar::testing {

class LogCapture {
 public:
  LogCapture();
  std::vector<log::Record> records() const;
  // Messages (without time, level or target), optionally of one level only.
  std::vector<std::string> messages() const;
  std::vector<std::string> messages(log::Level level) const;
  // Messages of one target.
  std::vector<std::string> messages_of(std::string_view target) const;
  bool contains(std::string_view needle) const;
  std::size_t count(std::string_view needle) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<log::Record> records_;
  log::OutputToken token_;
};

}  // namespace tessmar::testing
