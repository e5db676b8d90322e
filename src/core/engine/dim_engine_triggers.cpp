// Time-of-day, interval and appearance triggers, reminders and forced breaks.
#include <algorithm>
#include <chrono>

#include "core/engine/dim_engine.hpp"
#include "log/log.hpp"

namespace tessmar::core::engine {

// Does the timed work of one tick: ends an expired break, then fires the due time-of-day triggers,
// then the due interval triggers. The result holds the reports in that order. Actions that change
// the engine directly, such as set_enabled(), add nothing to it.
std::vector<TickEvent> DimEngine::tick_time_triggers() {
  std::vector<TickEvent> out;
  const clock::LocalDateTime now = clock_->now();

  // 1. A break whose time is up ends first.
  if (force_break_end_ && now.instant >= *force_break_end_) {
    // Ending comes before the triggers so that a break started later in this tick keeps its new
    // end time.
    end_force_break();
    out.push_back(TickEvent::force_break_end());
  }

  // 2. The minute, its key and the minutes since the engine started.
  const std::string hhmm = now.format("%H:%M");
  const std::string minute_key = now.format("%Y-%m-%d %H:%M");
  const std::int64_t elapsed =
      std::chrono::duration_cast<std::chrono::minutes>(now.instant - start_time_.instant).count();

  // Which triggers are due is fixed before any action runs (actions never
  // change the trigger list, but they may reach the settings).
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < settings_.triggers.size(); ++i) {
    const auto& trig = settings_.triggers[i];
    if (!trig.enabled) continue;
    const auto* tod = std::get_if<config::TriggerSource::TimeOfDay>(&trig.trigger.value);
    // The comparison is by text, so "7:00" does not match "07:00". A minute in which no tick falls
    // is not made up for.
    if (!tod || tod->time != hhmm) continue;
    auto it = fired_time_.find(trig.id);
    // The key includes the date, so the same time fires again the next day but not twice within
    // one minute.
    if (it != fired_time_.end() && it->second == minute_key) continue;
    due.push_back(i);
  }
  // 3. Time-of-day triggers.
  for (std::size_t i : due) {
    const config::AutomationTrigger& trig = settings_.triggers[i];  // actions never change the list
    // Recorded before the action runs, so a later tick in this minute skips the trigger whatever
    // the action does.
    fired_time_[trig.id] = minute_key;
    if (auto report = fire_trigger_action(trig.action)) out.push_back(*report);
  }

  // 4. Interval triggers.
  due.clear();
  // Runs parallel to due: periods[n] belongs to the trigger at due[n].
  std::vector<std::int64_t> periods;
  for (std::size_t i = 0; i < settings_.triggers.size(); ++i) {
    const auto& trig = settings_.triggers[i];
    if (!trig.enabled) continue;
    const auto* iv = std::get_if<config::TriggerSource::Interval>(&trig.trigger.value);
    if (!iv) continue;
    // Whole periods since the start: 185 minutes at every 20 give 9. The minimum of 1 prevents a
    // division by zero.
    const std::int64_t period = elapsed / static_cast<std::int64_t>(std::max<std::uint32_t>(iv->every_min, 1));
    // Covers the first, unfinished period and a clock set back before the start.
    if (period <= 0) continue;
    auto it = fired_period_.find(trig.id);
    // Tests for a different period, not the next one. Several missed periods thus fire once, and a
    // changed interval can fire straight away.
    if (it != fired_period_.end() && it->second == period) continue;
    due.push_back(i);
    periods.push_back(period);
  }
  for (std::size_t n = 0; n < due.size(); ++n) {
    const config::AutomationTrigger& trig = settings_.triggers[due[n]];
    fired_period_[trig.id] = periods[n];
    if (auto report = fire_trigger_action(trig.action)) out.push_back(*report);
  }
  return out;
}

std::optional<TickEvent> DimEngine::fire_trigger_action(const config::TriggerAction& action) {
  using A = config::TriggerAction;
  if (const auto* a = std::get_if<A::SetEnabled>(&action.value)) {
    set_enabled(a->enabled);
    return std::nullopt;
  }
  if (const auto* a = std::get_if<A::ActivateProfile>(&action.value)) {
    if (auto r = set_active_profile(a->profile_id); !r) log::warn(kLogTarget, "automation trigger: {}", r.error());
    return std::nullopt;
  }
  if (const auto* a = std::get_if<A::SetIntensity>(&action.value)) {
    set_intensity(a->intensity);
    return std::nullopt;
  }
  if (std::holds_alternative<A::RemindBreak>(action.value)) return TickEvent::rest_break_remind();
  // The last alternative left. An action type without a branch above would make std::get throw
  // std::bad_variant_access here.
  const auto& brk = std::get<A::ForceBreak>(action.value);
  const clock::LocalDateTime now = clock_->now();
  // Zero minutes count as one, and a huge length stops at the latest time instead of wrapping. A
  // break already running simply gets this new end.
  force_break_end_ = clock::add_minutes_saturating(now.instant, std::max<std::uint32_t>(brk.duration_min, 1));
  pause_reason_.reset();
  show(std::nullopt, animation_flag());  // every display dimmed, also while dimming is off
  log::info(kLogTarget, "automation: force break started ({} min)", brk.duration_min);
  return TickEvent::force_break_start(brk.duration_min);
}

// Matching triggers take precedence: if there is one, the profiles are left alone. Otherwise the
// first profile marked for the new appearance is activated, provided following is on.
void DimEngine::on_system_appearance(bool dark) {
  log::debug(kLogTarget, "system appearance: {}", dark ? "dark" : "light");
  // The actions are copied first, so running them does not depend on the settings they may change.
  std::vector<config::TriggerAction> actions;
  for (const auto& trig : settings_.triggers) {
    if (!trig.enabled) continue;
    const auto* ap = std::get_if<config::TriggerSource::Appearance>(&trig.trigger.value);
    if (ap && ap->dark == dark) actions.push_back(trig.action);
  }
  if (!actions.empty()) {
    for (const auto& a : actions) fire_trigger_action(a);
    return;
  }
  if (!settings_.general.follow_system_appearance) return;
  const config::ProfileAppearance wanted = dark ? config::ProfileAppearance::Dark : config::ProfileAppearance::Light;
  for (const auto& p : settings_.profiles) {
    if (p.appearance != wanted) continue;
    // Activating a profile also turns dimming on, so activating the current one again would have
    // an effect.
    if (p.id == settings_.active_profile_id) return;
    // A copy, because p.id lies inside the settings that set_active_profile() changes.
    const std::string id = p.id;
    if (auto r = set_active_profile(id); !r)
      log::warn(kLogTarget, "follow-system-appearance switch failed: {}", r.error());
    return;
  }
}

}  // namespace tessmar::core::engine
