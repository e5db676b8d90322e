/*
 * Drives reconcile and start_managed with real servers on loopback ports and checks the result,
 * the held handle and the log lines. A rig supplies settings that a test can swap between two
 * calls, which is how a change of settings is played. The matrix covers a state that starts empty
 * or running against the switch, the token and the port; the tests after it cover unreadable
 * settings, a port in use and a direct start. Servers shut down in the background, so the tests
 * wait for them before they look at the outcome or let the rig go.
 */
#include "infra/mcp/lifecycle.hpp"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "support/case_names.hpp"
#include "support/log_capture.hpp"
#include "support/patience.hpp"

namespace tessmar::infra::mcp {
namespace {

using Strings = std::vector<std::string>;

// Port 0 lets the system choose. The acceptor closes on return, which releases the port for the
// server under test.
std::uint16_t free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

struct Rig {
  Rig() { log::set_stdout_enabled(false); }
  // A started server holds a copy of the reader, and that copy points back to this rig. The wait
  // keeps the members in place until the network thread has ended. Only the handle in the state is
  // covered, so a test that starts a server by itself must stop it and wait.
  ~Rig() {
    if (state.handle) {
      state.handle->stop();
      state.handle->wait_stopped(tessmar::testing::kPatience);
    }
  }
  std::mutex mutex;
  Result<core::config::AppConfig> settings = core::config::AppConfig::defaults();
  // Takes the lock because a server may read the settings from its own threads while a test
  // replaces them.
  McpContext context{[this] {
                       std::lock_guard lock(mutex);
                       return settings;
                     },
                     "1.0.0",
                     {}};
  McpState state;
  testing::LogCapture log;

