#pragma once
// What the settings export and import need of the engine. The application
// shell fills it from the engine handle; tests fill it with fakes.

#include <functional>

#include "core/config/app_config.hpp"
#include "core/ops/imported_config.hpp"
#include "result.hpp"

namespace tessmar::commands::config_io {

struct EnginePort {
  // The engine's current settings (a round trip to the engine thread). Its
  // error ("engine stopped", "engine reply timeout") is handed on unchanged.
  std::function<Result<core::config::AppConfig>()> config;

  // Applies the settings edit `import_config` with these sections: the engine
  // validates, applies, saves the store and emits its events. Success, or the
  // engine's error text unchanged ("IMPORT_NO_PROFILES", ...).
  std::function<Result<void>(core::ops::ImportedConfig)> apply_import;

  // The follow-up work every successful settings edit gets (shortcuts,
  // launch at login, tray), run once after a successful import. It reports
  // its own failures in the log. May be left empty.
  std::function<void()> after_import;
};

}  // namespace tessmar::commands::config_io
