/*
 * Runs triggers through validate_trigger and compares the exact error text, with an empty text
 * standing for a pass. Limits are tested on both sides, and the last rows break several parts at
 * once to pin the order of the checks.
 */
#include "core/ops/validate_trigger.hpp"

#include <gtest/gtest.h>

namespace tessmar::core::ops {
namespace {

using S = config::TriggerSource;
using A = config::TriggerAction;

// Fixes the id and the flag, which the checks don't look at, so a case states only what matters to
// it.
config::AutomationTrigger trigger(S source, A action, std::string name = "T") {
  return {"t1", std::move(name), true, std::move(source), std::move(action)};
}

TEST(ValidateTrigger, ChecksNameSourceAndAction) {
  // The one known profile has the id "standard" and the name "Standard", which is why activating
  // "Standard" is refused: only ids count.
  std::vector<config::Profile> profiles = {config::Profile::defaults()};
  // Neither of these two can fail a check, so a case that uses one tests the other half alone.
  const A remind{A::RemindBreak{}};
  const S every20{S::Interval{20}};
  struct Case {
    config::AutomationTrigger trigger;
    std::string error;  // empty: passes
  };
  // The non-ASCII digit takes two bytes, so with ":00" it is five bytes long with the colon at
  // index 2; only the digit test can refuse it. The blank name holds a space and U+3000, so
  // blankness goes beyond ASCII. An interval of 0 with a break of 0 reports the interval, because
  // the source is checked before the action.
  const std::vector<Case> cases = {
      {trigger(S{S::TimeOfDay{"07:00"}}, remind), ""},
      {trigger(S{S::TimeOfDay{"00:00"}}, remind), ""},
      {trigger(S{S::TimeOfDay{"23:59"}}, remind), ""},
      {trigger(S{S::TimeOfDay{"7:00"}}, remind), "invalid time of day: 7:00"},
      {trigger(S{S::TimeOfDay{"24:00"}}, remind), "invalid time of day: 24:00"},
      {trigger(S{S::TimeOfDay{"07:60"}}, remind), "invalid time of day: 07:60"},
      {trigger(S{S::TimeOfDay{"07:00:00"}}, remind), "invalid time of day: 07:00:00"},
      {trigger(S{S::TimeOfDay{"07-00"}}, remind), "invalid time of day: 07-00"},
      {trigger(S{S::TimeOfDay{"\xd9\xa7:00"}}, remind), "invalid time of day: \xd9\xa7:00"},  // non-ASCII digit
      {trigger(S{S::TimeOfDay{""}}, remind), "invalid time of day: "},
      {trigger(S{S::Interval{0}}, remind), "invalid interval: 0"},
      {trigger(S{S::Interval{1}}, remind), ""},
      {trigger(S{S::Interval{1440}}, remind), ""},
      {trigger(S{S::Interval{1441}}, remind), "invalid interval: 1441"},
      {trigger(S{S::Appearance{true}}, remind), ""},
      {trigger(every20, A{A::ForceBreak{0}}), "invalid force-break duration: 0"},
      {trigger(every20, A{A::ForceBreak{1}}), ""},
      {trigger(every20, A{A::ForceBreak{120}}), ""},
      {trigger(every20, A{A::ForceBreak{121}}), "invalid force-break duration: 121"},
      {trigger(every20, A{A::ActivateProfile{"standard"}}), ""},
      {trigger(every20, A{A::ActivateProfile{"Standard"}}), "unknown profile: Standard"},
      {trigger(every20, A{A::SetIntensity{255}}), ""},
      {trigger(every20, A{A::SetEnabled{false}}), ""},
      // the name comes first, then the source, then the action
      {trigger(S{S::Interval{0}}, A{A::ForceBreak{0}}, " \u3000"), "trigger name must not be empty"},
      {trigger(S{S::Interval{0}}, A{A::ForceBreak{0}}), "invalid interval: 0"},
      {trigger(S{S::TimeOfDay{"7:00"}}, A{A::ActivateProfile{"x"}}), "invalid time of day: 7:00"},
  };
  for (const auto& c : cases) {
    auto r = validate_trigger(c.trigger, profiles);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_FALSE(r.has_value()) << c.error;
      EXPECT_EQ(r.error(), c.error);
    }
  }
  // The same action passed above; without any profiles even this id is unknown.
  auto none = validate_trigger(trigger(every20, A{A::ActivateProfile{"standard"}}), {});
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "unknown profile: standard");
}

}  // namespace
}  // namespace tessmar::core::ops
