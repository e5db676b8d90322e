/*
 * The death tests run each failure in a child process, because the hook and the log folder are
 * process-wide, set up once, and the failure ends the process. Child and parent share only the
 * temporary folder: the child installs the hook and fails, the parent checks how it ended, then
 * parses the panic.log left behind. A child that survives its failure by mistake mostly reaches
 * std::_Exit(0), which the expected signal or exit code rejects. The last test stays in the test
 * process, since it only turns caught exceptions into messages.
 */
#include "infra/panic/crash_hook.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "infra/panic/panic_log.hpp"
#include "support/case_names.hpp"
#include "support/infra/panic/record_parser.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::panic {
namespace {

using tessmar::testing::TempDir;
using testing::Record;

// A file that does not parse fails the test here and yields an empty list, so the caller's check
// on the number of records stops before indexing. ASSERT_TRUE cannot be used in a function that
// returns a value.
std::vector<Record> records_in(const TempDir& tmp) {
  auto text = TempDir::read(tmp / "panic.log");
  auto records = testing::parse_records(text);
  EXPECT_TRUE(records) << "not a sequence of whole records:\n" << text;
  return records ? *records : std::vector<Record>{};
}

[[noreturn]] void fail_uncaught(const char* what) { throw std::runtime_error(what); }

// One of our threads whose body fails: its top catches, records and ends it.
void failing_thread_top(const char* what) {
  try {
    fail_uncaught(what);
  } catch (...) {
    // The default argument is evaluated at this call, so the recorded location names this file.
    // The call must stay inside the catch block, where the exception is still the current one.
    record_caught_exception();
  }
}

// A write to an address nothing is mapped at, hidden from the optimiser.
void write_to_bad_address() {
  // 16 is the 0x10 that the expected messages end with.
  volatile std::uintptr_t bad = 16;
  *reinterpret_cast<volatile int*>(bad) = 1;
}

// Covers both routes to a record: caught at a thread's top, and uncaught through the terminate
// handler. The text matched on standard error comes from the previous terminate handler, which
// shows that the hook handed on to it.
TEST(CrashHookDeathTest, AFailureInTwoThreadsLeavesTwoRecords) {
  TempDir tmp;
  EXPECT_EXIT(
      {
        setup_panic_hook(tmp.path());
        std::thread(failing_thread_top, "first thread failed").join();
        // Uncaught: std::terminate, then the standard report and abort.
        std::thread([] { fail_uncaught("second thread failed"); }).join();
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGABRT), "second thread failed");
  auto records = records_in(tmp);
  ASSERT_EQ(records.size(), 2u);  // the abort after the report adds none
  EXPECT_EQ(records[0].kind, "PANIC");
  EXPECT_EQ(records[0].message, "first thread failed");
  EXPECT_TRUE(records[0].location.find("crash_hook_test.cpp:") != std::string::npos) << records[0].location;
  EXPECT_FALSE(records[0].frames.empty());
  EXPECT_EQ(records[1].message, "second thread failed");
  EXPECT_EQ(records[1].location, "unknown");
  EXPECT_FALSE(records[1].frames.empty());
}

TEST(CrashHookDeathTest, ConcurrentRecordsAreAppendedWhole) {
  TempDir tmp;
  constexpr int kThreads = 8;
  constexpr int kEach = 6;
  EXPECT_EXIT(
      {
        setup_panic_hook(tmp.path());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          threads.emplace_back([t] {
            // Each thread repeats a letter of its own, so text from another record inside a
            // message shows as a foreign letter or a wrong length.
            const std::string message(8192, static_cast<char>('a' + t));
            for (int i = 0; i < kEach; ++i) record_panic("unknown", message);
          });
        }
        for (auto& t : threads) t.join();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  auto records = records_in(tmp);
  // 8 threads with 6 records each make 48; a lost or merged record changes the count.
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kThreads * kEach));
  for (const auto& r : records) {
    ASSERT_EQ(r.message.size(), 8192u);
    EXPECT_EQ(r.message.find_first_not_of(r.message[0]), std::string::npos);
  }
}

TEST(CrashHookDeathTest, ATerminateWithoutTextRecordsUnknownMessage) {
  TempDir tmp;
  EXPECT_EXIT(
      {
        setup_panic_hook(tmp.path());
        try {
          // An int matches none of the typed handlers in current_exception_message(), so its
          // catch-all supplies the text. Calling std::terminate inside the catch block keeps an
          // exception current; the terminate handler therefore asks for its message instead of
          // using its own fallback.
          throw 42;
        } catch (...) {
          std::terminate();
        }
      },
      ::testing::KilledBySignal(SIGABRT), "");
  auto records = records_in(tmp);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Unknown panic message");
}

