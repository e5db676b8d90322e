#pragma once
// The analytics plug-in's client, shared by everyone who tracks: the system
// properties (probed once), the tracking session, the event dispatcher and
// the threads that flush it (the periodic flush and bounded blocking flushes).
//
// Tracking never touches the network: `track_event` stamps the event and
// queues it. The client owns its threads; destroying it stops and joins them.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kitemetrics/config.hpp"
#include "kitemetrics/dispatcher.hpp"
#include "kitemetrics/session.hpp"
#include "kitemetrics/system_properties.hpp"
#include "result.hpp"

namespace tessmar::kitemetrics {

// What a test replaces; the defaults are this machine and its clock.
struct ClientDeps {
  std::optional<SystemProperties> system_properties{};  // probed when absent
  SystemClock clock{};                                  // the system clock when empty
  SessionRandom random{};                               // draw_session_random when empty
  DispatcherLimits limits{};
};

class KitemetricsClient {
 public:
  // Fails (fatally for the start-up) when the dispatcher cannot be built.
  static Result<std::shared_ptr<KitemetricsClient>> create(const Config& config, std::string app_version,
                                                           ClientDeps deps = {});
  KitemetricsClient(const KitemetricsClient&) = delete;
  KitemetricsClient& operator=(const KitemetricsClient&) = delete;
  ~KitemetricsClient();

  // Queues one event. With tracking disabled it succeeds and queues nothing;
  // properties that are given but are not a JSON object fail it.
  Result<void> track_event(std::string_view name, std::optional<nlohmann::json> props);

  // Checks and sends feedback; refused with "Kitemetrics client is disabled"
  // without an App Key. The opt-out of usage events does not apply.
  Result<feedback::FeedbackResponse> submit_feedback(const feedback::FeedbackPayload& payload) const;

  // Starts the periodic flush: the first one interval after the call.
  void start_polling(std::chrono::milliseconds interval);
  // One flush, waited for at most `limit`; past it the flush is abandoned
  // (its batch in flight and its kept batches are lost) and the time-out is logged.
  void flush_blocking_with_timeout(std::chrono::milliseconds limit);

  bool enabled() const { return enabled_; }
  const SystemProperties& system_properties() const { return system_properties_; }
  EventDispatcher& dispatcher() { return *dispatcher_; }

 private:
  KitemetricsClient(std::string app_version, SystemProperties properties, std::shared_ptr<EventDispatcher> dispatcher,
                    SystemClock clock, SessionRandom random, bool enabled);

  std::string app_version_;
  SystemProperties system_properties_;
  nlohmann::json system_props_json_;
  std::shared_ptr<EventDispatcher> dispatcher_;
  SystemClock clock_;
  SessionKeeper session_;
  bool enabled_;

  std::mutex threads_mutex_;
  std::optional<std::jthread> polling_;
  std::vector<std::jthread> abandoned_;  // blocking flushes past their limit, asked to stop
};

// A duration as the log writes it: "3s", "250ms", "1.5s".
std::string duration_text(std::chrono::milliseconds d);

}  // namespace tessmar::kitemetrics
