/*
 * Carries out the updater's GET with the program's HTTP client and turns each unwanted outcome
 * into an error text.
 */
#include "infra/updater/http_fetcher.hpp"

#include <fmt/format.h>

#include "infra/updater/manifest.hpp"

namespace tessmar::infra::updater {

Result<HttpFetcher> HttpFetcher::create(std::string_view version) {
  http::ClientOptions options;
  options.user_agent = fmt::format("tessmar/{}", version);
  auto client = http::Client::create(std::move(options));
  if (!client) return std::unexpected(client.error());
  return HttpFetcher(std::move(*client));
}

Result<std::string> HttpFetcher::get(std::string_view url, std::size_t max_bytes, const ProgressFn& on_progress) {
  http::Request request;
  request.url = std::string(url);
  request.max_body = max_bytes;
  // Small answers (the manifest) keep the client's limit; a program file gets time.
  if (max_bytes > kMaxManifestBytes) request.timeout = kDownloadTimeLimit;
  // The client also offers an optional second value, which ProgressFn has no place for; the answer
  // is passed back, so false can stop the transfer.
  request.on_progress = [&](std::uint64_t received, std::optional<std::uint64_t>) { return on_progress(received); };
  auto response = client_.send(request);
  if (!response) return std::unexpected(response.error());
  // Checked before the length, so an overlong error page is reported by its status.
  if (response->status != 200) return fail(fmt::format("{} answered {} {}", url, response->status, response->reason));
  // A cut-off body is never handed on as if it were whole.
  if (response->truncated) return fail(fmt::format("the answer is longer than {} bytes", max_bytes));
  return std::move(response->body);
}

}  // namespace tessmar::infra::updater
