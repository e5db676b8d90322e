// The command router: names, parameter order and texts, engine reads and
// posted commands, and the commands whose bodies other services provide.
#include "ipc/router.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/ipc/router_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/patience.hpp"

namespace tessmar::ipc {
namespace {

using core::json::Json;
using fakes::RouterRig;
using platform::commands::UserCmd;

// Rebuilds the expected text separately from the code under test. The command stands in it twice:
// for `op` and `apply_config_op` it reads "invalid args `op` for command `apply_config_op`:
// command apply_config_op missing required key op".
std::string missing(std::string_view key, std::string_view command) {
  return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, command, command,
                     key);
}
// Shares the first half with `missing`, followed by the reader's own text.
std::string wrong(std::string_view key, std::string_view command, std::string_view reader) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reader);
}

// Names match exactly: other capitals or a trailing space make a different, unknown name, and the
// error repeats the name as it was sent.
TEST(Router, KnowsExactlyTheTwentyEightNames) {
  EXPECT_EQ(Router::command_names().size(), 28u);
  for (auto name : Router::command_names()) EXPECT_TRUE(Router::handles(name)) << name;
  EXPECT_FALSE(Router::handles("GET_OS"));
  EXPECT_FALSE(Router::handles("get_os "));
  RouterRig rig;
  EXPECT_EQ(rig.call("Get_State"), Answer(fail("Command Get_State not found")));
  EXPECT_EQ(rig.call("nope"), Answer(fail("Command nope not found")));
}

// Injected state first, then the page's arguments in order; the first that
// cannot be taken answers and nothing runs.
TEST(Router, ArgumentPrecedenceAndTexts) {
  // One invocation that must fail; `engine_managed` says whether the rig registers its engine with
  // the router.
  struct Case {
    std::string command;
    Json args;
    bool engine_managed;
    std::string expected;  // the error text
  };
  // The first rows have no engine: `set_intensity` with 300 must then report the missing handle,
  // not the bad number. Next comes the MCP state, missing while the engine is there. The remaining
  // rows have the engine and fail on the argument: an absent key, a key in the wrong case or
  // spelling, an array instead of an object, and values of the wrong type or range. In the list
  // `{"a", 1}` the text names the offending element, not the list.
  const std::vector<Case> cases{
      {"apply_config_op", Json::object(), false, state_not_managed("handle", "apply_config_op")},
      {"set_intensity", Json{{"intensity", 300}}, false, state_not_managed("handle", "set_intensity")},
      {"get_config", Json::object(), false, state_not_managed("handle", "get_config")},
      {"mcp_status", Json::object(), false, state_not_managed("handle", "mcp_status")},
      {"mcp_status", Json::object(), true, state_not_managed("mcpState", "mcp_status")},
      {"mcp_rotate_token", Json::object(), true, state_not_managed("mcpState", "mcp_rotate_token")},
      {"apply_config_op", Json::object(), true, missing("op", "apply_config_op")},
      {"set_intensity", Json{{"Intensity", 40}}, true, missing("intensity", "set_intensity")},
      {"set_intensity", Json{{"intensity", 256}}, true,
       wrong("intensity", "set_intensity", "invalid value: integer `256`, expected u8")},
      {"set_intensity", Json{{"intensity", -1}}, true,
       wrong("intensity", "set_intensity", "invalid value: integer `-1`, expected u8")},
      {"set_intensity", Json{{"intensity", 40.5}}, true,
       wrong("intensity", "set_intensity", "invalid type: floating point `40.5`, expected u8")},
      {"set_intensity", Json{{"intensity", "40"}}, true,
       wrong("intensity", "set_intensity", "invalid type: string \"40\", expected u8")},
      {"set_intensity", Json::array(), true, missing("intensity", "set_intensity")},
      {"set_enabled", Json{{"enabled", "true"}}, true,
       wrong("enabled", "set_enabled", "invalid type: string \"true\", expected a boolean")},
      {"set_enabled", Json{{"enabled", nullptr}}, true,
       wrong("enabled", "set_enabled", "invalid type: null, expected a boolean")},
      {"set_active_profile", Json{{"profile_id", "p"}}, true, missing("profileId", "set_active_profile")},
      {"system_appearance_changed", Json{{"dark", 1}}, true,
       wrong("dark", "system_appearance_changed", "invalid type: integer `1`, expected a boolean")},
      {"export_config_command", Json::object(), true, missing("path", "export_config_command")},
      {"import_config_command", Json{{"path", 5}}, true,
       wrong("path", "import_config_command", "invalid type: integer `5`, expected a string")},
      {"normalize_locale", Json::object(), true, missing("locale", "normalize_locale")},
      {"write_frontend_error_command", Json::object(), true, missing("error", "write_frontend_error_command")},
      {"set_analytics_enabled", Json{{"enabled", 0}}, true,
       wrong("enabled", "set_analytics_enabled", "invalid type: integer `0`, expected a boolean")},
      {"get_app_icons", Json::object(), true, missing("names", "get_app_icons")},
      {"get_app_icons", Json{{"names", {"a", 1}}}, true,
       wrong("names", "get_app_icons", "invalid type: integer `1`, expected a string")},
  };
  for (const auto& c : cases) {
    // A new rig for each case, so commands recorded in one cannot be mistaken for those of
    // another.
    RouterRig rig(tessmar::testing::kPatience, c.engine_managed);
    EXPECT_EQ(rig.call(c.command, c.args), Answer(fail(c.expected))) << c.command << " " << c.args.dump();
    // Posting does not wait, so the queue is drained before the test claims that nothing was sent.
    rig.engine.drain();
    EXPECT_TRUE(rig.engine.cmds().empty()) << c.command;
    EXPECT_TRUE(rig.engine.ops().empty()) << c.command;
  }
}

