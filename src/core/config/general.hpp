#pragma once
// General settings: launch at login, lost focus, the reveal modifier, language, ...

#include <optional>
#include <string>
#include <string_view>

namespace tessmar::core::config {

enum class NoFocusStrategy { KeepLastWindow, Pause, DimAll };

// The variant's name: "KeepLastWindow", "Pause", "DimAll".
std::string_view text_form(NoFocusStrategy s);

// The reveal modifier of a new installation, the value a missing
// `reveal_modifier` reads as, and the mode of a stored text that names no mode:
// Control and Alt held together ("Fn" has no key on X11).
inline constexpr std::string_view kDefaultRevealModifier = "Ctrl+Alt";

struct GeneralConfig {
  bool autostart = false;
  NoFocusStrategy no_focus_strategy = NoFocusStrategy::KeepLastWindow;
  std::optional<std::string> reveal_modifier = std::string(kDefaultRevealModifier);
  std::string language = "en";
  bool follow_system_appearance = false;
  bool start_minimized = false;
  bool pause_on_system_view = true;

  static GeneralConfig defaults() { return GeneralConfig{}; }

  // The reveal mode in force: the stored modifier when it is exactly one of
  // "Fn", "Off", "Custom", "Ctrl+Alt", "Ctrl+Shift", else (null included)
  // kDefaultRevealModifier. A view into the record or a constant.
  std::string_view reveal_mode() const;
  // "Control+Shift" for "Ctrl+Shift", "Control+Alt" for "Ctrl+Alt", else none.
  std::optional<std::string_view> reveal_preset_accelerator() const;

  bool operator==(const GeneralConfig&) const = default;
};

}  // namespace tessmar::core::config
