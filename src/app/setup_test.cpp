// The set-up step against fakes of every seam: the order of its calls, the
// shared state it registers, and the failures that stop it or are only logged.
#include "app/setup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "infra/mcp/lifecycle.hpp"
#include "platform/engine_channel/channel.hpp"
#include "support/case_names.hpp"
#include "support/log_capture.hpp"

// Complete here so the fakes can make values of the shared types.
namespace tessmar::tray {
struct SharedTrayItems {
  // The value 7 lets a test recognise the object that build_tray made when it reads it back from
  // the shared state.
  int id = 7;
};
}  // namespace tessmar::tray

namespace tessmar::app {

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Stands in for the program around run_setup. The fakes from seams() append a line to the one
// vector `calls`, which therefore holds the order across all of them, and the *_error fields
// choose a step to fail. The fakes capture `this`, so the object must stay where it is and outlive
// them.
struct FakeProgram {
  FakeProgram() {
    auto [s, r] = platform::engine_channel::make_msg_channel();
    // The channel's two ends come out of one call as a pair, so the members are optionals that are
    // filled here rather than in an initialiser list.
    sender.emplace(std::move(s));
    receiver.emplace(std::move(r));
    core::engine::EngineState first;
    // This one display is what the tray step should be given: it yields "displays=1" in the call
    // list and a size of 1 in the registered handle's state.
    first.displays.push_back(core::displays::DisplayInfo{});
    first.displays.back().id = "1";
    state = platform::engine_channel::make_shared_engine_state(first);
    log::set_stdout_enabled(false);
  }

  // Handles made here share one sender and one state, so a test can look at the state through
  // whichever handle the step registered.
  EngineHandle handle() const { return EngineHandle(*sender, state); }

  SetupSeams seams() {
    SetupSeams s;
    s.log_dir = [this] {
      calls.push_back("log_dir");
      return std::filesystem::path("/logs");
    };
    s.install_panic_hook = [this](const std::filesystem::path& p) { calls.push_back("panic_hook " + p.string()); };
    s.clean_updater_files = [this] { calls.push_back("clean_updater_files"); };
    s.clean_system_temp_dir = [this] { calls.push_back("clean_system_temp_dir"); };
    s.clean_app_data_temp_dir = [this] { calls.push_back("clean_app_data_temp_dir"); };
    s.start_temp_cleanup = [this] { calls.push_back("start_temp_cleanup"); };
    s.clean_log_dir = [this](const std::filesystem::path& p) { calls.push_back("clean_log_dir " + p.string()); };
    s.start_log_retention = [this] { calls.push_back("start_log_retention"); };
    s.set_activation_policy = [this](platform::ActivationPolicy p) {
      calls.push_back(p == platform::ActivationPolicy::Accessory ? "policy accessory" : "policy regular");
    };
    s.load_config = [this] {
      calls.push_back("load_config");
      return config;
    };
    s.set_autostart = [this](bool on) -> Result<void> {
      calls.push_back(on ? "autostart on" : "autostart off");
      // The call is recorded before the error is returned, so a failing step still shows up in
      // `calls`. The tray and MCP fakes do the same.
      if (autostart_error) return fail(*autostart_error);
      return {};
    };
    s.start_engine = [this](core::config::AppConfig) -> Result<EngineHandle> {
      calls.push_back("start_engine");
      return handle();
    };
    s.install_main_close_handler = [this] { calls.push_back("close_handler"); };
    s.build_tray = [this](const EngineHandle&, const core::config::AppConfig&,
                          const std::vector<core::displays::DisplayInfo>& displays) -> Result<TrayItemsRef> {
      calls.push_back("build_tray displays=" + std::to_string(displays.size()));
      if (tray_error) return fail(*tray_error);
      return std::make_shared<tray::SharedTrayItems>();
    };
    s.register_hotkeys = [this](const EngineHandle&, const core::config::AppConfig&) {
      calls.push_back("register_hotkeys");
    };
    s.start_tray_poller = [this](const EngineHandle&, const core::engine::EngineState&, TrayItemsRef items) {
      // The suffix appears only for a non-null pointer, so "start_tray_poller items" shows that
      // the result of build_tray was passed on.
      calls.push_back(std::string("start_tray_poller") + (items ? " items" : ""));
    };
    s.listen_deep_links = [this](std::function<void(std::string_view)> l) {
      // The shared state is read at the moment of the call, so the suffix shows that the engine
      // handle was registered before the listener was installed.
      calls.push_back(std::string("listen_deep_links") + (shared.has<EngineHandle>() ? " handle shared" : ""));
      listener = std::move(l);
    };
    s.handle_deep_link = [this](const EngineHandle&, std::string_view payload) {
      calls.push_back("deep_link " + std::string(payload));
    };
    s.carry_out_words = [this](const EngineHandle&, const LaunchWords& w) {
      std::string line = "words";
      for (const auto& x : w.words) line += " " + x;
      calls.push_back(line);
    };
    s.start_tick_thread = [this](EngineHandle) { calls.push_back("start_tick_thread"); };
    s.make_mcp_state = [this] {
      calls.push_back("make_mcp_state");
      return std::make_shared<infra::mcp::McpState>();
    };
    s.reconcile_mcp = [this](const McpStateRef& state) -> Result<void> {
      // The expected entry is plain "reconcile_mcp": the suffix would mean that the state had been
      // registered before it was reconciled.
      calls.push_back(std::string("reconcile_mcp") + (shared.has<infra::mcp::McpState>() ? " shared" : ""));
      if (mcp_error) return fail(*mcp_error);
      // Kept so that a test can compare pointers with the registered state. It stays null when
      // mcp_error is set, because the fake has returned by then.
      reconciled_mcp_state = state;
      return {};
    };
    s.track = [this](std::string_view name, std::optional<nlohmann::json> props) {
      // Properties are added as JSON text when there are some, so the expected "track app_started"
      // also checks that none were sent.
      calls.push_back("track " + std::string(name) + (props ? " " + props->dump() : ""));
    };
    return s;
  }

