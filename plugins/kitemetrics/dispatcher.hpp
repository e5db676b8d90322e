#pragma once
// The event queue and the HTTP client of the analytics plug-in.
//
// Tracked events wait in a bounded queue (the oldest are dropped when it is
// full, reported once per flush) until a flush posts them in batches of at
// most 25 as JSON arrays. Per batch: a 2xx reply is done; a transport error or
// a 5xx keeps the batch, and the kept batches go back to the end of the queue
// in their order after the flush; any other status drops the batch. Every
// batch in the queue is tried once per flush. The queue lock is held for one
// operation at a time, never across a request.

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "infra/http/client.hpp"
#include "kitemetrics/config.hpp"
#include "kitemetrics/feedback.hpp"
#include "kitemetrics/system_properties.hpp"
#include "result.hpp"

namespace tessmar::kitemetrics {

inline constexpr std::size_t kBatchSize = 25;

struct DispatcherLimits {
  std::chrono::milliseconds request_timeout = std::chrono::seconds(10);
  std::size_t queue_capacity = 10000;
};

class EventDispatcher {
 public:
  // Fails with "failed to define App Key header value" for a key holding a
  // control character other than tab, and "could not build http client".
  static Result<std::shared_ptr<EventDispatcher>> create(const Config& config, const SystemProperties& properties,
                                                         DispatcherLimits limits = {});

  void enqueue(nlohmann::json record);
  void enqueue_many(std::vector<nlohmann::json> records);
  std::vector<nlohmann::json> dequeue_many(std::size_t n);
  bool is_empty() const;
  std::size_t size() const;

  // One flush. A stop request abandons it where it stands: the batch in
  // flight and the batches kept so far are discarded, the queue keeps the rest.
  void flush(std::stop_token stop = {});

  // One multipart POST of checked feedback to the feedback endpoint; nothing
  // is retried or queued.
  Result<feedback::FeedbackResponse> submit_feedback(const feedback::FeedbackPayload& payload,
                                                     const SystemProperties& properties,
                                                     std::string_view app_version) const;

  const infra::http::Client& http() const { return http_; }
  const std::string& feedback_url() const { return feedback_url_; }

 private:
  EventDispatcher(const Config& config, infra::http::Client http, DispatcherLimits limits);
  // Drops the oldest records beyond the capacity (lock held).
  void trim();
  void report_dropped();

  infra::http::Client http_;
  std::string events_url_;
  std::string feedback_url_;
  DispatcherLimits limits_;
  mutable std::shared_mutex mutex_;
  std::deque<nlohmann::json> queue_;
  std::size_t dropped_ = 0;
};

}  // namespace tessmar::kitemetrics
