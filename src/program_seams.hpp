#pragma once
// The program's own filling of the set-up seams (setup.hpp): each seam on its
// own lines, in step order. Parts of the program that are not built yet keep
// a default that does nothing (or logs and drops what it gets); each of them
// replaces its default here.

#include "components/deep_links.hpp"
#include "components/launch_at_login.hpp"
#include "infra/config_store/config_store.hpp"
#include "platform/desktop.hpp"
#include "setup.hpp"
#include "shell_app.hpp"

namespace tessmar {

class MainWindow;

struct ProgramParts {
  platform::Desktop& desktop;
  ShellApp& app;
  infra::config_store::ConfigStore& store;
  components::LaunchAtLogin& launch_at_login;
  components::DeepLinks& deep_links;
  MainWindow* window;  // null: there is no window "main"
};

SetupSeams program_seams(ProgramParts parts);

}  // namespace tessmar
