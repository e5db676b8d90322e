/*
 * Runs the dispatcher against a loopback HTTP server whose handler picks each reply, then checks
 * the requests received, the log lines and what is still queued. Each event carries a number "n",
 * so order, loss and repetition can be read off lists of numbers. The tests cover batching, the
 * reply rules, the time limit, a full queue, stopping and concurrent use.
 */
#include "kitemetrics/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "log/targets.hpp"
#include "support/log_capture.hpp"
#include "support/loopback_http_server.hpp"

namespace tessmar::kitemetrics {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using namespace std::chrono_literals;

const SystemProperties kProps{.os_name = "Debian GNU/Linux",
                              .os_version = "12",
                              .locale = "en-US",
                              .engine_version = "2.50.6"};

std::shared_ptr<EventDispatcher> dispatcher_for(const LoopbackHttpServer& server, DispatcherLimits limits = {}) {
  auto config = Config::create("A-QZ-5163072941", {.host = server.base_url()});
  EXPECT_TRUE(config);
  auto d = EventDispatcher::create(*config, kProps, limits);
  EXPECT_TRUE(d) << d.error();
  return *d;
}

nlohmann::json event(int n) { return {{"eventName", "e"}, {"n", n}}; }

void enqueue_range(EventDispatcher& d, int from, int to) {
  for (int i = from; i < to; ++i) d.enqueue(event(i));
}

// The "n" of every event of a request body, in order.
std::vector<int> numbers(const ReceivedRequest& r) {
  std::vector<int> out;
  for (const auto& e : nlohmann::json::parse(r.body)) out.push_back(e.at("n").get<int>());
  return out;
}

// Empties the queue, so it has to be a test's last look at it. The 100000 exceeds the default
// capacity of 10000, so one call takes everything.
std::vector<int> queued_numbers(EventDispatcher& d) {
  std::vector<int> out;
  for (const auto& e : d.dequeue_many(100000)) out.push_back(e.at("n").get<int>());
  return out;
}

// Half-open: iota(0, 25) is 0 to 24, the first full batch.
std::vector<int> iota(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST(KitemetricsDispatcher, SendsBatchesOfAtMost25InQueueOrderWithTheServiceHeaders) {
  LoopbackHttpServer server;
  auto d = dispatcher_for(server);
  enqueue_range(*d, 0, 60);
  d->flush();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(numbers(requests[0]), iota(0, 25));
  EXPECT_EQ(numbers(requests[1]), iota(25, 50));
  EXPECT_EQ(numbers(requests[2]), iota(50, 60));
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v0/events");
    EXPECT_EQ(r.header("App-Key"), "A-QZ-5163072941");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("User-Agent"), "Debian GNU/Linux/12 WebKit/2.50.6 en-US");
  }
  EXPECT_TRUE(d->is_empty());
}

TEST(KitemetricsDispatcher, A503KeepsEveryBatchInItsOrderBehindNewerEvents) {
  testing::LogCapture logs;
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.status = 503}; });
  auto d = dispatcher_for(server);
  // Three batches fail and rejoin the queue as 0 to 59 when the flush ends; event 100 comes later
  // and so stands last.
  enqueue_range(*d, 0, 60);
  d->flush();
  EXPECT_EQ(server.requests().size(), 3u) << "every batch is tried once";
  EXPECT_EQ(logs.count("failed to track_event with status code 503 Service Unavailable"), 3u);
  d->enqueue(event(100));  // tracked after the flush
  std::vector<int> expected = iota(0, 60);
  expected.push_back(100);
  EXPECT_EQ(queued_numbers(*d), expected);
}

TEST(KitemetricsDispatcher, A400DropsOnlyThatBatch) {
  std::atomic<int> calls = 0;
  // Only the second request, events 25 to 49, gets the 400; that leaves one batch of 25 and the
  // last one of 10 to be logged as sent.
  LoopbackHttpServer server([&](const ReceivedRequest&) { return CannedReply{.status = ++calls == 2 ? 400 : 200}; });
  testing::LogCapture logs;
  auto d = dispatcher_for(server);
  enqueue_range(*d, 0, 60);
  d->flush();
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_TRUE(d->is_empty());
  EXPECT_EQ(logs.count("failed to track_event with status code 400 Bad Request"), 1u);
  EXPECT_EQ(logs.count("sent 25 tracking events"), 1u);
  EXPECT_EQ(logs.count("sent 10 tracking events"), 1u);
}

TEST(KitemetricsDispatcher, StatusRules) {
  // The flag says whether the three events are still queued after the flush. Several values sit at
  // the edges of the ranges: 299 counts as sent, 499 is dropped, 500 and 599 are kept.
  const std::vector<std::pair<int, bool>> cases = {{200, false}, {204, false}, {299, false}, {302, false},
                                                   {404, false}, {499, false}, {500, true},  {599, true}};
  for (const auto& [status, kept] : cases) {
    LoopbackHttpServer server([status](const ReceivedRequest&) { return CannedReply{.status = status}; });
    auto d = dispatcher_for(server);
    enqueue_range(*d, 0, 3);
    d->flush();
    EXPECT_EQ(d->size(), kept ? 3u : 0u) << status;
  }
}