  // Starts from the defaults each time, so nothing from an earlier call carries over, not even a
  // failure stored in settings.
  void set(core::config::McpConfig mcp) {
    std::lock_guard lock(mutex);
    auto cfg = core::config::AppConfig::defaults();
    cfg.mcp = std::move(mcp);
    settings = cfg;
  }
  Strings lines() { return log.messages_of(kLogTarget); }
};

enum class Before { Empty, Running };
enum class PortIs { Same, Other };

struct ReconcileCase {
  const char* why;
  Before before;
  bool enabled;
  std::string token;
  PortIs port;
  std::string error;  // empty: success
  bool running_after;
  bool same_handle;  // the handle held before is kept
  Strings lines;     // {P} the port before, {Q} the other port
};

class Reconcile : public ::testing::TestWithParam<ReconcileCase> {};

// The 3 is the length of either key. With p = 5000, "(port {P})" becomes "(port 5000)"; digits
// never form a key again, so the loop ends.
std::string with_ports(std::string s, std::uint16_t p, std::uint16_t q) {
  for (auto [key, port] : {std::pair{"{P}", p}, std::pair{"{Q}", q}})
    for (auto at = s.find(key); at != std::string::npos; at = s.find(key)) s.replace(at, 3, std::to_string(port));
  return s;
}

TEST_P(Reconcile, BringsTheServerInLineWithTheSettings) {
  const ReconcileCase& c = GetParam();
  Rig rig;
  const std::uint16_t p = free_port();
  // The first port is already released, so the system may hand it out again; the loop makes sure
  // the two differ.
  std::uint16_t q = free_port();
  while (q == p) q = free_port();
  std::shared_ptr<const McpHandle> before;
  // The running server comes from a real reconcile, so its handle holds the port just as it would
  // in use.
  if (c.before == Before::Running) {
    rig.set({.enabled = true, .port = p, .token = "old-token", .allowed_tools = std::nullopt});
    ASSERT_TRUE(reconcile(rig.context, rig.state));
    before = rig.state.handle;
    ASSERT_TRUE(before);
    // Drops the listening line of the first start, so that the expected lines belong to the second
    // reconcile alone.
    rig.log.clear();
  }
  rig.set(
      {.enabled = c.enabled, .port = c.port == PortIs::Same ? p : q, .token = c.token, .allowed_tools = std::nullopt});
  auto r = reconcile(rig.context, rig.state);
  if (c.error.empty()) {
    EXPECT_TRUE(r) << c.why << ": " << r.error();
  } else {
    ASSERT_FALSE(r) << c.why;
    EXPECT_EQ(r.error(), c.error) << c.why;
  }
  EXPECT_EQ(rig.state.running(), c.running_after) << c.why;
  // The second operand keeps two empty handles from counting as the same one: a row that starts
  // empty and stays off compares null with null and must give false.
  EXPECT_EQ(rig.state.handle == before && before, c.same_handle) << c.why;
  if (before && !c.same_handle) {
    EXPECT_TRUE(before->wait_stopped(tessmar::testing::kPatience)) << "the old server stopped";
  }
  Strings expected;
  for (const auto& l : c.lines) expected.push_back(with_ports(l, p, q));
  auto lines = rig.lines();
  // The old server's last line comes from its own thread; it is checked apart.
  std::erase_if(lines, [](const std::string& l) { return l.starts_with("mcp server stopped"); });
  EXPECT_EQ(lines, expected) << c.why;
}

const std::string kEmpty(kTokenEmpty);

INSTANTIATE_TEST_SUITE_P(
    Matrix, Reconcile,
    ::testing::Values(
        ReconcileCase{"off by default", Before::Empty, false, "", PortIs::Same, "", false, false, {}},
        ReconcileCase{"off with a token", Before::Empty, false, "t", PortIs::Same, "", false, false, {}},
        ReconcileCase{"on without a token", Before::Empty, true, "", PortIs::Same, kEmpty, false, false, {}},
        ReconcileCase{
            "on with a blank token", Before::Empty, true, " \t\u3000", PortIs::Same, kEmpty, false, false, {}},
        ReconcileCase{"on with a token",
                      Before::Empty,
                      true,
                      "t",
                      PortIs::Same,
                      "",
                      true,
                      false,
                      {"mcp server listening on 127.0.0.1:{P}/mcp"}},
        ReconcileCase{"unchanged", Before::Running, true, "old-token", PortIs::Same, "", true, true, {}},
        ReconcileCase{"token rotated", Before::Running, true, "new-token", PortIs::Same, "", true, true, {}},
        ReconcileCase{"token with blanks around it", Before::Running, true, " t ", PortIs::Same, "", true, true, {}},
        ReconcileCase{"switched off",
                      Before::Running,
                      false,
                      "old-token",
                      PortIs::Same,
                      "",
                      false,
                      false,
                      {"mcp: stopping server (port {P})"}},
        ReconcileCase{"token emptied",
                      Before::Running,
                      true,
                      "",
                      PortIs::Same,
                      kEmpty,
                      false,
                      false,
                      {"mcp: stopping server (port {P})"}},
        ReconcileCase{"port changed",
                      Before::Running,
                      true,
                      "old-token",
                      PortIs::Other,
                      "",
                      true,
                      false,
                      {"mcp: stopping server (port {P})", "mcp server listening on 127.0.0.1:{Q}/mcp"}},
        ReconcileCase{"port changed while off",
                      Before::Running,
                      false,
                      "old-token",
                      PortIs::Other,
                      "",
                      false,
                      false,
                      {"mcp: stopping server (port {P})"}}),
    testing::named_by([](const ReconcileCase& c) { return c.why; }));

// The settings are read before the state is touched, so a failed read returns early and the same
// handle stays in place.
TEST(ReconcileFailures, UnreadableSettingsChangeNothing) {
  Rig rig;
  rig.set({.enabled = true, .port = 0, .token = "t", .allowed_tools = std::nullopt});
  ASSERT_TRUE(reconcile(rig.context, rig.state));
  const auto before = rig.state.handle;
  {
    std::lock_guard lock(rig.mutex);
    rig.settings = fail("engine stopped");
  }
  auto r = reconcile(rig.context, rig.state);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "read config failed: engine stopped");
  EXPECT_EQ(rig.state.handle, before);
}

TEST(ReconcileFailures, APortInUseIsAnErrorAndLeavesNoServer) {
  Rig rig;
  boost::asio::io_context io;
  // This constructor opens, binds and listens, so the port is taken until the close further down.
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  const auto port = taken.local_endpoint().port();
  rig.set({.enabled = true, .port = port, .token = "t", .allowed_tools = std::nullopt});
  auto r = reconcile(rig.context, rig.state);
  ASSERT_FALSE(r);
  const std::string text = "mcp bind 127.0.0.1:" + std::to_string(port) + " failed: Address already in use";
  EXPECT_EQ(r.error(), text);
  EXPECT_FALSE(rig.state.running()) << "status says not running";
  // The same text must be returned to the caller and logged, and logged once.
  EXPECT_EQ(rig.log.messages(log::Level::Error), Strings{text});
  // Once the port is free, the next reconcile starts the server.
  taken.close();
  // The settings are unchanged since the failure; the empty state alone makes reconcile try again.
  EXPECT_TRUE(reconcile(rig.context, rig.state));
  EXPECT_TRUE(rig.state.running());
}

// Goes round reconcile, so the token check seen here is start_managed's own.
TEST(StartManaged, RefusesABlankTokenAndLogsTheStop) {
  Rig rig;
  auto blank = start_managed(rig.context, {.enabled = true, .port = 0, .token = "  ", .allowed_tools = std::nullopt});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), kEmpty);
  auto h = start_managed(rig.context, {.enabled = true, .port = 0, .token = "t", .allowed_tools = std::nullopt});
  ASSERT_TRUE(h) << h.error();
  // The handle reports the 0 it was asked for, while bound_port and both log lines carry the port
  // the system chose.
  EXPECT_EQ((*h)->port(), 0);
  const auto bound = (*h)->bound_port();
  EXPECT_NE(bound, 0);
  (*h)->stop();
  (*h)->stop();  // repeatable
  // The stop line is written on the network thread just before it ends, so it is certain to be
  // there only after this wait. Two stops still give one line.
  ASSERT_TRUE((*h)->wait_stopped(tessmar::testing::kPatience));
  EXPECT_EQ(rig.lines(), (Strings{"mcp server listening on 127.0.0.1:" + std::to_string(bound) + "/mcp",
                                  "mcp server stopped (127.0.0.1:" + std::to_string(bound) + ")"}));
}

}  // namespace
}  // namespace tessmar::infra::mcp