struct SignalCase {
  const char* name;
  int signal;
  void (*fail)();
  const char* message;
};

class CrashHookSignalDeathTest : public ::testing::TestWithParam<SignalCase> {};

// After writing, the handler restores the default action and the signal is raised again, so the
// child still dies of the original signal. A record written a second time on that way would break
// the count of one.
TEST_P(CrashHookSignalDeathTest, LeavesOneRecordAndDiesOfTheSignal) {
  const auto& c = GetParam();
  TempDir tmp;
  EXPECT_EXIT(
      {
        setup_panic_hook(tmp.path());
        // The expected time stamp, taken the ordinary way just before.
        tmp.write("stamp", format_timestamp(std::chrono::system_clock::now()));
        c.fail();
        std::_Exit(0);
      },
      ::testing::KilledBySignal(c.signal), "");
  const std::string after = format_timestamp(std::chrono::system_clock::now());
  auto records = records_in(tmp);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].location, "unknown");
  EXPECT_EQ(records[0].message, c.message);
  EXPECT_GE(records[0].frames.size(), 3u);
  // Between the ordinary clock's stamps before and after, to the second (the
  // zone offset is right), also across a minute's turn.
  const std::string stamp = records[0].stamp.substr(0, 19);
  // The first 19 characters, as in "2026-01-31 23:59:59", leave out the milliseconds. The fields
  // have fixed widths and run from year to second, so comparing the texts compares the times.
  EXPECT_LE(TempDir::read(tmp / "stamp").substr(0, 19), stamp);
  EXPECT_LE(stamp, after.substr(0, 19));
}

// Only the first case is a real fault, for which the kernel sets a positive si_code, so its record
// carries an address. Signals sent with raise() have no positive si_code and get none.
// std::abort() does not pass through the terminate handler, so its SIGABRT is recorded rather than
// skipped as a repeat.
INSTANTIATE_TEST_SUITE_P(Signals, CrashHookSignalDeathTest,
                         ::testing::Values(SignalCase{"Segv", SIGSEGV, write_to_bad_address,
                                                      "SIGSEGV (invalid memory reference) at address 0x10"},
                                           SignalCase{"Abort", SIGABRT, [] { std::abort(); }, "SIGABRT (aborted)"},
                                           SignalCase{"Bus", SIGBUS, [] { ::raise(SIGBUS); }, "SIGBUS (bus error)"},
                                           SignalCase{"Fpe", SIGFPE, [] { ::raise(SIGFPE); },
                                                      "SIGFPE (arithmetic exception)"}),
                         tessmar::testing::by_name);

// The handler must be in place before setup_panic_hook(), which saves the actions it replaces.
// Exit code 42 can only come from that handler, and the record is written before it is called.
TEST(CrashHookDeathTest, ThePreviousSignalHandlerStillRuns) {
  TempDir tmp;
  EXPECT_EXIT(
      {
        struct sigaction previous {};
        previous.sa_handler = [](int) { std::_Exit(42); };
        sigemptyset(&previous.sa_mask);
        ::sigaction(SIGSEGV, &previous, nullptr);
        setup_panic_hook(tmp.path());
        write_to_bad_address();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(42), "");
  EXPECT_EQ(records_in(tmp).size(), 1u);
}

// The record "one" disappears with the folder, so the single record left must come from the signal
// path, which makes the folders itself before opening the file.
TEST(CrashHookDeathTest, TheLogFolderDeletedWhileRunningIsMadeAgain) {
  TempDir tmp;
  EXPECT_EXIT(
      {
        setup_panic_hook(tmp / "logs");
        record_panic("unknown", "one");
        std::filesystem::remove_all(tmp / "logs");
        write_to_bad_address();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  auto text = TempDir::read(tmp / "logs" / "panic.log");
  auto records = testing::parse_records(text);
  ASSERT_TRUE(records) << text;
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].message, "SIGSEGV (invalid memory reference) at address 0x10");
}

TEST(CrashHook, MessagesOfCaughtFailures) {
  auto message_of = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return current_exception_message();
    }
    // Reached only when the thrower returns normally. Spelled as std::string because both returns
    // of the lambda must deduce the same type.
    return std::string("nothing thrown");
  };
  EXPECT_EQ(message_of([] { throw std::runtime_error("formatted 42"); }), "formatted 42");
  EXPECT_EQ(message_of([] { throw "static text"; }), "static text");
  EXPECT_EQ(message_of([] { throw std::string("owned text"); }), "owned text");
  EXPECT_EQ(message_of([] { throw 7; }), "Unknown panic message");
  // Outside a catch block there is no current exception, which gives the same text as an unknown
  // type.
  EXPECT_EQ(current_exception_message(), "Unknown panic message");
}

}  // namespace
}  // namespace tessmar::infra::panic
