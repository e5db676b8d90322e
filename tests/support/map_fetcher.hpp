#pragma once
// A download host in memory for the updater's tests: fixed bodies by address,
// handed over in pieces and bounded as the HTTP client bounds them.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "infra/updater/fetcher.hpp"

namespace tessmar::testing {

class MapFetcher : public infra::updater::Fetcher {
 public:
  std::map<std::string, std::string, std::less<>> bodies;
  std::size_t chunk = 250;

  Result<std::string> get(std::string_view url, std::size_t max_bytes, const ProgressFn& on_progress) override {
    auto it = bodies.find(url);
    if (it == bodies.end()) return fail("404 Not Found");
    const std::string& body = it->second;
    std::string got;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
      auto piece = std::string_view(body).substr(at, chunk);
      if (got.size() + piece.size() > max_bytes) return fail("the reply is longer than allowed");
      got += piece;
      if (!on_progress(got.size())) return fail("stopped");
    }
    return got;
  }
};

}  // namespace tessmar::testing
