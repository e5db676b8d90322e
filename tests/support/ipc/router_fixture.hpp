#pragma once
// A router over a scripted engine, a hand-driven main loop and recording
// shell services, for the command tests. Test support only.

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "ipc/router.hpp"
#include "support/ipc/fake_engine.hpp"
#include "support/patience.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/recording_app.hpp"

namespace tessmar::ipc::fakes {

struct RouterRig {
  // The engine's time limit: generous unless a test stalls the engine on purpose.
  explicit RouterRig(std::chrono::milliseconds engine_timeout = ::tessmar::testing::kPatience,
                     bool manage_engine = true) {
    RouterOptions options;
    options.post_edit.services = shell_services();
    options.post_edit.loop = &loop;
    options.desktop.is_trusted = [] { return true; };
    options.desktop.request_trust = [] { return false; };
    options.desktop.running_apps = [this] { return running; };
    options.app_data_dir = []() -> Result<std::filesystem::path> { return fail("no data folder in tests"); };
    router.emplace(app, std::move(options));
    if (manage_engine) router->state().manage_engine(engine.handle(engine_timeout));
  }

  ShellServices shell_services() {
    ShellServices s;
    s.unregister_all_shortcuts = [this]() -> Result<void> {
      effects.push_back("unregister shortcuts");
      return {};
    };
    s.register_shortcuts = [this](const core::config::AppConfig&) { effects.push_back("register shortcuts"); };
    s.apply_autostart = [this](bool on) -> Result<void> {
      effects.push_back(on ? "autostart on" : "autostart off");
      return {};
    };
    s.tray_language = [this]() -> std::optional<std::string> { return tray_language; };
    s.rebuild_tray = [this](const std::string& language) -> Result<void> {
      effects.push_back("tray " + language);
      return {};
    };
    s.set_display_checks = [this](const core::config::AppConfig&) { effects.push_back("display checks"); };
    return s;
  }

  // Invokes and waits for the answer (also of a command on the worker pool).
  Answer call(std::string_view name, const core::json::Json& args = core::json::Json::object()) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    router->invoke(name, args, [&promise](Answer a) { promise.set_value(std::move(a)); });
    return future.get();
  }
  // The answer as the page would receive it.
  std::string wire(std::string_view name, const core::json::Json& args = core::json::Json::object()) {
    return wire_text(call(name, args));
  }

  FakeEngine engine;
  testing::RecordingApp app;
  platform::sim::ManualLoop loop;
  std::vector<std::string> effects;
  std::string tray_language = "en";
  std::vector<std::string> running;
  std::optional<Router> router;
};

}  // namespace tessmar::ipc::fakes
