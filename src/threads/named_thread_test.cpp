/*
 * Checks thread names, stop tokens, move-only bodies and the pool's draining and exception
 * reporting. Results come back through promises, atomics or a join, so the checks do not race with
 * the threads.
 */
#include "threads/named_thread.hpp"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>

#include "threads/named_pool.hpp"

namespace tessmar::threads {
namespace {

TEST(NamedThread, TheThreadCarriesItsNameCutTo15Bytes) {
  struct Case {
    const char* asked;
    const char* kept;
  };
  // The second name has 18 bytes and loses its last three.
  for (const Case c : {Case{"tessmar-tick", "tessmar-tick"}, Case{"tessmar-focus-poll", "tessmar-focus-p"}}) {
    std::string seen;
    start_named(c.asked, [&seen] { seen = current_thread_name(); }).join();
    EXPECT_EQ(seen, c.kept) << c.asked;
  }
}

TEST(NamedThread, AJthreadIsNamedAndGetsItsStopToken) {
  std::promise<std::string> name;
  std::promise<void> stopped;
  auto t = start_named_jthread("tessmar-test", [&](std::stop_token stop) {
    name.set_value(current_thread_name());
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is never true, so only the stop request can end this wait.
    cv.wait(lock, stop, [] { return false; });
    stopped.set_value();
  });
  EXPECT_EQ(name.get_future().get(), "tessmar-test");
  t.request_stop();
  stopped.get_future().get();
}

TEST(NamedThread, AMoveOnlyBodyIsTaken) {
  std::promise<int> p;
  auto f = p.get_future();
  // A promise cannot be copied, so this compiles only if the body is moved all the way into the
  // thread.
  start_named("tessmar-test", [p = std::move(p)]() mutable { p.set_value(7); }).join();
  EXPECT_EQ(f.get(), 7);
}

TEST(NamedPool, RunsEveryQueuedTaskOnItsNamedThreadsBeforeJoining) {
  std::atomic<int> ran{0};
  std::mutex m;
  std::set<std::string> names;
  std::atomic<int> reported{0};
  {
    NamedPool pool("tessmar-worker", 2, [&] { ++reported; });
    for (int i = 0; i < 50; ++i) {
      boost::asio::post(pool.executor(), [&, i] {
        {
          std::lock_guard lock(m);
          names.insert(current_thread_name());
        }
        // Thrown before the count goes up: of 50 tasks 49 are counted and one is reported, and the
        // tasks queued behind it still run.
        if (i == 10) throw std::runtime_error("task failed");
        ++ran;
      });
    }
  }  // the destructor lets the queue drain
  EXPECT_EQ(ran.load(), 49);
  EXPECT_EQ(reported.load(), 1);
  EXPECT_EQ(names, std::set<std::string>{"tessmar-worker"});
}

}  // namespace
}  // namespace tessmar::threads
