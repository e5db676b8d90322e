#pragma once
// Automation triggers: a source (time of day, interval, appearance) and an action.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tessmar::core::config {

struct TriggerSource {
  struct TimeOfDay {
    std::string time;  // "HH:MM", local wall-clock time
    bool operator==(const TimeOfDay&) const = default;
  };
  struct Interval {
    std::uint32_t every_min;  // minutes, counted from the start of the engine
    bool operator==(const Interval&) const = default;
  };
  struct Appearance {
    bool dark;
    bool operator==(const Appearance&) const = default;
  };
  using Value = std::variant<TimeOfDay, Interval, Appearance>;
  Value value;
  bool operator==(const TriggerSource&) const = default;
};

struct TriggerAction {
  struct SetEnabled {
    bool enabled;
    bool operator==(const SetEnabled&) const = default;
  };
  struct ActivateProfile {
    std::string profile_id;
    bool operator==(const ActivateProfile&) const = default;
  };
  struct SetIntensity {
    std::uint8_t intensity;
    bool operator==(const SetIntensity&) const = default;
  };
  struct RemindBreak {
    bool operator==(const RemindBreak&) const = default;
  };
  struct ForceBreak {
    std::uint32_t duration_min;
    bool operator==(const ForceBreak&) const = default;
  };
  using Value = std::variant<SetEnabled, ActivateProfile, SetIntensity, RemindBreak, ForceBreak>;
  Value value;
  bool operator==(const TriggerAction&) const = default;
};

struct AutomationTrigger {
  std::string id;
  std::string name;
  bool enabled = true;
  TriggerSource trigger;
  TriggerAction action;
  bool operator==(const AutomationTrigger&) const = default;
};

// The five preset triggers, in their order, all enabled.
std::vector<AutomationTrigger> preset_triggers();

}  // namespace tessmar::core::config
