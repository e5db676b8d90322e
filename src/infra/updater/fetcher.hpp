#pragma once
// How the updater reaches the download host: one GET whose body arrives in
// pieces. The updater needs nothing else of HTTP.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::infra::updater {

class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // Receives each piece of the body as it arrives; answering false stops the
  // transfer, which then fails.
  using ChunkFn = std::function<bool(std::string_view chunk)>;

  // Fetches `url` and answers its body. A status other than 200, a body longer
  // than `max_bytes` and a transport failure are errors with a readable text.
  virtual Result<std::string> get(std::string_view url, std::size_t max_bytes, const ChunkFn& on_chunk) = 0;
};

}  // namespace tessmar::infra::updater
