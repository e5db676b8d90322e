#include "app/lib.hpp"

#include <gtk/gtk.h>

#include <cstdio>

#include "app/program.hpp"
#include "app/second_launch.hpp"
#include "app/shared_state.hpp"
#include "components/single_instance.hpp"
#include "platform/glib_loop.hpp"
#include "windows/webhost/engine_environment.hpp"

namespace tessmar::app {

int run(int argc, char** argv) {
  // While this is the only thread: the web view's processes inherit them.
  windows::webhost::set_engine_environment();
  auto launch = components::current_launch(argc, argv);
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
  static Program* program = new Program(loop, std::move(launch), std::move(claim), shared, second_launch);
  return program->run();
}

}  // namespace tessmar::app
