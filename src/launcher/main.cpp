// The tessmar launcher: a second launch hands over to the running instance on
// the session bus with GLib alone; any other launch loads the program (built
// into this file) and runs it.
#include <glib.h>

#include <cstdio>
#include <filesystem>

#include "launcher/embedded_program.hpp"
#include "launcher/hand_over.hpp"

int main(int argc, char** argv) {
  using namespace tessmar::launcher;
  if (auto code = hand_over_to_running_instance(argc, argv)) return *code;
  const auto cache = std::filesystem::path(g_get_user_cache_dir()) / kApplicationId;
  auto program = load_program(embedded_library(), embedded_library_id(), cache);
  if (!program) {
    std::fprintf(stderr, "tessmar: cannot load the program: %s\n", program.error().c_str());
    return 1;
  }
  return (*program)(argc, argv);
}
