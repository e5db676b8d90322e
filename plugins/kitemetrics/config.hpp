#pragma once
// The analytics plug-in's configuration: the App Key decides where events go.
//
// An App Key is three pieces joined by "-": a prefix, a region code and an
// identifier. Only the number of pieces and the region code are examined:
//
//   "QZ"  (self-hosted)  the given host; without one tracking is disabled
//   "DEV"                the given host, else the local development address
//   anything else, or not exactly three pieces: tracking is disabled
//
// A disabled configuration has an empty App Key and never contacts a URL.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::kitemetrics {

inline constexpr std::chrono::milliseconds kDefaultFlushInterval = std::chrono::seconds(60);
inline constexpr std::string_view kEventsPath = "/api/v0/events";
inline constexpr std::string_view kFeedbackPath = "/api/v0/feedback";

struct ClientOptions {
  // The base address of the analytics service; the endpoint paths are
  // appended unchanged, so it carries no trailing "/".
  std::optional<std::string> host{};
  std::optional<std::chrono::milliseconds> flush_interval{};
};

struct Config {
  std::string app_key{};  // empty: tracking disabled
  std::string events_url{};
  std::string feedback_url{};
  std::chrono::milliseconds flush_interval = kDefaultFlushInterval;

  // The disabled configuration: no key, both URLs the development address.
  static Config disabled();
  // Applies the App Key rules above. Fails only when the chosen host does
  // not give valid http or https URLs, which must stop the start-up.
  static Result<Config> create(std::string_view app_key, const ClientOptions& options);

  bool enabled() const { return !app_key.empty(); }
};

// The development address used for "DEV" keys without a host.
std::string_view development_host();

}  // namespace tessmar::kitemetrics
