/*
 * Stamps analytics events with the time, the session and the system properties, queues them at the
 * dispatcher and flushes that queue from named threads. `create` resolves the dependencies and
 * builds the dispatcher first, so a client exists only with a working one. The periodic and the
 * blocking flush each run on a thread that holds its own share of the dispatcher. `threads_mutex_`
 * guards the holders of those threads, and the threads never take it, so the destructor can join
 * them under the lock.
 */
#include "kitemetrics/client.hpp"

#include <fmt/format.h>

#include <future>

#include "kitemetrics/event_record.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::kitemetrics {

std::string duration_text(std::chrono::milliseconds d) {
  const auto ms = d.count();
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  if (ms < 1000) return fmt::format("{}ms", ms);
  // The three-digit padding keeps 1005 ms as "1.005" instead of "1.5". The remainder is not zero
  // here, so stripping zeros ends before the point: "1.500" becomes "1.5".
  std::string s = fmt::format("{}.{:03}", ms / 1000, ms % 1000);
  while (s.back() == '0') s.pop_back();
  return s + "s";
}

Result<std::shared_ptr<KitemetricsClient>> KitemetricsClient::create(const Config& config, std::string app_version,
                                                                     ClientDeps deps) {
  SystemProperties properties = deps.system_properties ? *deps.system_properties : probe_system_properties();
  auto dispatcher = EventDispatcher::create(config, properties, deps.limits);
  if (!dispatcher) return fail(std::move(dispatcher.error()));
  SystemClock clock = deps.clock ? std::move(deps.clock) : SystemClock([] { return std::chrono::system_clock::now(); });
  SessionRandom random = deps.random ? std::move(deps.random) : SessionRandom(&draw_session_random);
  // The constructor is private, so `make_shared` cannot reach it. The properties are moved only
  // now because the dispatcher was built from them above.
  return std::shared_ptr<KitemetricsClient>(new KitemetricsClient(std::move(app_version), std::move(properties),
                                                                  std::move(*dispatcher), std::move(clock),
                                                                  std::move(random), config.enabled()));
}

// Members initialise in the order of their declaration: the JSON is built from the stored version
// and properties, not from the emptied parameters, and `clock_` takes its copy before the session
// takes the clock.
KitemetricsClient::KitemetricsClient(std::string app_version, SystemProperties properties,
                                     std::shared_ptr<EventDispatcher> dispatcher, SystemClock clock,
                                     SessionRandom random, bool enabled)
    : app_version_(std::move(app_version)),
      system_properties_(std::move(properties)),
      system_props_json_(system_props_json(system_properties_, app_version_)),
      dispatcher_(std::move(dispatcher)),
      clock_(clock),
      session_(std::move(clock), std::move(random)),
      enabled_(enabled) {}

KitemetricsClient::~KitemetricsClient() {
  std::lock_guard lock(threads_mutex_);
  polling_.reset();  // asks the thread to stop and joins it
  abandoned_.clear();
}

Result<void> KitemetricsClient::track_event(std::string_view name, std::optional<nlohmann::json> props) {
  // This comes before the check of the properties, so a disabled client accepts even malformed
  // ones.
  if (!enabled_) return {};
  if (props && !props->is_object()) {
    return fail(fmt::format("the properties of event \"{}\" must be absent or a JSON object, not {}", name,
                            props->type_name()));
  }
  const auto at = clock_();
  const std::string session_id = session_.touch();
  dispatcher_->enqueue(event_record(name, std::move(props), session_id, system_props_json_, at));
  return {};
}

Result<feedback::FeedbackResponse> KitemetricsClient::submit_feedback(const feedback::FeedbackPayload& payload) const {
  if (!enabled_) return fail("Kitemetrics client is disabled");
  if (auto valid = feedback::validate_payload(payload); !valid) return fail(std::move(valid.error()));
  return dispatcher_->submit_feedback(payload, system_properties_, app_version_);
}

void KitemetricsClient::start_polling(std::chrono::milliseconds interval) {
  std::lock_guard lock(threads_mutex_);
  // On a second call the new thread starts first, then `emplace` stops and joins the old one.
  polling_.emplace(
      threads::start_named_jthread("tessmar-events", [dispatcher = dispatcher_, interval](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock lock(m);
        // The predicate is constantly false, so the wait answers false on a time-out and on a stop
        // alike; the check inside tells them apart.
        while (!wake.wait_for(lock, stop, interval, [] { return false; })) {
          if (stop.stop_requested()) return;
          dispatcher->flush(stop);
        }
      }));
}

void KitemetricsClient::flush_blocking_with_timeout(std::chrono::milliseconds limit) {
  // Shared with the worker, which may set the promise after this call has returned.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  std::jthread worker =
      threads::start_named_jthread("tessmar-evflush", [dispatcher = dispatcher_, done](std::stop_token stop) {
        dispatcher->flush(stop);
        done->set_value();
      });
  if (finished.wait_for(limit) == std::future_status::ready) return;  // the worker is joined here
  worker.request_stop();
  log::debug(log::targets::kKitemetricsClient, "analytics flush timed out after {}", duration_text(limit));
  std::lock_guard lock(threads_mutex_);
  // Left in the local variable, the thread would be joined on return and the limit would not hold.
  abandoned_.push_back(std::move(worker));
}

}  // namespace tessmar::kitemetrics
