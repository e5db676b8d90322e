/*
 * Queues event records and posts them in batches, and sends feedback directly over the same HTTP
 * client. Writers append under the mutex and trim the front; flush takes batches off the front,
 * sends each one without the lock and sorts it by its reply. Batches to retry are gathered in a
 * local list and rejoin the queue at the end, so during a flush size() and is_empty() do not count
 * them. Drops are counted as they happen and logged by a later flush.
 */
#include "kitemetrics/dispatcher.hpp"

#include <mutex>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::kitemetrics {
namespace {

enum class Outcome { Sent, Kept, Dropped };

// Decides what flush does with a batch. A missing reply and 500 to 599 are worth another try; any
// other status outside 200 to 299, such as 302 or 404, drops the batch.
Outcome outcome_of(const Result<infra::http::Response>& reply) {
  if (!reply) {
    log::debug(log::targets::kKitemetricsDispatcher, "failed to track_event: {}", reply.error());
    return Outcome::Kept;
  }
  if (reply->status >= 200 && reply->status <= 299) return Outcome::Sent;
  log::debug(log::targets::kKitemetricsDispatcher, "failed to track_event with status code {} {}", reply->status,
             reply->reason);
  return reply->status >= 500 && reply->status <= 599 ? Outcome::Kept : Outcome::Dropped;
}

}  // namespace

Result<std::shared_ptr<EventDispatcher>> EventDispatcher::create(const Config& config,
                                                                 const SystemProperties& properties,
                                                                 DispatcherLimits limits) {
  if (!infra::http::valid_header_value(config.app_key)) return fail("failed to define App Key header value");
  auto http = infra::http::Client::create({
      .timeout = limits.request_timeout,
      .user_agent = user_agent(properties),
      .default_headers = {{"App-Key", config.app_key}, {"Content-Type", "application/json"}},
  });
  if (!http) return fail("could not build http client");
  return std::shared_ptr<EventDispatcher>(new EventDispatcher(config, std::move(*http), limits));
}

EventDispatcher::EventDispatcher(const Config& config, infra::http::Client http, DispatcherLimits limits)
    : http_(std::move(http)), events_url_(config.events_url), feedback_url_(config.feedback_url), limits_(limits) {}

// Runs after the append, so the front gives way and the new record stays: with a capacity of 30,
// 45 single enqueues leave the last 30 and add 15 to dropped_.
void EventDispatcher::trim() {
  while (queue_.size() > limits_.queue_capacity) {
    queue_.pop_front();
    ++dropped_;
  }
}

void EventDispatcher::enqueue(nlohmann::json record) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(record));
  trim();
}

void EventDispatcher::enqueue_many(std::vector<nlohmann::json> records) {
  std::unique_lock lock(mutex_);
  for (auto& r : records) queue_.push_back(std::move(r));
  trim();
}

std::vector<nlohmann::json> EventDispatcher::dequeue_many(std::size_t n) {
  std::unique_lock lock(mutex_);
  // Asking for more than is queued is allowed; an empty result is what ends the loop in flush.
  const std::size_t count = std::min(n, queue_.size());
  std::vector<nlohmann::json> out(std::make_move_iterator(queue_.begin()),
                                  std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(count)));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
  return out;
}

bool EventDispatcher::is_empty() const {
  std::shared_lock lock(mutex_);
  return queue_.empty();
}

std::size_t EventDispatcher::size() const {
  std::shared_lock lock(mutex_);
  return queue_.size();
}

void EventDispatcher::report_dropped() {
  std::size_t dropped = 0;
  {
    std::unique_lock lock(mutex_);
    // Reading and resetting under one lock loses no drop counted by another thread and reports
    // none twice; the logging waits until the lock is released.
    dropped = std::exchange(dropped_, 0);
  }
  if (dropped > 0) {
    log::debug(log::targets::kKitemetricsDispatcher,
               "dropped the {} oldest tracking events: the queue holds at most {}", dropped, limits_.queue_capacity);
  }
}

Result<feedback::FeedbackResponse> EventDispatcher::submit_feedback(const feedback::FeedbackPayload& payload,
                                                                    const SystemProperties& properties,
                                                                    std::string_view app_version) const {
  auto form = feedback::build_form(payload, feedback::build_feedback_context(payload.context, properties, app_version));
  if (!form) return fail(std::move(form.error()));
  return feedback::read_reply(http_.send({.method = infra::http::Method::Post,
                                          .url = feedback_url_,
                                          .form = std::move(*form),
                                          .max_body = feedback::kMaxReplyBytes}));
}

void EventDispatcher::flush(std::stop_token stop) {
  log::trace(log::targets::kKitemetricsDispatcher, "flushing tracking events");
  // Comes before the empty check, so drops are reported even if another flush has emptied the
  // queue since.
  report_dropped();
  if (is_empty()) {
    log::trace(log::targets::kKitemetricsDispatcher, "nothing to send");
    return;
  }
  // Kept apart until the loop ends: put back at once, a failing batch would be taken out again,
  // and the loop would not end while the service is down.
  std::vector<nlohmann::json> kept;
  while (!stop.stop_requested()) {
    auto batch = dequeue_many(kBatchSize);
    if (batch.empty()) break;
    log::trace(log::targets::kKitemetricsDispatcher, "preparing {} events to send", batch.size());
    nlohmann::json body = nlohmann::json::array();
    for (const auto& record : batch) body.push_back(record);
    // The replace handler writes U+FFFD for invalid UTF-8; the default, strict, would throw and
    // lose the batch already taken from the queue.
    auto reply = http_.send({.method = infra::http::Method::Post,
                             .url = events_url_,
                             .body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                             .stop = stop});
    // Checked before the reply is judged, so that a request cut short by the stop is not logged as
    // a failure.
    if (stop.stop_requested()) return;
    switch (outcome_of(reply)) {
      case Outcome::Sent:
        log::trace(log::targets::kKitemetricsDispatcher, "sent {} tracking events", batch.size());
        break;
      case Outcome::Kept:
        for (auto& r : batch) kept.push_back(std::move(r));
        break;
      case Outcome::Dropped: break;
    }
  }
  // The loop may also have ended on its own stop condition; the batches in `kept` are then
  // discarded here.
  if (stop.stop_requested()) return;
  enqueue_many(std::move(kept));
}

}  // namespace tessmar::kitemetrics