// Covers both ends of the intensity range, 255 and 0, and an unknown profile id, which is
// forwarded as it is. Extra keys such as `extra` do not cause an error.
TEST(Router, PostingCommandsSendTheArgumentAsReceivedAndIgnoreOtherKeys) {
  RouterRig rig;
  EXPECT_EQ(rig.wire("set_intensity", Json{{"intensity", 255}, {"extra", "x"}}), "null");
  EXPECT_EQ(rig.wire("set_intensity", Json{{"intensity", 0}}), "null");
  EXPECT_EQ(rig.wire("set_enabled", Json{{"enabled", false}}), "null");
  EXPECT_EQ(rig.wire("set_active_profile", Json{{"profileId", "no-such-profile"}}), "null");
  EXPECT_EQ(rig.wire("open_settings", Json{{"anything", 1}}), "null");
  EXPECT_EQ(rig.wire("skip_force_break"), "null");
  EXPECT_EQ(rig.wire("system_appearance_changed", Json{{"dark", true}}), "null");
  // The null answers above came back without waiting for the engine, so its queue must be emptied
  // before the record is read.
  rig.engine.drain();
  // Compares the whole list, so order matters as well as content: the engine must receive the
  // commands in the order they were sent, with none added or dropped.
  EXPECT_EQ(rig.engine.cmds(),
            (std::vector<UserCmd>{UserCmd::set_intensity(255), UserCmd::set_intensity(0), UserCmd::set_enabled(false),
                                  UserCmd::activate_profile("no-such-profile"), UserCmd::show_main(),
                                  UserCmd::end_force_break(), UserCmd::system_appearance(true)}));
}

// Expected texts are made with the same `to_text` the router uses, so these checks are about which
// value is answered, not about the JSON format itself.
TEST(Router, ReadsOfStateAndSettings) {
  core::engine::EngineState state;
  state.intensity = 55;
  state.profiles = core::config::AppConfig::defaults().profiles;
  RouterRig rig;
  // Published before the reads, since `get_state` and `list_profiles` answer from the published
  // state.
  rig.engine.publish(state);
  EXPECT_EQ(rig.wire("get_state"), core::json::to_text(state));
  const std::string profiles = rig.wire("list_profiles");
  // The list is joined by hand in the router, so parsing it back also proves that the commas and
  // brackets are right.
  EXPECT_EQ(Json::parse(profiles).size(), state.profiles.size());
  EXPECT_EQ(profiles.rfind("[{\"id\":", 0), 0u);  // declaration order, not sorted
  // Changed in the fake engine after the state was published; both names of the settings command
  // must show the new value.
  rig.engine.config.general.language = "fr";
  EXPECT_EQ(rig.wire("get_config"), core::json::to_text(rig.engine.config));
  EXPECT_EQ(rig.wire("get_settings"), core::json::to_text(rig.engine.config));
}

