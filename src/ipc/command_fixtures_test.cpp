// The shared reply fixtures in fixtures/commands: every file's invocation,
// run through the router against the engine it names, answers exactly the
// recorded answer (keys in the same order). The settings page's tests read
// the same files. TESSMAR_RECORD_FIXTURES=1 rewrites the answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/ipc/router_fixture.hpp"
#include "support/patience.hpp"

namespace tessmar::ipc {
namespace {

using namespace std::chrono_literals;
using core::json::Json;
using core::json::OrderedJson;
using core::ops::ConfigOp;

// fixtures/commands, found upwards from the test binary or the working folder.
std::filesystem::path fixtures_dir() {
  // The working folder comes first, so its fixtures win over those found from the binary.
  std::vector<std::filesystem::path> starts{std::filesystem::current_path()};
  std::error_code ec;
  // With the error code a link that cannot be read does not throw; the search then has one
  // starting point.
  if (auto exe = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) starts.push_back(exe.parent_path());
  for (auto dir : starts) {
    for (; !dir.empty(); dir = dir.parent_path()) {
      if (std::filesystem::is_directory(dir / "fixtures" / "commands")) return dir / "fixtures" / "commands";
      // The parent of the root is the root itself, so without this break the climb would never
      // end. From /a/b the loop tries /a/b, /a and /, then stops.
      if (dir == dir.parent_path()) break;
    }
  }
  return {};
}

// The engine state every "running" fixture is answered from.
core::engine::EngineState fixture_state() {
  const auto cfg = core::config::AppConfig::defaults();
  core::engine::EngineState s;
  s.enabled = true;
  s.intensity = 40;
  s.active_profile_id = cfg.active_profile_id;
  s.profiles = cfg.profiles;
  s.displays = {core::displays::DisplayInfo{"0", {0, 0, 1920, 1080}, true, 1.0, "HDMI-1"}};
  s.ax_trusted = true;
  return s;
}

// Does not apply the edit: the reply is the default settings whatever `op` holds. Only the two
// flags at the end depend on the kind of edit.
Result<core::ops::OpOutcome> fixture_edit(const ConfigOp& op) {
  const bool hotkeys = std::holds_alternative<ConfigOp::ResetHotkeys>(op.value) ||
                       std::holds_alternative<ConfigOp::UpdateHotkey>(op.value);
  const bool general = std::holds_alternative<ConfigOp::UpdateGeneral>(op.value);
  return core::ops::OpOutcome{core::config::AppConfig::defaults(), std::nullopt, std::nullopt, hotkeys, general};
}

// Builds the engine a fixture names. A name not handled here gives the plain running engine. The
// stalled one gets a 20 ms limit, so its fixtures do not wait for the long patience of the others.
std::unique_ptr<fakes::RouterRig> rig_for(const std::string& engine) {
  auto rig = std::make_unique<fakes::RouterRig>(engine == "stalled" ? 20ms : tessmar::testing::kPatience,
                                                engine != "unmanaged");
  rig->engine.publish(fixture_state());
  rig->running = {"Firefox", "Terminal"};
  // The default script; "refusing" replaces it below, so this order matters.
  rig->engine.script(fixture_edit);
  if (engine == "refusing")
    rig->engine.script([](const ConfigOp&) -> Result<core::ops::OpOutcome> { return fail("PRESETS_ALREADY_SEEDED"); });
  if (engine == "stopped") rig->engine.stop();
  if (engine == "stalled") rig->engine.stall();
  return rig;
}

// The reply text is parsed again, so spacing does not count in the comparison, while the ordered
// type keeps the keys as they were sent.
OrderedJson answer_record(const Answer& a) {
  if (a) return OrderedJson{{"ok", true}, {"value", OrderedJson::parse(a->text)}};
  return OrderedJson{{"ok", false}, {"error", a.error()}};
}

TEST(CommandFixtures, EveryFileAnswersAsRecorded) {
  const auto dir = fixtures_dir();
  ASSERT_FALSE(dir.empty()) << "fixtures/commands not found";
  // Only the presence of the variable counts: a value of 0 also turns recording on.
  const bool record = std::getenv("TESSMAR_RECORD_FIXTURES") != nullptr;
  std::size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    auto fixture = OrderedJson::parse(in);
    const std::string file = entry.path().filename().string();
    // A new rig for each file, so no edit or stopped engine carries over and the order of the
    // folder listing does not matter.
    auto rig = rig_for(fixture.at("engine").get<std::string>());
    const auto args = Json::parse(fixture.at("args").dump());
    const auto got = answer_record(rig->call(fixture.at("command").get<std::string>(), args));
    // Comes after the answer is taken, so that a stalled engine is still stalled while the command
    // waits.
    rig->engine.release();
    if (record) {
      fixture["answer"] = got;
      std::ofstream(entry.path()) << fixture.dump(2) << '\n';
    } else {
      // Comparing the dumped texts makes the key order count.
      EXPECT_EQ(got.dump(), fixture.at("answer").dump()) << file;
    }
    ++checked;
  }
  // Keeps the test from passing on a folder that is empty or has lost most of its files.
  EXPECT_GT(checked, 30u);
}

}  // namespace
}  // namespace tessmar::ipc
