#pragma once
// The running program's tray: the GTK toolkit with its indicator, the
// application's icon, and the tray's two set-up steps (the build, then the
// first refresh and the poller). Lives until the process ends.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "platform/app_handle.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "platform/main_loop.hpp"
#include "result.hpp"
#include "tray/gtk/gtk_toolkit.hpp"
#include "tray/tray_items.hpp"

namespace tessmar::tray::gtk {

// The application's icon in the user's icon theme, when it is installed there.
std::optional<ThemedIcon> installed_app_icon();

class ProgramTray {
 public:
  // GTK must be initialised; `app` and `loop` outlive the tray. The icon is
  // the application's icon by its theme name when it is installed in the
  // user's icon theme (`icons_theme`, installed_app_icon), else its image
  // written to `icon_dir` for the panel to read.
  ProgramTray(platform::AppHandle& app, platform::MainLoop& loop, std::string version,
              std::filesystem::path icon_dir = default_icon_dir(),
              std::optional<ThemedIcon> icons_theme = installed_app_icon());

  // Builds the icon and menu with the engine handle's state and settings reads.
  Result<TrayItemsHolder> build(const platform::engine_channel::EngineHandle& engine,
                                const core::config::AppConfig& settings,
                                const std::vector<core::displays::DisplayInfo>& displays);

  // Brings the menu to `state` at once (the state may have moved since the
  // build, a pause for example), then starts the poller with its signature.
  void start_poller(const platform::engine_channel::EngineHandle& engine, const core::engine::EngineState& state,
                    TrayItemsHolder items);

 private:
  platform::AppHandle& app_;
  platform::MainLoop& loop_;
  std::string version_;
  GtkToolkit toolkit_;
};

}  // namespace tessmar::tray::gtk