// Three kinds of behaviour once the engine has ended: posting still answers null because nobody
// waits for a result, commands that need a reply answer `engine stopped`, and the state remains
// readable.
TEST(Router, AfterTheEngineEndedPostsAnswerNullWaitsAnswerStoppedAndTheStateIsTheLastOne) {
  core::engine::EngineState state;
  state.intensity = 70;
  RouterRig rig;
  // Must come before `stop()`, so that there is a last state to read.
  rig.engine.publish(state);
  rig.engine.stop();
  EXPECT_EQ(rig.wire("set_enabled", Json{{"enabled", true}}), "null");
  EXPECT_EQ(rig.call("get_config"), Answer(fail("engine stopped")));
  EXPECT_EQ(rig.call("apply_config_op", Json{{"op", {{"reset_hotkeys", nullptr}}}}), Answer(fail("engine stopped")));
  EXPECT_EQ(rig.wire("get_state"), core::json::to_text(state));
  // The failed edit must not start any follow-up work.
  EXPECT_TRUE(rig.effects.empty());
}

// Commands that answer without an engine reply; the extra key given to `get_os` is ignored.
TEST(Router, SmallAnswers) {
  RouterRig rig;
  EXPECT_EQ(rig.wire("get_os", Json{{"x", 1}}), "\"linux\"");
  // The order is part of the expectation, as the names are answered in the order the engine lists
  // them.
  EXPECT_EQ(rig.wire("get_builtin_exempts"),
            R"(["Gnome-shell","plasmashell","Cinnamon","Xfce4-panel","Xfdesktop","Mate-panel","Plank"])");
  // The two calls give different values, which shows that each one reaches its own desktop
  // function and that asking for the status is not the same as requesting it.
  EXPECT_EQ(rig.wire("get_accessibility_status"), "true");
  EXPECT_EQ(rig.wire("request_accessibility"), "false");
}

TEST(Router, BodiesOfAbsentServicesAnswerNotAvailable) {
  RouterRig rig;
  // Every entry that takes an argument gets a valid one. The argument is read before the service
  // is looked up, so a bad one would hide the text this test is after.
  for (auto [name, args] : std::vector<std::pair<std::string, Json>>{
           {"normalize_locale", Json{{"locale", "fr-FR"}}},
           {"detect_system_language", Json::object()},
           {"write_frontend_error_command", Json{{"error", "boom"}}},
           {"get_path_info", Json::object()},
           {"export_logs_command", Json::object()},
           {"get_analytics_enabled", Json::object()},
           {"set_analytics_enabled", Json{{"enabled", true}}},
       }) {
    EXPECT_EQ(rig.call(name, args), Answer(fail(name + " is not available in this build"))) << name;
  }
}

// One object plays all four services, so a value set through one command can be read back through
// another. The results are chosen to cover quoted text, ready JSON, null and failures.
struct FakeServices final : LocaleService, DiagnosticsService, AnalyticsFlag, McpCommands {
  Result<std::string> normalize_locale(std::string_view locale) override { return "n:" + std::string(locale); }
  Result<std::string> detect_system_language() override { return "de"; }
  Result<void> write_frontend_error(std::string_view error) override {
    // Lets the test reach the failure path of a command that otherwise answers null.
    if (error.empty()) return fail("empty");
    written = error;
    return {};
  }
  Result<JsonValue> path_info(platform::AppHandle&) override { return JsonValue{R"({"appData":"/x"})"}; }
  Result<std::string> export_logs(platform::AppHandle&) override { return fail("LOG_EXPORT_FAILED|disk full"); }
  Result<bool> analytics_enabled(platform::AppHandle&) override { return flag; }
  Result<void> set_analytics_enabled(platform::AppHandle&, bool on) override {
    flag = on;
    return {};
  }
  Result<JsonValue> mcp_status(const platform::engine_channel::EngineHandle&) override {
    return JsonValue{R"({"enabled":false,"port":18788,"running":false,"tokenSet":false})"};
  }
  Result<std::string> mcp_rotate_token(platform::AppHandle&, const platform::engine_channel::EngineHandle&) override {
    return "tok";
  }
  std::string written;
  // Starts as true, so reading false later proves that the setter was called.
  bool flag = true;
};

