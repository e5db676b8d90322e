#pragma once
// One action of the command line or of a tessmar:// URL, and the user
// command it becomes.

#include <cstdint>
#include <string>
#include <variant>

#include "platform/commands/user_cmd.hpp"

namespace tessmar::automation {

struct CliAction {
  struct On {
    bool operator==(const On&) const = default;
  };
  struct Off {
    bool operator==(const Off&) const = default;
  };
  struct Toggle {
    bool operator==(const Toggle&) const = default;
  };
  // 0 to 255 as parsed; the engine caps it at 100 and 0 switches dimming off.
  struct Dim {
    std::uint8_t intensity = 0;
    bool operator==(const Dim&) const = default;
  };
  struct UseProfile {
    std::string name;
    bool operator==(const UseProfile&) const = default;
  };
  using Value = std::variant<On, Off, Toggle, Dim, UseProfile>;
  Value value;

  static CliAction on() { return {On{}}; }
  static CliAction off() { return {Off{}}; }
  static CliAction toggle() { return {Toggle{}}; }
  static CliAction dim(std::uint8_t v) { return {Dim{v}}; }
  static CliAction use_profile(std::string name) { return {UseProfile{std::move(name)}}; }

  bool operator==(const CliAction&) const = default;
};

platform::commands::UserCmd to_user_cmd(const CliAction& action);

}  // namespace tessmar::automation
