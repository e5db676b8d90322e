#pragma once
// One thing a user asked for outside the settings edits: switch dimming,
// change the intensity, activate a profile, flip a display, hold the reveal
// key, follow the system appearance, run the periodic triggers, end a forced
// break, show the settings window, quit. Senders post it without waiting; the
// engine thread runs it (handle_cmd).

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace tessmar::platform::commands {

struct UserCmd {
  struct Toggle {
    bool operator==(const Toggle&) const = default;
  };
  struct SetEnabled {
    bool enabled = true;
    bool operator==(const SetEnabled&) const = default;
  };
  // 0 to 255 as sent; the engine caps it at 100 and 0 switches dimming off.
  struct SetIntensity {
    std::uint8_t value = 0;
    bool operator==(const SetIntensity&) const = default;
  };
  // A step such as +5 or -5 from the current intensity.
  struct AdjustIntensity {
    std::int16_t delta = 0;
    bool operator==(const AdjustIntensity&) const = default;
  };
  struct ActivateProfile {
    std::string id;
    bool operator==(const ActivateProfile&) const = default;
  };
  struct ActivateProfileByName {
    std::string name;
    bool operator==(const ActivateProfileByName&) const = default;
  };
  struct ToggleDisplay {
    std::string display_id;
    bool operator==(const ToggleDisplay&) const = default;
  };
  struct TempReveal {
    bool pressed = false;
    bool operator==(const TempReveal&) const = default;
  };
  struct SystemAppearance {
    bool dark = false;
    bool operator==(const SystemAppearance&) const = default;
  };
  struct Tick {
    bool operator==(const Tick&) const = default;
  };
  struct EndForceBreak {
    bool operator==(const EndForceBreak&) const = default;
  };
  struct ShowMain {
    bool operator==(const ShowMain&) const = default;
  };
  struct Quit {
    bool operator==(const Quit&) const = default;
  };

  using Value = std::variant<Toggle, SetEnabled, SetIntensity, AdjustIntensity, ActivateProfile, ActivateProfileByName,
                             ToggleDisplay, TempReveal, SystemAppearance, Tick, EndForceBreak, ShowMain, Quit>;
  Value value;

  static UserCmd toggle() { return {Toggle{}}; }
  static UserCmd set_enabled(bool enabled) { return {SetEnabled{enabled}}; }
  static UserCmd set_intensity(std::uint8_t value) { return {SetIntensity{value}}; }
  static UserCmd adjust_intensity(std::int16_t delta) { return {AdjustIntensity{delta}}; }
  static UserCmd activate_profile(std::string id) { return {ActivateProfile{std::move(id)}}; }
  static UserCmd activate_profile_by_name(std::string name) { return {ActivateProfileByName{std::move(name)}}; }
  static UserCmd toggle_display(std::string display_id) { return {ToggleDisplay{std::move(display_id)}}; }
  static UserCmd temp_reveal(bool pressed) { return {TempReveal{pressed}}; }
  static UserCmd system_appearance(bool dark) { return {SystemAppearance{dark}}; }
  static UserCmd tick() { return {Tick{}}; }
  static UserCmd end_force_break() { return {EndForceBreak{}}; }
  static UserCmd show_main() { return {ShowMain{}}; }
  static UserCmd quit() { return {Quit{}}; }

  bool operator==(const UserCmd&) const = default;
};

}  // namespace tessmar::platform::commands
