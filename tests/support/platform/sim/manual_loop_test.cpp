/*
 * Checks the hand-driven loop from the outside: the order in which tasks and timers run, the
 * virtual time they see, what stopping does, which thread counts as the main one, and how a
 * throwing task is handled. The tasks write to local variables, which the tests inspect after
 * run_pending() or advance() has returned.
 */
#include "support/platform/sim/manual_loop.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log/log.hpp"
#include "support/log_capture.hpp"

namespace tessmar::platform::sim {
namespace {

using std::chrono::milliseconds;

TEST(ManualLoop, RunsTasksInPostingOrderIncludingTasksPostedByTasks) {
  ManualLoop loop;
  std::vector<std::string> ran;
  // "a" posts "c" while "b" is already queued, so "c" lands behind "b" and the one run counts 3
  // tasks.
  loop.post([&] {
    ran.push_back("a");
    loop.post([&] { ran.push_back("c"); });
  });
  loop.post([&] { ran.push_back("b"); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(loop.run_pending(), 3u);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(loop.run_pending(), 0u);
}

TEST(ManualLoop, AcceptsMoveOnlyTasks) {
  ManualLoop loop;
  auto value = std::make_unique<int>(7);
  int seen = 0;
  // The captured unique_ptr makes the lambda impossible to copy, so this compiles only if a task
  // can be stored and run by moving it.
  loop.post([v = std::move(value), &seen] { seen = *v; });
  loop.run_pending();
  EXPECT_EQ(seen, 7);
}

TEST(ManualLoop, KeepsFifoOrderForTasksPostedFromOtherThreads) {
  ManualLoop loop;
  std::vector<int> ran;
  std::thread t([&] {
    // The other thread only posts; the pushes to ran happen later in run_pending() on the test
    // thread, so the vector needs no lock.
    for (int i = 0; i < 100; ++i) loop.post([&ran, i] { ran.push_back(i); });
  });
  t.join();
  loop.run_pending();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

TEST(ManualLoop, TimersFireByVirtualTimeInDueOrder) {
  ManualLoop loop;
  std::vector<std::string> ran;
  std::vector<milliseconds> at;
  auto note = [&](std::string what) {
    return [&, what] {
      ran.push_back(what);
      at.push_back(loop.now());
    };
  };
  loop.post_after(milliseconds(300), note("late"));
  loop.post_after(milliseconds(100), note("early-1"));
  loop.post_after(milliseconds(100), note("early-2"));
  loop.post(note("task"));

  // One step short of the first due time: the plain task runs, but no timer does.
  loop.advance(milliseconds(99));
  EXPECT_EQ(ran, (std::vector<std::string>{"task"}));
  EXPECT_EQ(loop.now(), milliseconds(99));

  // 99 + 1 reaches 100, where both early timers are due; their sequence numbers settle the tie.
  loop.advance(milliseconds(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"task", "early-1", "early-2"}));
  EXPECT_EQ(at[1], milliseconds(100));

  loop.advance(milliseconds(1000));
  EXPECT_EQ(ran.back(), "late");
  // A timer sees its own due time, 300, although the whole step ends at 1100.
  EXPECT_EQ(at.back(), milliseconds(300));
  EXPECT_EQ(loop.now(), milliseconds(1100));
  EXPECT_EQ(loop.pending_timers(), 0u);
}

TEST(ManualLoop, TimersSetByTimersFireWithinTheSameAdvance) {
  ManualLoop loop;
  std::vector<std::string> ran;
  // Fires at 50, so the timers it sets are due at 100 and 550. The step ends at 200, which takes
  // in the first and leaves the second pending.
  loop.post_after(milliseconds(50), [&] {
    ran.push_back("fade-step-1");
    loop.post([&] { ran.push_back("posted"); });
    loop.post_after(milliseconds(50), [&] { ran.push_back("fade-step-2"); });
    loop.post_after(milliseconds(500), [&] { ran.push_back("too-late"); });
  });
  loop.advance(milliseconds(200));
  EXPECT_EQ(ran, (std::vector<std::string>{"fade-step-1", "posted", "fade-step-2"}));
  EXPECT_EQ(loop.pending_timers(), 1u);
}

TEST(ManualLoop, StopDropsQueuedWorkAndRefusesNewWork) {
  ManualLoop loop;
  int ran = 0;
  loop.post([&] { ++ran; });
  loop.post_after(milliseconds(10), [&] { ++ran; });
  loop.stop();
  EXPECT_TRUE(loop.stopped());
  EXPECT_FALSE(loop.post([&] { ++ran; }));
  EXPECT_FALSE(loop.post_after(milliseconds(1), [&] { ++ran; }));
  EXPECT_EQ(loop.run_pending(), 0u);
  loop.advance(milliseconds(100));
  EXPECT_EQ(ran, 0);
}

TEST(ManualLoop, StopInsideATaskEndsTheRun) {
  ManualLoop loop;
  int ran = 0;
  loop.post([&] {
    ++ran;
    loop.stop();
  });
  // Still queued when the first task stops the loop, so it is dropped and the count stays 1.
  loop.post([&] { ++ran; });
  EXPECT_EQ(loop.run_pending(), 1u);
  EXPECT_EQ(ran, 1);
}

TEST(ManualLoop, TheRunningThreadIsTheMainThread) {
  ManualLoop loop;
  EXPECT_TRUE(loop.is_main_thread());
  bool other_is_main = true;
  std::thread([&] { other_is_main = loop.is_main_thread(); }).join();
  EXPECT_FALSE(other_is_main);

  bool inside = false;
  std::thread([&] {
    loop.post([&] { inside = loop.is_main_thread(); });
    // Makes the second thread the main one. Nothing hands the role back, so the test thread no
    // longer has it after the join.
    loop.run_pending();
  }).join();
  EXPECT_TRUE(inside);
  EXPECT_FALSE(loop.is_main_thread());
}

TEST(ManualLoop, AThrowingTaskIsLoggedAndTheNextOneRuns) {
  log::set_stdout_enabled(false);
  testing::LogCapture capture;
  ManualLoop loop;
  bool second = false;
  loop.post([] { throw std::runtime_error("boom"); });
  loop.post([&] { second = true; });
  // The task that threw counts as run too.
  EXPECT_EQ(loop.run_pending(), 2u);
  EXPECT_TRUE(second);
  EXPECT_TRUE(capture.contains("main-thread task failed: boom"));
}

}  // namespace
}  // namespace tessmar::platform::sim
