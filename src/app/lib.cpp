#include "app/lib.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/program.hpp"
#include "app/second_launch.hpp"
#include "app/shared_state.hpp"
#include "automation/program_info.hpp"
#include "components/single_instance.hpp"
#include "platform/glib_loop.hpp"
#include "windows/webhost/engine_environment.hpp"

namespace tessmar::app {
namespace {

// Prints the usage or the version when the words ask for one; answers the
// exit code then (1 when standard output cannot take the text).
std::optional<int> answer_info_request(const std::vector<std::string>& words, const std::string& version) {
  auto request = automation::info_request(words);
  if (!request) return std::nullopt;
  const std::string text =
      *request == automation::InfoRequest::Usage ? automation::usage_text() : automation::version_text(version);
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tessmar: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

}  // namespace

int run(int argc, char** argv, const ProgramBuild& build) {
  // While this is the only thread: the web view's processes inherit them.
  windows::webhost::set_engine_environment();
  auto launch = components::current_launch(argc, argv);
  // Before anything starts: no display, no bus, no hand-over to a running instance.
  if (auto code = answer_info_request(launch_words(launch).words, build.version)) return *code;
  platform::GLibLoop loop;
  static SharedState shared;
  static SecondLaunchHandler second_launch(shared);
  auto claim = components::claim_single_instance(launch, [](const components::Launch& l) { second_launch(l); });
  if (!claim.primary) {
    if (!claim.note.empty()) std::fprintf(stderr, "tessmar: %s\n", claim.note.c_str());
    return claim.exit_code;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr, "tessmar: cannot open the X display \"%s\" (tessmar needs an X11 display)\n",
                 display != nullptr ? display : "");
    return kExitNoDesktop;
  }
  // Lives until the process ends; the exit sequence never returns here.
  static Program* program = new Program(build, loop, std::move(launch), std::move(claim), shared, second_launch);
  return program->run();
}

}  // namespace tessmar::app
