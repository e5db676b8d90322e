// The MCP server of the real engine, for the SDK client test: the platform
// starts on the simulated desktop with the MCP server enabled on a free port
// and the token given as the first argument; the reconcile starts the
// server as the set-up step does.
//
// Standard output carries "port {n}" once the server listens, then one line
// per command read from standard input: "rotate" answers "token {t}" (the
// rotation command), "status" the status command's JSON; errors answer
// "error {text}". The program ends at the end of its input.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "commands/mcp/mcp_commands.hpp"
#include "ipc/mcp_port.hpp"
#include "log/log.hpp"
#include "platform/start/platform_start.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"
#include "support/recording_app.hpp"

using namespace tessmar;

namespace {

void say(const std::string& line) {
  std::cout << line << std::endl;  // flushed: the test reads line by line
}

}  // namespace

int main(int argc, char** argv) {
  log::set_stdout_enabled(false);  // standard output is the control channel
  const std::string token = argc > 1 ? argv[1] : "test-token";

  platform::sim::ManualLoop loop;
  platform::sim::SimDesktop desk(loop);
  desk.set_displays({platform::sim::SimDisplay{{0, 0, 1512, 982}, 1, 2.0, "Built-in"}});
  (void)desk.add_app(platform::sim::SimApp{100, "Editor"});
  (void)desk.add_window(platform::sim::SimWindow{.wid = 101, .pid = 100, .bounds = {80, 90, 820, 600}});
  (void)desk.focus_window(101);
  testing::RecordingApp app;

  auto cfg = core::config::AppConfig::defaults();
  cfg.mcp.enabled = true;
  cfg.mcp.port = 0;
  cfg.mcp.token = token;
  platform::start::StartOptions options;
  options.poll_period = std::chrono::hours(1);
  auto started = platform::start::start(desk, app, std::move(cfg), std::move(options));
  if (!started) {
    std::fprintf(stderr, "start failed: %s\n", started.error().c_str());
    return 1;
  }

  infra::mcp::McpState state;
  const auto context = ipc::mcp_context(started->handle, TESSMAR_VERSION);
  const auto engine = ipc::mcp_engine_port(started->handle);
  if (auto r = infra::mcp::reconcile(context, state); !r) {
    std::fprintf(stderr, "reconcile failed: %s\n", r.error().c_str());
    return 1;
  }
  say("port " + std::to_string(state.handle->bound_port()));

  std::atomic<bool> done{false};
  std::thread commands([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "rotate") {
        auto t = commands::mcp::mcp_rotate_token(engine, context, state);
        say(t ? "token " + *t : "error " + t.error());
      } else if (line == "status") {
        auto s = commands::mcp::mcp_status(engine, state);
        say(s ? s->dump() : "error " + s.error());
      } else {
        say("error unknown command");
      }
    }
    done = true;
  });
  while (!done) {
    loop.run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  commands.join();
  if (auto h = state.handle) {
    h->stop();
    h->wait_stopped(std::chrono::seconds(5));
  }
  desk.shutdown();
  started->threads->stop(std::chrono::seconds(2));
  loop.stop();
  return 0;
}
