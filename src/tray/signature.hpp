#pragma once
// The tray state signature: what of the engine state the menu shows. The
// poller compares it as a structured value, so names holding "|", "," or ":"
// cannot make two different states look alike; the text form is for the log.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/engine_state.hpp"

namespace tessmar::tray {

struct TraySignature {
  bool enabled = true;
  std::uint8_t intensity = 0;
  std::optional<core::engine::PauseReason> pause_reason;
  std::string active_profile_id;
  std::vector<std::pair<std::string, std::string>> profiles;  // (id, name)
  std::vector<std::string> displays;                           // ids
  bool operator==(const TraySignature&) const = default;

  static TraySignature of(const core::engine::EngineState& state);
  // "true|40|None|standard|standard:Standard|1,2"; nothing is escaped.
  std::string text() const;
};

}  // namespace tessmar::tray
