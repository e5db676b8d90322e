#pragma once
// Reaches the engine's private steps and its settings from tests (the settings
// edits change them in the running program).

#include "core/engine/dim_engine.hpp"

namespace tessmar::core::engine {

struct DimEngineTestPeer {
  static void common_tail(DimEngine& e) { e.run_common_tail(); }
  static config::AppConfig& settings(DimEngine& e) { return e.settings_; }
};

}  // namespace tessmar::core::engine