  // The seams live only for this call. What the step must keep for later, such as the deep link
  // listener, has to own its copies.
  Result<void> run(std::vector<std::string> words = {"dim", "30"}) {
    auto s = seams();
    return run_setup(s, shared, LaunchWords{std::move(words), "/work"});
  }

  std::optional<platform::engine_channel::MsgSender> sender;
  std::optional<platform::engine_channel::MsgReceiver> receiver;
  std::shared_ptr<platform::engine_channel::SharedEngineState> state;
  core::config::AppConfig config;
  // Empty means that the step succeeds; a text makes its fake fail with that text.
  std::optional<std::string> autostart_error;
  std::optional<std::string> tray_error;
  std::optional<std::string> mcp_error;
  McpStateRef reconciled_mcp_state;
  SharedState shared;
  std::function<void(std::string_view)> listener;
  std::vector<std::string> calls;
};

// The numbers at the side are step numbers, not indexes. Steps 1, 6 and 21 record two calls each,
// 17 and 18 share one, and 14 and 22 record none, so "build_tray" of step 13 sits at index 14.
// Tests below use fixed indexes into this list and must be adjusted when an entry is added or
// removed before them.
const std::vector<std::string> kFullOrder = {
    "log_dir",                     // 1
    "panic_hook /logs",            // 1
    "clean_updater_files",         // 2
    "clean_system_temp_dir",       // 3
    "clean_app_data_temp_dir",     // 4
    "start_temp_cleanup",          // 5
    "log_dir",                     // 6
    "clean_log_dir /logs",         // 6
    "start_log_retention",         // 7
    "policy accessory",            // 8
    "load_config",                 // 9
    "autostart off",               // 10
    "start_engine",                // 11
    "close_handler",               // 12
    "build_tray displays=1",       // 13
    "register_hotkeys",            // 15
    "start_tray_poller items",     // 16
    "listen_deep_links handle shared",  // 17, 18
    "words dim 30",                // 19
    "start_tick_thread",           // 20
    "make_mcp_state",              // 21
    "reconcile_mcp",               // 21, before 22
    "track app_started",           // 23
};

TEST(Setup, RunsEveryStepInItsOrder) {
  FakeProgram p;
  ASSERT_TRUE(p.run().has_value());
  EXPECT_THAT(p.calls, ElementsAreArray(kFullOrder));
}

TEST(Setup, RegistersTheSharedStateItMade) {
  FakeProgram p;
  ASSERT_TRUE(p.run().has_value());
  ASSERT_NE(p.shared.get<tray::SharedTrayItems>(), nullptr);
  EXPECT_EQ(p.shared.get<tray::SharedTrayItems>()->id, 7);
  ASSERT_NE(p.shared.get<EngineHandle>(), nullptr);
  EXPECT_EQ(p.shared.get<EngineHandle>()->state().displays.size(), 1u);
  ASSERT_NE(p.shared.get<infra::mcp::McpState>(), nullptr);
  // Compares the pointers, not the contents: a second, equal state would fail here.
  EXPECT_EQ(p.shared.get<infra::mcp::McpState>(), p.reconciled_mcp_state) << "the reconciled state is registered";
}

TEST(Setup, AppliesLaunchAtLoginFromTheSettings) {
  FakeProgram p;
  p.config.general.autostart = true;
  ASSERT_TRUE(p.run().has_value());
  // Index 11 is the autostart entry of kFullOrder, which reads "autostart off" under the default
  // settings.
  EXPECT_EQ(p.calls[11], "autostart on");
}

TEST(Setup, DeepLinkPayloadsReachTheHandlerWithTheEngineHandle) {
  FakeProgram p;
  ASSERT_TRUE(p.run().has_value());
  ASSERT_TRUE(p.listener);
  // Drops the set-up calls, so that only what the listener causes is compared. The payload must
  // arrive as the unparsed JSON text.
  p.calls.clear();
  p.listener(R"(["tessmar://on"])");
  EXPECT_THAT(p.calls, ElementsAre(R"(deep_link ["tessmar://on"])"));
}

TEST(Setup, AFailedTrayBuildStopsAtStepThirteenWithItsError) {
  FakeProgram p;
  p.tray_error = "no tray host";
  auto done = p.run();
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "no tray host");
  // The first 15 entries are indexes 0 to 14, and index 14 is "build_tray displays=1": the failing
  // call itself is included and nothing after it.
  const std::vector<std::string> until_tray(kFullOrder.begin(), kFullOrder.begin() + 15);
  EXPECT_THAT(p.calls, ElementsAreArray(until_tray));
  EXPECT_FALSE(p.shared.has<tray::SharedTrayItems>());
  // The engine has already started by this point, yet its handle is not registered, since
  // registration comes after the tray is built.
  EXPECT_FALSE(p.shared.has<EngineHandle>());
  EXPECT_FALSE(p.shared.has<infra::mcp::McpState>());
}

TEST(Setup, AFailedEngineStartStopsBeforeTheWindowAndTheTray) {
  FakeProgram p;
  auto s = p.seams();
  // This replacement records nothing, unlike the fake it stands in for, so the last entry is that
  // of the step before it, "autostart off".
  s.start_engine = [](core::config::AppConfig) -> Result<EngineHandle> { return fail("spawn engine thread"); };
  auto done = run_setup(s, p.shared, {});
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "spawn engine thread");
  EXPECT_EQ(p.calls.back(), "autostart off");
}

// One failure that set-up survives. `error` is a pointer to member that picks the FakeProgram
// field to fill, so a single test body serves all the cases.
struct LoggedFailure {
  const char* name;
  std::optional<std::string> FakeProgram::*error;
  log::Level level;
  const char* line;
};

class SetupGoesOn : public ::testing::TestWithParam<LoggedFailure> {};

TEST_P(SetupGoesOn, AfterLoggingTheFailure) {
  const auto& c = GetParam();
  testing::LogCapture capture;
  FakeProgram p;
  p.*(c.error) = "disk full";
  ASSERT_TRUE(p.run().has_value());
  // The whole list is expected, so the failed step was called once and the later steps still ran.
  EXPECT_THAT(p.calls, ElementsAreArray(kFullOrder));
  EXPECT_THAT(capture.messages(c.level), ElementsAre(c.line));
  // The first check covers one level across targets, this one covers the set-up target across
  // levels; together they leave room for just this one line.
  EXPECT_THAT(capture.messages_of(kSetupTarget), ElementsAre(c.line));
  // Holds in the MCP case too: a failed reconcile does not keep the state from being registered.
  EXPECT_TRUE(p.shared.has<infra::mcp::McpState>());
}

INSTANTIATE_TEST_SUITE_P(Failures, SetupGoesOn,
                         ::testing::Values(LoggedFailure{"autostart", &FakeProgram::autostart_error, log::Level::Warn,
                                                         "autostart apply failed: disk full"},
                                           LoggedFailure{"mcp", &FakeProgram::mcp_error, log::Level::Error,
                                                         "failed to reconcile mcp server on startup: disk full"}),
                         testing::by_name);

TEST(Setup, WithoutWordsTheWordsSeamGetsAnEmptyList) {
  FakeProgram p;
  // The braces pass an empty vector, which is not the same as leaving the argument out: that would
  // give the default "dim 30".
  ASSERT_TRUE(p.run({}).has_value());
  EXPECT_EQ(p.calls[18], "words");
}

}  // namespace
}  // namespace tessmar::app
