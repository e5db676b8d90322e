/*
 * Picks the scheme's URLs out of launch words and passes each batch on as one JSON payload. Until
 * a listener is registered, deliver queues payloads; the first listen call drains that queue, and
 * later batches go straight to the listeners. One mutex guards the listener list and the queue,
 * and listeners are called after it is released.
 */
#include "components/deep_links.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <exception>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::components {
namespace {

bool is_scheme_url(std::string_view word) {
  // The scheme has 7 characters, so a word needs at least 9: "tessmar:" with 8 is refused. The
  // size test also makes the index of the colon valid.
  if (word.size() <= kDeepLinkScheme.size() + 1 || word[kDeepLinkScheme.size()] != ':') return false;
  // A URL is text: a word that is not UTF-8 names none.
  if (!g_utf8_validate_len(word.data(), word.size(), nullptr)) return false;
  for (std::size_t i = 0; i < kDeepLinkScheme.size(); ++i) {
    // Folds ASCII capitals only, whatever the locale; this relies on kDeepLinkScheme being lower
    // case.
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kDeepLinkScheme[i]) return false;
  }
  return true;
}

// Contains a listener's exception, so the remaining listeners or queued payloads are still
// handled.
void call_guarded(const DeepLinks::Listener& listener, std::string_view payload) {
  try {
    listener(payload);
  } catch (const std::exception& e) {
    log::error(log::targets::kLib, "deep-link listener failed: {}", e.what());
  } catch (...) {
    log::error(log::targets::kLib, "deep-link listener failed");
  }
}

}  // namespace

std::vector<std::string> DeepLinks::urls_in(const std::vector<std::string>& words) {
  std::vector<std::string> urls;
  for (const auto& w : words)
    if (is_scheme_url(w)) urls.push_back(w);
  return urls;
}

void DeepLinks::deliver(const std::vector<std::string>& urls) {
  if (urls.empty()) return;
  // Never throws: text that is not UTF-8 (only a caller other than urls_in
  // can hand such a URL) is replaced rather than ending the caller.
  const std::string payload = nlohmann::json(urls).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    if (listeners_.empty()) {
      // Queues the finished text, so each batch stays an event of its own when it is replayed.
      pending_.push_back(payload);
      return;
    }
    // Copies the list so the calls below run without the lock; a listener may then call listen or
    // deliver without blocking on this non-recursive mutex.
    listeners = listeners_;
  }
  log::debug(log::targets::kLib, "{} {}", kDeepLinkEvent, payload);
  for (const auto& l : listeners) call_guarded(l, payload);
}

void DeepLinks::listen(const Listener& listener) {
  std::vector<std::string> pending;
  {
    // Registers and takes the queue under one lock. A concurrent deliver either finds the listener
    // or has already queued its payload here, so no batch is lost or sent twice.
    std::lock_guard lock(mutex_);
    listeners_.push_back(listener);
    pending.swap(pending_);
  }
  for (const auto& payload : pending) {
    log::debug(log::targets::kLib, "{} {}", kDeepLinkEvent, payload);
    call_guarded(listener, payload);
  }
}

}  // namespace tessmar::components
