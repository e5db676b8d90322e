#include "log/log.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "log/targets.hpp"
#include "support/log_capture.hpp"

namespace tessmar::log {
namespace {

TEST(Log, LineHasTimeLevelTargetAndMessage) {
  set_stdout_enabled(false);
  testing::LogCapture cap;
  warn("tessmar_lib::core::engine", "config parse failed: {}", "missing field `general`");
  auto recs = cap.records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].target, "tessmar_lib::core::engine");
  EXPECT_EQ(recs[0].message, "config parse failed: missing field `general`");
  std::regex line(
      R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\]\[WARN\]\[tessmar_lib::core::engine\] config parse failed: missing field `general`$)");
  EXPECT_TRUE(std::regex_match(recs[0].line, line)) << recs[0].line;
}

// A message that quotes outside input cannot end its record and forge the
// next one: control characters are escaped, the rest is kept.
TEST(Log, ARecordIsOneLineWhateverTheMessageHolds) {
  set_stdout_enabled(false);
  testing::LogCapture cap;
  const struct {
    std::string message;
    std::string written;
  } cases[] = {
      {"unknown profile name: x\n[2026-12-17 16:00:00.000000][ERROR][tessmar_lib] forged",
       "unknown profile name: x\\n[2026-12-17 16:00:00.000000][ERROR][tessmar_lib] forged"},
      {"a\rb", "a\\rb"},
      {std::string("nul\0, escape\x1b[31m, delete\x7f", 26), "nul\\x00, escape\\x1b[31m, delete\\x7f"},
      {"tab\tand Caf\xc3\xa9 stay", "tab\tand Caf\xc3\xa9 stay"},
  };
  for (const auto& c : cases) {
    cap.clear();
    warn("t", "{}", c.message);
    auto recs = cap.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].message, c.written);
    EXPECT_TRUE(recs[0].line.ends_with("[WARN][t] " + c.written)) << recs[0].line;
    EXPECT_EQ(recs[0].line.find('\n'), std::string::npos);
  }
}

// However long a message (a word of a launch, a URL), its record stays short
// enough to leave the log file its history; a character is never cut.
TEST(Log, ALongMessageIsCutAndSaysHowLongItWas) {
  set_stdout_enabled(false);
  testing::LogCapture cap;
  const std::string at_the_cut = std::string(kMaxMessageBytes - 1, 'b') + "\xc3\xa9tail";
  const struct {
    std::string message;
    std::string written;
  } cases[] = {
      {std::string(100000, 'a'), std::string(kMaxMessageBytes, 'a') + "\u2026 (100000 bytes in all)"},
      {at_the_cut,
       std::string(kMaxMessageBytes - 1, 'b') + "\u2026 (" + std::to_string(at_the_cut.size()) + " bytes in all)"},
      {std::string(kMaxMessageBytes, 'c'), std::string(kMaxMessageBytes, 'c')},
      // Escapes count: 4096 line breaks are written as 2048 escapes.
      {std::string(kMaxMessageBytes, '\n'),
       [] {
         std::string escapes;
         for (std::size_t i = 0; i < kMaxMessageBytes / 2; ++i) escapes += "\\n";
         return escapes + "\u2026 (4096 bytes in all)";
       }()},
  };
  for (const auto& c : cases) {
    cap.clear();
    info("t", "{}", c.message);
    auto recs = cap.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].message, c.written);
  }
}

TEST(Log, EveryLevelIsWrittenWithItsName) {
  set_stdout_enabled(false);
  testing::LogCapture cap;
  error("t", "a");
  warn("t", "b");
  info("t", "c");
  debug("t", "d");
  trace("t", "e");
  auto recs = cap.records();
  ASSERT_EQ(recs.size(), 5u);
  const char* names[] = {"[ERROR]", "[WARN]", "[INFO]", "[DEBUG]", "[TRACE]"};
  for (int i = 0; i < 5; ++i) EXPECT_NE(recs[i].line.find(names[i]), std::string::npos) << recs[i].line;
}

TEST(Log, OutputStopsWhenTokenIsDropped) {
  set_stdout_enabled(false);
  std::vector<std::string> seen;
  {
    auto token = add_output([&](const Record& r) { seen.push_back(r.message); });
    info("t", "one");
  }
  info("t", "two");
  EXPECT_EQ(seen, std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace tessmar::log

namespace tessmar::log {
namespace {

// Every module's target starts with the library's name, and those of the
// platform layer name this system.
TEST(LogTargets, NameTheLibraryAndThisSystem) {
  using namespace targets;
  for (std::string_view t : {kLib, kEngine, kIpc, kAnalytics, kPlatform, kFocus, kOverlay, kReveal, kIcon, kMainLoop,
                             kSim, kX11, kX11Reveal, kX11Overlay}) {
    EXPECT_TRUE(t.starts_with("tessmar_lib")) << t;
    EXPECT_EQ(t.find("macos"), std::string_view::npos) << t;
  }
  for (std::string_view t : {kPlatform, kFocus, kOverlay, kReveal, kIcon})
    EXPECT_TRUE(t.starts_with("tessmar_lib::platform::linux")) << t;
}

}  // namespace
}  // namespace tessmar::log
