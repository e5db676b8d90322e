#pragma once
// The tray's set-up steps in the running program: the build (step 13) and
// the first refresh with the poller (step 16), and the tray's part of the
// follow-up of a settings edit (the menu's language, a rebuild, the display
// marks). Builds without the indicator library have no tray: the build
// answers no items and the rest does nothing.

#include <memory>
#include <vector>

#include "app/program_seams.hpp"
#include "app/setup.hpp"
#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "platform/app_handle.hpp"
#include "platform/main_loop.hpp"

namespace tessmar::app {

class TraySteps {
 public:
  // All three outlive the object; `refresh` is filled once the tray is built.
  // `version` is the program's, for the menu's version line.
  TraySteps(platform::AppHandle& app, platform::MainLoop& loop, TrayRefresh& refresh, std::string version);
  ~TraySteps();

  // On the main thread, GTK initialised.
  Result<TrayItemsRef> build(const EngineHandle& engine, const core::config::AppConfig& settings,
                             const std::vector<core::displays::DisplayInfo>& displays);
  void start_poller(const EngineHandle& engine, const core::engine::EngineState& state, TrayItemsRef items);

 private:
  struct Impl;
  platform::AppHandle& app_;
  platform::MainLoop& loop_;
  TrayRefresh& refresh_;
  std::string version_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessmar::app
