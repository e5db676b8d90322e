#pragma once
// Global shortcut bindings and what they do.

#include <string>
#include <variant>

namespace tessmar::core::config {

struct HotkeyAction {
  struct Toggle {
    bool operator==(const Toggle&) const = default;
  };
  struct IntensityUp {
    bool operator==(const IntensityUp&) const = default;
  };
  struct IntensityDown {
    bool operator==(const IntensityDown&) const = default;
  };
  struct TempReveal {
    bool operator==(const TempReveal&) const = default;
  };
  struct ActivateProfile {
    std::string profile_id;
    bool operator==(const ActivateProfile&) const = default;
  };
  using Value = std::variant<Toggle, IntensityUp, IntensityDown, TempReveal, ActivateProfile>;
  Value value;

  // Same alternative and, for ActivateProfile, the same profile id byte for byte.
  bool operator==(const HotkeyAction&) const = default;

  // The text form used in messages: the variant's name, and for ActivateProfile
  // the quoted id in parentheses: ActivateProfile("standard").
  std::string text_form() const;
};

struct HotkeyBinding {
  HotkeyAction action;
  std::string accelerator;  // "Control+Alt+Super+H"; empty means no shortcut
  bool enabled = true;
  bool operator==(const HotkeyBinding&) const = default;
};

}  // namespace tessmar::core::config
