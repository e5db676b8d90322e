/*
 * Checks the id rule on local sequences with fixed times, where results are exact, then new_id on
 * the real clock from several threads, where only order and uniqueness can be checked.
 */
#include "core/ops/new_id.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace tessmar::core::ops {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;
using Clock = std::chrono::system_clock;

TEST(NewId, LowercaseHexOfNanosecondsThenStrictlyIncreasing) {
  IdSequence seq;
  EXPECT_EQ(seq.next("rule", Clock::time_point(nanoseconds(0xabc))), "rule-abc");
  EXPECT_EQ(seq.next("rule", Clock::time_point(nanoseconds(0xabc))), "rule-abd");  // clock did not move
  // The sequence is shared by all prefixes: a new prefix still moves the stamp on.
  EXPECT_EQ(seq.next("trigger", Clock::time_point(nanoseconds(0xabc))), "trigger-abe");
  EXPECT_EQ(seq.next("rule", Clock::time_point(nanoseconds(0x10))), "rule-abf");  // clock went back
  EXPECT_EQ(seq.next("rule", Clock::time_point(nanoseconds(0x1000))), "rule-1000");
  // 1700000000 s is 1.7e18 ns, or 0x17979cfe362a0000.
  EXPECT_EQ(seq.next("profile", Clock::time_point(seconds(1700000000))), "profile-17979cfe362a0000");
}

TEST(NewId, BeforeTheEpochCountsAsZero) {
  IdSequence seq;
  // Clamped to 0, which counts as a used stamp, so the next id is 1.
  EXPECT_EQ(seq.next("p", Clock::time_point(seconds(-5))), "p-0");
  EXPECT_EQ(seq.next("p", Clock::time_point(seconds(-5))), "p-1");
  EXPECT_EQ(seq.next("p", Clock::time_point(nanoseconds(0))), "p-2");
}

TEST(NewId, ProcessWideIdsNeverRepeatAcrossThreads) {
  // Sized up front, so the references the threads hold stay valid and each thread fills its own
  // list.
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  for (auto& out : made)
    threads.emplace_back([&out] {
      for (int i = 0; i < 500; ++i) out.push_back(new_id("profile"));
    });
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& out : made) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i].rfind("profile-", 0), 0u);
      if (i > 0) {
        // same length or longer, and greater: ids of one thread increase
        const auto& a = out[i - 1];
        const auto& b = out[i];
        // Length goes first because there are no leading zeros: as text, "ff" sorts after "100".
        EXPECT_TRUE(a.size() < b.size() || (a.size() == b.size() && a < b)) << a << " " << b;
      }
      all.insert(out[i]);
    }
  }
  // 4 threads times 500 ids; one repeat would make the set smaller.
  EXPECT_EQ(all.size(), 2000u);
}

}  // namespace
}  // namespace tessmar::core::ops
