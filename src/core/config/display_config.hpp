#pragma once
// Stored settings of one display.

#include <cstdint>
#include <optional>
#include <string>

namespace tessmar::core::config {

// Offered by the settings page and stored; no dimming decision reads it.
enum class DisplayMode { PerDisplayFocus, DimUnfocusedOnly };

struct DisplayConfig {
  std::string display_id;
  bool enabled = true;
  std::optional<std::uint8_t> intensity_override;
  std::optional<DisplayMode> mode_override;
  std::optional<std::string> profile_id;
  bool operator==(const DisplayConfig&) const = default;
};

}  // namespace tessmar::core::config
