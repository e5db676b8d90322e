#pragma once
// The updater's fetches over the program's HTTP client: TLS verified, no
// redirects, a time limit per request.

#include <chrono>

#include "infra/http/client.hpp"
#include "infra/updater/fetcher.hpp"

namespace tessmar::infra::updater {

// The whole-request time limit of a download (the manifest gets the client's own).
inline constexpr std::chrono::minutes kDownloadTimeLimit{15};

class HttpFetcher : public Fetcher {
 public:
  explicit HttpFetcher(http::Client client) : client_(std::move(client)) {}

  // A client with the updater's User-Agent ("tessmar/{version}").
  static Result<HttpFetcher> create(std::string_view version);

  Result<std::string> get(std::string_view url, std::size_t max_bytes, const ProgressFn& on_progress) override;

 private:
  http::Client client_;
};

}  // namespace tessmar::infra::updater
