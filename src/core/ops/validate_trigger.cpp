/*
 * Checks the name, then the source, then the action, and returns the first failure as text. Source
 * and action kinds without a branch here, such as Appearance or SetIntensity, pass unchecked.
 */
#include "core/ops/validate_trigger.hpp"

#include <fmt/format.h>

#include <string_view>

#include "core/text/unicode_space.hpp"

namespace tessmar::core::ops {

namespace {

// Bytes above 0x7f answer false whether char is signed or not.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly "HH:MM" with ASCII digits, hour 00..23, minute 00..59.
bool valid_time_of_day(std::string_view t) {
  // The size is tested first so that the fixed indexes below stay in range. It counts bytes, not
  // characters.
  if (t.size() != 5 || t[2] != ':') return false;
  if (!is_digit(t[0]) || !is_digit(t[1]) || !is_digit(t[3]) || !is_digit(t[4])) return false;
  int hour = (t[0] - '0') * 10 + (t[1] - '0');
  int minute = (t[3] - '0') * 10 + (t[4] - '0');
  return hour <= 23 && minute <= 59;
}

}  // namespace

Result<void> validate_trigger(const config::AutomationTrigger& trigger, const std::vector<config::Profile>& profiles) {
  using Source = config::TriggerSource;
  using Action = config::TriggerAction;
  if (text::is_blank(trigger.name)) return fail("trigger name must not be empty");

  if (const auto* tod = std::get_if<Source::TimeOfDay>(&trigger.trigger.value)) {
    if (!valid_time_of_day(tod->time)) return fail(fmt::format("invalid time of day: {}", tod->time));
  } else if (const auto* interval = std::get_if<Source::Interval>(&trigger.trigger.value)) {
    // 1440 minutes is one day; both ends are allowed.
    if (interval->every_min < 1 || interval->every_min > 1440)
      return fail(fmt::format("invalid interval: {}", interval->every_min));
  }

  if (const auto* activate = std::get_if<Action::ActivateProfile>(&trigger.action.value)) {
    bool known = false;
    // Compares ids exactly, case included, and never the display name. With an empty list every
    // ActivateProfile is refused.
    for (const auto& p : profiles)
      if (p.id == activate->profile_id) {
        known = true;
        break;
      }
    if (!known) return fail(fmt::format("unknown profile: {}", activate->profile_id));
  } else if (const auto* brk = std::get_if<Action::ForceBreak>(&trigger.action.value)) {
    if (brk->duration_min < 1 || brk->duration_min > 120)
      return fail(fmt::format("invalid force-break duration: {}", brk->duration_min));
  }
  return {};
}

}  // namespace tessmar::core::ops
