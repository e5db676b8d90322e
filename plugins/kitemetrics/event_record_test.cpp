/*
 * Checks the JSON form of an event and what feeds it: timestamps, session ids and system
 * properties. Times are passed in as fixed points, and the session keeper takes its clock and its
 * random source as functions, so expected texts can be written out in full. The real random draw
 * and the probe of the running machine are tested just for properties that do not depend on the
 * value found.
 */
#include "kitemetrics/event_record.hpp"

#include <gtest/gtest.h>

#include "kitemetrics/session.hpp"
#include "kitemetrics/system_properties.hpp"

namespace tessmar::kitemetrics {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The cast is needed because nanoseconds do not convert implicitly to a system clock with a
// coarser tick.
system_clock::time_point at(sys_days day, nanoseconds since_midnight) {
  return system_clock::time_point(duration_cast<system_clock::duration>(day.time_since_epoch() + since_midnight));
}

TEST(KitemetricsEventRecord, Rfc3339Forms) {
  // Trailing zeros go but leading ones stay: 1500us is .001500000 and becomes .0015. The 1969 case
  // lies half a second before the epoch, so its seconds must be rounded down, not towards zero.
  const sys_days day = 2026y / March / 1d;
  const std::vector<std::pair<system_clock::time_point, std::string>> cases = {
      {at(day, 8h + 5min + 9s), "2026-03-01T08:05:09Z"},
      {at(day, 8h + 5min + 9s + 120ms), "2026-03-01T08:05:09.12Z"},
      {at(day, 23h + 59min + 59s + 999999999ns), "2026-03-01T23:59:59.999999999Z"},
      {at(day, 1ns), "2026-03-01T00:00:00.000000001Z"},
      {at(day, 1500us), "2026-03-01T00:00:00.0015Z"},
      {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
      {at(1969y / December / 31d, 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59.5Z"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(rfc3339(t), text);
}

TEST(KitemetricsEventRecord, KeysInAscendingOrderAtEveryLevel) {
  SystemProperties p{.os_name = "Debian GNU/Linux", .os_version = "12", .locale = "en-US", .engine_version = "2.50.6"};
  const auto record = event_record("dim_toggle", nlohmann::json{{"z", 1}, {"a", 2}}, "123",
                                   system_props_json(p, "0.1.0"), system_clock::time_point{});
  EXPECT_EQ(
      record.dump(),
      R"({"eventName":"dim_toggle","props":{"a":2,"z":1},"sessionId":"123","systemProps":{"appVersion":"0.1.0",)"
      R"("engineName":"WebKit","engineVersion":"2.50.6","isDebug":false,"locale":"en-US","osName":"Debian GNU/Linux",)"
      R"("osVersion":"12","sdkVersion":"kitemetrics@1.0.0"},"timestamp":"1970-01-01T00:00:00Z"})");
  // at() throws on a missing key, so this also shows that props stays present as null.
  EXPECT_TRUE(event_record("x", std::nullopt, "1", {}, {}).at("props").is_null());
}

// advance is negative for a clock set back; same_session compares with the id of the touch just
// before.
struct SessionStep {
  nanoseconds advance;
  bool same_session;
};

TEST(KitemetricsSession, GapRule) {
  // The gap is 14400 s. In the last case the second touch is 14400 s + 1 ns after the set-back but
  // just 14350 s + 1 ns after the first touch, so a new id proves that the gap counts from the
  // earlier time.
  const std::vector<std::pair<std::string, std::vector<SessionStep>>> cases = {
      {"exactly the gap keeps it", {{14400s, true}}},
      {"one nanosecond more starts a new one", {{14400s + 1ns, false}}},
      {"each event moves the last activity", {{14000s, true}, {14000s, true}, {14401s, false}}},
      {"a clock set back keeps it and moves the activity back", {{-100000s, true}, {14400s, true}, {1ns, true}}},
      {"set back then past the gap from the new time", {{-50s, true}, {14400s + 1ns, false}}},
  };
  for (const auto& [name, steps] : cases) {
    system_clock::time_point now = at(2026y / January / 5d, 10h);
    // Each new session draws another number, so two begun in the same second would still differ.
    std::uint64_t draws = 0;
    SessionKeeper keeper([&] { return now; }, [&] { return ++draws; });
    std::string id = keeper.touch();
    for (const auto& step : steps) {
      now += duration_cast<system_clock::duration>(step.advance);
      const std::string next = keeper.touch();
      EXPECT_EQ(next == id, step.same_session) << name;
      id = next;
    }
  }
}

TEST(KitemetricsSession, IdHoldsTheCreationSecondAndTheRandomPart) {
  const auto created = system_clock::time_point(1767600000s + 250ms);
  const auto session = TrackingSession::begin(created, 42);
  // The id is the whole second times 100,000,000 plus the random part: the 250 ms are dropped and
  // 42 fills the last eight digits as 00000042.
  EXPECT_EQ(session.id, "176760000000000042");
  EXPECT_EQ(std::stoull(session.id) / 100'000'000ULL, 1767600000ULL);
  // 99,999,999 is the largest part that does not carry into the seconds. A time before the epoch
  // counts as second 0, which leaves just the 7.
  EXPECT_EQ(TrackingSession::begin(created, 99'999'999).id, "176760000099999999");
  EXPECT_EQ(TrackingSession::begin(system_clock::time_point(-5s), 7).id, "7");
  for (int i = 0; i < 1000; ++i) EXPECT_LE(draw_session_random(), 99'999'999u);
}

TEST(KitemetricsSystemProperties, OsReleaseFields) {
  const auto fields = parse_os_release(
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\r\nVERSION_ID=\"12\"\n# comment\n"
      "ID=debian\nBAD LINE\nQUOTED='single'\nESC=\"a \\\"b\\\"\"\n=x\n");
  EXPECT_EQ(fields.at("NAME"), "Debian GNU/Linux");
  EXPECT_EQ(fields.at("VERSION_ID"), "12");
  EXPECT_EQ(fields.at("ID"), "debian");
  EXPECT_EQ(fields.at("QUOTED"), "single");
  EXPECT_EQ(fields.at("ESC"), "a \"b\"");
  EXPECT_FALSE(fields.contains("BAD LINE"));
  // PRETTY_NAME, NAME, VERSION_ID, ID, QUOTED and ESC; the comment, the line without "=" and the
  // one with an empty key add nothing.
  EXPECT_EQ(fields.size(), 6u);
}

TEST(KitemetricsSystemProperties, LocaleTags) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en_US.UTF-8", "en-US"},
      {"de_DE@euro", "de-DE"},
      {"zh_CN.GB18030@x", "zh-CN"},
      {"fr", "fr"},
      {"C", ""},
      {"POSIX", ""},
      {"C.UTF-8", ""},
      {"", ""},
  };
  for (const auto& [name, tag] : cases) EXPECT_EQ(locale_tag(name), tag) << name;
}

TEST(KitemetricsSystemProperties, UserAgentAndProbe) {
  SystemProperties p{.os_name = "Debian GNU/Linux", .os_version = "12", .locale = "", .engine_version = ""};
  // Empty fields keep their separators, hence the slash and the space at the end.
  EXPECT_EQ(user_agent(p), "Debian GNU/Linux/12 WebKit/ ");
  const SystemProperties here = probe_system_properties();
  EXPECT_FALSE(here.os_name.empty());
  EXPECT_EQ(here.engine_name, "WebKit");
  EXPECT_FALSE(here.is_debug);
}

}  // namespace
}  // namespace tessmar::kitemetrics
