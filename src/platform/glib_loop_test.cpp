#include "platform/glib_loop.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "support/patience.hpp"

namespace tessmar::platform {
namespace {

using namespace std::chrono_literals;

// A GLib loop running on a thread of its own for the test's duration.
class RunningLoop {
 public:
  RunningLoop() : loop(GLibLoop::ContextKind::Own) {
    thread = std::thread([this] { loop.run(); });
    // Wait until the loop thread has taken over.
    std::promise<void> started;
    auto f = started.get_future();
    loop.post([&] { started.set_value(); });
    f.wait_for(tessmar::testing::kPatience);
  }
  ~RunningLoop() {
    loop.quit();
    thread.join();
  }

  // Posts a task and waits (up to a generous limit) until the loop ran it.
  bool sync() {
    auto done = std::make_shared<std::promise<void>>();
    auto f = done->get_future();
    if (!loop.post([done] { done->set_value(); })) return false;
    return f.wait_for(tessmar::testing::kPatience) == std::future_status::ready;
  }

  GLibLoop loop;
  std::thread thread;
};

TEST(GLibLoop, KeepsStrictFifoOrderAcrossPostingThreads) {
  RunningLoop running;
  std::mutex post_mutex;
  std::vector<int> posted;
  std::vector<int> ran;  // touched only on the loop thread
  auto poster = [&](int base) {
    for (int i = 0; i < 500; ++i) {
      std::lock_guard lock(post_mutex);
      const int tag = base + i;
      posted.push_back(tag);
      running.loop.post([&ran, tag] { ran.push_back(tag); });
    }
  };
  std::thread a(poster, 0);
  std::thread b(poster, 10000);
  a.join();
  b.join();
  ASSERT_TRUE(running.sync());
  EXPECT_EQ(ran, posted);
}

TEST(GLibLoop, TasksPostedByTasksRunAfterTheQueuedOnes) {
  RunningLoop running;
  std::vector<int> ran;
  // Hold the loop until both tasks are queued.
  std::promise<void> gate;
  running.loop.post([f = gate.get_future().share()] { f.wait(); });
  running.loop.post([&] {
    ran.push_back(1);
    running.loop.post([&] { ran.push_back(3); });
  });
  running.loop.post([&] { ran.push_back(2); });
  gate.set_value();
  ASSERT_TRUE(running.sync());  // task 3 is queued behind this marker
  ASSERT_TRUE(running.sync());
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(GLibLoop, TheRunningThreadIsTheMainThread) {
  RunningLoop running;
  EXPECT_FALSE(running.loop.is_main_thread());
  bool inside = false;
  running.loop.post([&] { inside = running.loop.is_main_thread(); });
  ASSERT_TRUE(running.sync());
  EXPECT_TRUE(inside);
}

TEST(GLibLoop, TimersFireInDueOrderOnTheMainThread) {
  RunningLoop running;
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> fired;
  bool on_main = true;
  auto note = [&](int n) {
    return [&, n] {
      std::lock_guard lock(m);
      on_main = on_main && running.loop.is_main_thread();
      fired.push_back(n);
      cv.notify_all();
    };
  };
  // The timer posted second is due first unless this thread stalled between
  // the two posts for longer than their difference (a busy machine): such a
  // round proves nothing and is run again.
  const auto deadline = std::chrono::steady_clock::now() + tessmar::testing::kPatience;
  for (;;) {
    {
      std::lock_guard lock(m);
      fired.clear();
    }
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(running.loop.post_after(60ms, note(2)));
    ASSERT_TRUE(running.loop.post_after(10ms, note(1)));
    const bool conclusive = std::chrono::steady_clock::now() - before < 50ms;
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, tessmar::testing::kPatience, [&] { return fired.size() == 2; }));
    if (conclusive) {
      EXPECT_EQ(fired, (std::vector<int>{1, 2}));
      break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the two timers were never posted within 50 ms";
  }
  EXPECT_TRUE(on_main);
}

TEST(GLibLoop, QuitEndsRunAndLaterPostsFail) {
  GLibLoop loop(GLibLoop::ContextKind::Own);
  std::thread t([&] { loop.run(); });
  loop.post([&] { loop.quit(); });
  t.join();  // run() returned
  EXPECT_TRUE(loop.stopped());
  EXPECT_FALSE(loop.post([] {}));
  EXPECT_FALSE(loop.post_after(1ms, [] {}));
  EXPECT_EQ(loop.watch_fd(0, [] { return false; }), 0u);
}

// What a queued task holds belongs to the main thread: a quit from another
// thread leaves the dropping of the tasks still queued to the loop's thread.
TEST(GLibLoop, TasksQueuedWhenAnotherThreadQuitsAreDroppedOnTheLoopsThread) {
  GLibLoop loop(GLibLoop::ContextKind::Own);
  std::promise<std::thread::id> running_on;
  std::promise<void> quit_called;
  auto running = running_on.get_future();
  auto quit_future = quit_called.get_future().share();
  std::thread t([&] { loop.run(); });
  // The first task holds the loop until the test quit it.
  ASSERT_TRUE(loop.post([&running_on, quit_future] {
    running_on.set_value(std::this_thread::get_id());
    quit_future.wait();
  }));
  ASSERT_EQ(running.wait_for(tessmar::testing::kPatience), std::future_status::ready);
  std::promise<std::thread::id> dropped_on;
  auto dropped = dropped_on.get_future();
  auto held = std::shared_ptr<int>(new int(0), [&dropped_on](int* p) {
    delete p;
    dropped_on.set_value(std::this_thread::get_id());
  });
  ASSERT_TRUE(loop.post([held = std::move(held)] { ADD_FAILURE() << "a task ran after quit"; }));
  loop.quit();
  quit_called.set_value();
  t.join();
  ASSERT_EQ(dropped.wait_for(0ms), std::future_status::ready);
  EXPECT_EQ(dropped.get(), running.get());
}

TEST(GLibLoop, QuitBeforeRunMakesRunReturnAtOnce) {
  GLibLoop loop(GLibLoop::ContextKind::Own);
  bool ran = false;
  loop.post([&] { ran = true; });
  loop.quit();
  loop.run();
  EXPECT_FALSE(ran);
}

TEST(GLibLoop, PendingTimersNeverFireAfterQuit) {
  bool fired = false;
  {
    RunningLoop running;
    ASSERT_TRUE(running.loop.post_after(100000ms, [&] { fired = true; }));
  }
  EXPECT_FALSE(fired);
}

TEST(GLibLoop, WatchesAFileDescriptorUntilTheCallbackDeclines) {
  RunningLoop running;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::mutex m;
  std::condition_variable cv;
  std::vector<char> got;
  bool on_main = false;
  const auto id = running.loop.watch_fd(fds[0], [&] {
    char c = 0;
    if (read(fds[0], &c, 1) != 1) return false;
    std::lock_guard lock(m);
    got.push_back(c);
    on_main = running.loop.is_main_thread();
    cv.notify_all();
    return c != 'z';  // 'z' ends the watch
  });
  ASSERT_NE(id, 0u);
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, tessmar::testing::kPatience, [&] { return got.size() == 1; }));
  }
  ASSERT_EQ(write(fds[1], "z", 1), 1);
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, tessmar::testing::kPatience, [&] { return got.size() == 2; }));
  }
  // The watch has ended: a further byte stays unread.
  ASSERT_EQ(write(fds[1], "q", 1), 1);
  ASSERT_TRUE(running.sync());
  ASSERT_TRUE(running.sync());
  {
    std::lock_guard lock(m);
    EXPECT_EQ(got, (std::vector<char>{'a', 'z'}));
    EXPECT_TRUE(on_main);
  }
  running.loop.unwatch_fd(id);  // harmless for an ended watch
  close(fds[0]);
  close(fds[1]);
}

TEST(GLibLoop, UnwatchStopsTheCallbacks) {
  RunningLoop running;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int calls = 0;
  const auto id = running.loop.watch_fd(fds[0], [&] {
    ++calls;
    return true;
  });
  running.loop.unwatch_fd(id);
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  ASSERT_TRUE(running.sync());
  ASSERT_TRUE(running.sync());
  EXPECT_EQ(calls, 0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace tessmar::platform