TEST(KitemetricsDispatcher, ASlowServiceHitsTheRequestTimeLimitAndTheBatchIsKept) {
  testing::LogCapture logs;
  // The held reply makes both batches, of 25 and 5 events, run into the 150 ms limit one after the
  // other; a timeout is a missing reply, which keeps the batch.
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.hold = true}; });
  auto d = dispatcher_for(server, {.request_timeout = 150ms});
  enqueue_range(*d, 0, 30);
  d->flush();
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(queued_numbers(*d), iota(0, 30));
  EXPECT_EQ(logs.count("failed to track_event: Timeout was reached"), 2u);
}

TEST(KitemetricsDispatcher, NoServiceKeepsTheBatch) {
  std::string url;
  {
    // Used only to get an address whose server is gone once the block ends, so the request fails
    // without a status.
    LoopbackHttpServer gone;
    url = gone.base_url();
  }
  auto config = Config::create("A-QZ-1", {.host = url});
  auto d = *EventDispatcher::create(*config, kProps);
  enqueue_range(*d, 0, 2);
  d->flush();
  EXPECT_EQ(d->size(), 2u);
}

TEST(KitemetricsDispatcher, AnEmptyQueueSendsNothing) {
  testing::LogCapture logs;
  LoopbackHttpServer server;
  dispatcher_for(server)->flush();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(logs.messages_of(log::targets::kKitemetricsDispatcher),
            (std::vector<std::string>{"flushing tracking events", "nothing to send"}));
  for (const auto& r : logs.records()) EXPECT_EQ(r.level, log::Level::Trace);
}

TEST(KitemetricsDispatcher, TheQueueDropsItsOldestBeyondItsCapacityAndSaysSoOncePerFlush) {
  testing::LogCapture logs;
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.status = 503}; });
  auto d = dispatcher_for(server, {.queue_capacity = 30});
  // Numbers 0 to 14 are trimmed on the way in, which leaves 15 to 44.
  enqueue_range(*d, 0, 45);
  EXPECT_EQ(d->size(), 30u);
  d->flush();
  EXPECT_EQ(logs.count("dropped the 15 oldest tracking events: the queue holds at most 30"), 1u);
  // The 30 events returned by the first flush just fill the queue, so nothing is trimmed and the
  // counter is still 0.
  d->flush();
  EXPECT_EQ(logs.count("dropped the"), 1u) << "nothing more was dropped";
  EXPECT_EQ(queued_numbers(*d), iota(15, 45));
}

TEST(KitemetricsDispatcher, AStoppedFlushDiscardsItsBatchesAndLeavesTheRest) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.hold = true}; });
  auto d = dispatcher_for(server);
  enqueue_range(*d, 0, 60);
  std::stop_source stop;
  std::jthread flusher([&] { d->flush(stop.get_token()); });
  // Waiting for the first request makes sure that events 0 to 24 have left the queue before the
  // stop; an earlier stop could leave all 60 in place.
  ASSERT_TRUE(server.wait_for_requests(1));
  stop.request_stop();
  flusher.join();
  EXPECT_EQ(queued_numbers(*d), iota(25, 60));
}

TEST(KitemetricsDispatcher, EightThreadsTrackingWhileFlushesRunLoseAndRepeatNothing) {
  std::mutex m;
  // A multiset, so that a number received twice shows up as a difference.
  std::multiset<int> received;
  std::atomic<int> calls = 0;
  LoopbackHttpServer server([&](const ReceivedRequest& r) {
    // Every third request fails with a server error: its batch must come back.
    if (++calls % 3 == 0) return CannedReply{.status = 502};
    std::lock_guard lock(m);
    for (int n : numbers(r)) received.insert(n);
    return CannedReply{};
  });
  auto d = dispatcher_for(server);
  // 1200 events in total, well below the default capacity of 10000, so trimming cannot cause a
  // loss here.
  constexpr int kThreads = 8, kEach = 150;
  std::atomic<bool> tracking = true;
  std::jthread flusher([&] {
    while (tracking) d->flush();
  });
  std::vector<std::jthread> trackers;
  for (int t = 0; t < kThreads; ++t) {
    trackers.emplace_back([&, t] { enqueue_range(*d, t * kEach, (t + 1) * kEach); });
  }
  // Destroying the jthreads joins them, so every event has been enqueued from here on.
  trackers.clear();
  std::jthread second([&] { d->flush(); });
  second.join();
  tracking = false;
  // A running flush holds kept batches outside the queue, where is_empty() cannot see them, so it
  // must finish before the loop below drains the rest. That loop repeats because every third
  // request still fails.
  flusher.join();
  while (!d->is_empty()) d->flush();
  std::multiset<int> expected;
  for (int i = 0; i < kThreads * kEach; ++i) expected.insert(i);
  EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace tessmar::kitemetrics
