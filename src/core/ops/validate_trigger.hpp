#pragma once
// The checks a trigger passes before a settings edit stores it.

#include <vector>

#include "core/config/profile.hpp"
#include "core/config/triggers.hpp"
#include "result.hpp"

namespace tessmar::core::ops {

// In this order: a non-blank name; a time of day "HH:MM" (hour at most 23,
// minute at most 59) or an interval of 1 to 1440 minutes; a profile to
// activate that is one of `profiles`, or a forced break of 1 to 120 minutes.
Result<void> validate_trigger(const config::AutomationTrigger& trigger, const std::vector<config::Profile>& profiles);

}  // namespace tessmar::core::ops
