#pragma once
// How the updater reaches the download host: one GET whose arrival it can
// follow and stop. The updater needs nothing else of HTTP.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::infra::updater {

class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // Told the bytes of the body received so far, as they arrive; answering
  // false stops the transfer, which then fails.
  using ProgressFn = std::function<bool(std::uint64_t received)>;

  // Fetches `url` and answers its body. A status other than 200, a body longer
  // than `max_bytes` and a transport failure are errors with a readable text.
  virtual Result<std::string> get(std::string_view url, std::size_t max_bytes, const ProgressFn& on_progress) = 0;
};

}  // namespace tessmar::infra::updater