TEST(Router, BodiesOfProvidedServicesAnswerTheirResults) {
  auto services = std::make_shared<FakeServices>();
  testing::RecordingApp app;
  RouterOptions options;
  // The same object fills all three service slots; the MCP commands are not among them and are
  // registered below through the router's state.
  options.services = {services, services, services};
  Router router(app, std::move(options));
  fakes::FakeEngine engine;
  router.state().manage_engine(engine.handle());
  router.state().manage_mcp(services);
  // Relies on the answer arriving before `invoke` returns, because `got` is read straight away.
  // Commands that run on the worker pool must not go through this helper.
  auto call = [&](std::string_view name, const Json& args) {
    std::optional<Answer> got;
    router.invoke(name, args, [&](Answer a) { got = std::move(a); });
    return wire_text(*got);
  };
  EXPECT_EQ(call("normalize_locale", Json{{"locale", "pt-BR"}}), "\"n:pt-BR\"");
  EXPECT_EQ(call("detect_system_language", {}), "\"de\"");
  EXPECT_EQ(call("write_frontend_error_command", Json{{"error", "TypeError: x"}}), "null");
  EXPECT_EQ(services->written, "TypeError: x");
  // A failure reaches the page as a JSON string, so the text `empty` arrives in quotes, unlike the
  // bare `null` of success.
  EXPECT_EQ(call("write_frontend_error_command", Json{{"error", ""}}), "\"empty\"");
  EXPECT_EQ(call("get_path_info", {}), R"({"appData":"/x"})");
  EXPECT_EQ(call("export_logs_command", {}), "\"LOG_EXPORT_FAILED|disk full\"");
  // The order matters: setting false first and reading afterwards shows that both commands use the
  // same flag.
  EXPECT_EQ(call("set_analytics_enabled", Json{{"enabled", false}}), "null");
  EXPECT_EQ(call("get_analytics_enabled", {}), "false");
  EXPECT_EQ(call("mcp_status", {}), R"({"enabled":false,"port":18788,"running":false,"tokenSet":false})");
  EXPECT_EQ(call("mcp_rotate_token", {}), "\"tok\"");
}

TEST(Router, InjectedStateIsLookedUpAtEachCallThroughTheGivenLookups) {
  testing::RecordingApp app;
  fakes::FakeEngine engine;
  std::optional<platform::engine_channel::EngineHandle> registered;
  RouterOptions options;
  // Captures the variable by reference, so filling it later changes what the lookup returns
  // without touching the router.
  options.injected.engine_handle = [&] { return registered; };
  Router router(app, std::move(options));
  auto call = [&](std::string_view name) {
    std::optional<Answer> got;
    router.invoke(name, Json::object(), [&](Answer a) { got = std::move(a); });
    return *got;
  };
  EXPECT_EQ(call("get_state"), Answer(fail(state_not_managed("handle", "get_state"))));
  // The same router, which has just answered that the handle is missing, must now find it; a
  // lookup done once at construction would fail here.
  registered = engine.handle();
  EXPECT_TRUE(call("get_state"));
  // No MCP lookup was given, so the router's own empty holder is asked. The engine is registered
  // by now, which is why the error names `mcpState`.
  EXPECT_EQ(call("mcp_status"), Answer(fail(state_not_managed("mcpState", "mcp_status"))));
}

TEST(Router, RunningAppsAnswerFromTheWorkerPool) {
  RouterRig rig;
  EXPECT_EQ(rig.wire("list_running_apps"), "[]");
  // Set after the first call, which shows that the list is read anew for each command.
  rig.running = {"Firefox", "Terminal"};
  EXPECT_EQ(rig.wire("list_running_apps", Json{{"ignored", 1}}), R"([{"name":"Firefox"},{"name":"Terminal"}])");
  // No icon renderer and no data folder: every name is null.
  EXPECT_EQ(rig.wire("get_app_icons", Json{{"names", Json::array()}}), "{}");
  // The name is asked for twice but appears once, because the answer is an object keyed by name.
  EXPECT_EQ(rig.wire("get_app_icons", Json{{"names", {"A", "A"}}}), R"({"A":null})");
}

// Quotes inside a failure text are escaped, while the text of a success is already JSON and goes
// out untouched: `[1]` stays `[1]`.
TEST(Router, AFailureTextReachesThePageAsAJsonString) {
  EXPECT_EQ(wire_text(Answer(fail("IMPORT_WRONG_APP|other \"x\""))), R"("IMPORT_WRONG_APP|other \"x\"")");
  EXPECT_EQ(wire_text(Answer(JsonValue{"[1]"})), "[1]");
}

}  // namespace
}  // namespace tessmar::ipc
