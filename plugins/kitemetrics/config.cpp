/*
 * Turns an App Key and the client options into endpoint URLs, a flush interval and a key, or into
 * a disabled configuration. The key is judged first, then a host is chosen, and only then are the
 * URLs checked. An unusable key or a missing host is therefore a successful result with tracking
 * off, while a bad host is an error only if the key got that far.
 */
#include "kitemetrics/config.hpp"

#include <fmt/format.h>

#include <vector>

#include "infra/http/client.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

#ifndef TESSMAR_ANALYTICS_DEV_HOST
#error "TESSMAR_ANALYTICS_DEV_HOST is set by the build"
#endif

namespace tessmar::kitemetrics {
namespace {

// Splits at each "-" and keeps empty pieces, so "A-QZ-" still gives three. The pieces are views
// into `key`, which must outlive them.
std::vector<std::string_view> pieces(std::string_view key) {
  std::vector<std::string_view> out;
  while (true) {
    const auto dash = key.find('-');
    out.push_back(key.substr(0, dash));
    if (dash == std::string_view::npos) return out;
    key.remove_prefix(dash + 1);
  }
}

Config with_host(std::string_view host) {
  Config c;
  c.events_url = fmt::format("{}{}", host, kEventsPath);
  c.feedback_url = fmt::format("{}{}", host, kFeedbackPath);
  return c;
}

}  // namespace

std::string_view development_host() { return TESSMAR_ANALYTICS_DEV_HOST; }

// Leaves app_key empty, which is what enabled() tests.
Config Config::disabled() { return with_host(development_host()); }

Result<Config> Config::create(std::string_view app_key, const ClientOptions& options) {
  const auto parts = pieces(app_key);
  // The size test comes first so that parts[1] exists; the region match is case-sensitive.
  const bool known_region = parts.size() == 3 && (parts[1] == "QZ" || parts[1] == "DEV");
  if (!known_region) {
    log::debug(log::targets::kKitemetricsConfig,
               "The App Key given to the analytics plug-in is invalid. Tracking will be disabled.");
    return disabled();
  }
  std::string host;
  if (options.host) {
    host = *options.host;
  } else if (parts[1] == "DEV") {
    host = std::string(development_host());
  } else {
    log::debug(log::targets::kKitemetricsConfig,
               "Host parameter must be defined when using Self-Hosted App Key. Tracking will be disabled.");
    return disabled();
  }
  Config c = with_host(host);
  for (const std::string& url : {c.events_url, c.feedback_url}) {
    if (auto valid = infra::http::check_url(url); !valid) {
      return fail(fmt::format("the analytics host \"{}\" does not give a valid URL: {}", host, valid.error()));
    }
  }
  c.app_key = std::string(app_key);
  c.flush_interval = options.flush_interval.value_or(kDefaultFlushInterval);
  return c;
}

}  // namespace tessmar::kitemetrics
