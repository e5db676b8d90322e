// Settings edits of profiles, triggers and rules, and the dispatch of every edit.
#include "core/engine/settings_edit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/engine/settings_edit_arms.hpp"
#include "core/ops/new_id.hpp"
#include "core/ops/validate_trigger.hpp"
#include "core/text/unicode_space.hpp"

namespace tessmar::core::engine {

using Op = ops::ConfigOp;
using config::AppConfig;

namespace {

std::string unknown_profile(std::string_view id) { return fmt::format("unknown profile: {}", id); }

// Yields the first match when several items share an id, and end() when there is none. Callers
// compare with end() before they dereference.
template <class List, class Id>
auto find_by_id(List& list, const Id& id) {
  return std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
}

}  // namespace

bool accelerators_match(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different length cannot match.
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// ---- profiles -------------------------------------------------------------------

Result<EditEffect> edit(AppConfig& s, Op::CreateProfile&& o) {
  config::Profile p = config::profile_from_template(o.template_.value_or(config::ProfileTemplate::Standard));
  p.id = ops::new_id("profile");
  // A missing or blank name is no error: the profile keeps the name its template brought.
  if (o.name && !text::is_blank(*o.name)) p.name = std::move(*o.name);
  // Stored as a copy, because the same profile is then moved into the effect for the caller to
  // report.
  s.profiles.push_back(p);
  EditEffect e;
  e.profile = std::move(p);
  return e;
}

Result<EditEffect> edit(AppConfig& s, Op::UpdateProfile&& o) {
  if (text::is_blank(o.profile.name)) return fail("profile name must not be empty");
  auto it = find_by_id(s.profiles, o.profile.id);
  if (it == s.profiles.end()) return fail(unknown_profile(o.profile.id));
  EditEffect e;
  // Read before the move below empties the payload. Only an edit of the active profile asks for a
  // new intensity; other profiles change in the settings alone.
  if (o.profile.id == s.active_profile_id) e.intensity = o.profile.intensity;
  *it = std::move(o.profile);
  return e;
}

Result<EditEffect> edit(AppConfig& s, Op::DuplicateProfile&& o) {
  auto it = find_by_id(s.profiles, o.id);
  if (it == s.profiles.end()) return fail(unknown_profile(o.id));
  // Copied out before push_back, which may reallocate the vector and leave `it` dangling.
  config::Profile copy = *it;
  copy.id = ops::new_id("profile");
  if (o.name && !text::is_blank(*o.name))
    copy.name = std::move(*o.name);
  else
    copy.name += " 副本";
  s.profiles.push_back(copy);
  EditEffect e;
  e.profile = std::move(copy);
  return e;
}

Result<EditEffect> edit(AppConfig& s, Op::DeleteProfile&& o) {
  if (o.id == s.active_profile_id) return fail("cannot delete the active profile; activate another profile first");
  if (s.profiles.size() < 2) return fail("cannot delete the last profile");
  // Counts matches instead of looking for one, because the erase below removes each profile with
  // this id. With two profiles that both carry the id, the size check above passes, but 2 == 2 is
  // refused below; with a third, different profile the two are removed.
  const auto matching =
      std::count_if(s.profiles.begin(), s.profiles.end(), [&](const auto& p) { return p.id == o.id; });
  if (matching == 0) return fail(unknown_profile(o.id));
  // Several profiles may share one id: never remove the last ones left.
  if (static_cast<std::size_t>(matching) == s.profiles.size()) return fail("cannot delete the last profile");

  std::erase_if(s.profiles, [&](const auto& p) { return p.id == o.id; });
  // Displays that used the deleted profile lose their override, and triggers that would activate
  // it are dropped, so neither is left with an id that no longer resolves.
  for (auto& d : s.displays)
    if (d.profile_id && *d.profile_id == o.id) d.profile_id.reset();
  std::erase_if(s.triggers, [&](const config::AutomationTrigger& t) {
    const auto* a = std::get_if<config::TriggerAction::ActivateProfile>(&t.action.value);
    return a && a->profile_id == o.id;
  });
  return EditEffect{};
}

Result<EditEffect> edit(AppConfig& s, Op::MoveProfile&& o) {
  auto it = find_by_id(s.profiles, o.id);
  if (it == s.profiles.end()) return fail(unknown_profile(o.id));
  const auto from = static_cast<std::ptrdiff_t>(it - s.profiles.begin());
  // Only the sign of the direction counts: 5 moves one place down the list, -3 one place up. Zero
  // gives to == from, which swaps the profile with itself and succeeds.
  const std::ptrdiff_t to = from + (o.direction > 0 ? 1 : o.direction < 0 ? -1 : 0);
  // Signed arithmetic lets a move up from index 0 show as -1 here; an unsigned index would wrap
  // round.
  if (to < 0 || to >= static_cast<std::ptrdiff_t>(s.profiles.size())) return fail("profile already at the boundary");
  std::swap(s.profiles[static_cast<std::size_t>(from)], s.profiles[static_cast<std::size_t>(to)]);
  return EditEffect{};
}

// ---- triggers -------------------------------------------------------------------

Result<EditEffect> edit(AppConfig& s, Op::CreateTrigger&& o) {
  if (auto v = ops::validate_trigger(o.trigger, s.profiles); !v) return fail(std::move(v.error()));
  // Replaces whatever id the caller sent, so a create cannot take over an existing trigger's id.
  o.trigger.id = ops::new_id("trigger");
  s.triggers.push_back(std::move(o.trigger));
  return EditEffect{};
}

Result<EditEffect> edit(AppConfig& s, Op::UpdateTrigger&& o) {
  // Validation comes before the lookup: a trigger that is both invalid and unknown reports the
  // validation error.
  if (auto v = ops::validate_trigger(o.trigger, s.profiles); !v) return fail(std::move(v.error()));
  auto it = find_by_id(s.triggers, o.trigger.id);
  if (it == s.triggers.end()) return fail(fmt::format("unknown trigger: {}", o.trigger.id));
  *it = std::move(o.trigger);
  return EditEffect{};
}

Result<EditEffect> edit(AppConfig& s, Op::DeleteTrigger&& o) {
  // The erase doubles as the existence check; a count of 0 means nothing matched and the list is
  // unchanged. Triggers that share the id go together.
  if (std::erase_if(s.triggers, [&](const auto& t) { return t.id == o.id; }) == 0)
    return fail(fmt::format("unknown trigger: {}", o.id));
  return EditEffect{};
}

Result<EditEffect> edit(AppConfig& s, Op::SeedPresetTriggers&&) {
  // Presets are matched by id alone, so one the user has edited counts as present and is not
  // overwritten. Collecting first lets the edit fail before the settings change: with two of three
  // presets present, the third is appended; with three present, the error is returned.
  std::vector<config::AutomationTrigger> missing;
  for (auto& preset : config::preset_triggers())
    if (find_by_id(s.triggers, preset.id) == s.triggers.end()) missing.push_back(std::move(preset));
  if (missing.empty()) return fail("PRESETS_ALREADY_SEEDED");
  for (auto& t : missing) s.triggers.push_back(std::move(t));
  return EditEffect{};
}

// ---- rules ----------------------------------------------------------------------

Result<EditEffect> edit(AppConfig& s, Op::CreateRule&& o) {
  // The trimmed text is what gets stored, unlike in UpdateRule, which only checks for blankness
  // and keeps the name as sent.
  const auto name = text::trim_unicode_space(o.process_name);
  if (name.empty()) return fail("process name must not be empty");
  config::AppRule rule{ops::new_id("rule"), std::string(name), o.rule_type, true};
  s.rules.push_back(rule);
  EditEffect e;
  e.rule = std::move(rule);
  return e;
}

Result<EditEffect> edit(AppConfig& s, Op::UpdateRule&& o) {
  if (text::is_blank(o.rule.process_name)) return fail("process name must not be empty");
  auto it = find_by_id(s.rules, o.rule.id);
  if (it == s.rules.end()) return fail(fmt::format("unknown rule: {}", o.rule.id));
  *it = std::move(o.rule);
  return EditEffect{};
}

Result<EditEffect> edit(AppConfig& s, Op::DeleteRules&& o) {
  // Unknown ids are ignored and an empty list removes nothing; both count as success.
  std::erase_if(s.rules, [&](const auto& r) { return std::find(o.ids.begin(), o.ids.end(), r.id) != o.ids.end(); });
  return EditEffect{};
}

Result<EditEffect> edit(AppConfig& s, Op::SetRuleEnabled&& o) {
  auto it = find_by_id(s.rules, o.id);
  if (it == s.rules.end()) return fail(fmt::format("unknown rule: {}", o.id));
  it->enabled = o.enabled;
  return EditEffect{};
}

// ---- dispatch -------------------------------------------------------------------

Result<EditEffect> edit_settings(AppConfig& settings, ops::ConfigOp op) {
  // Visiting an rvalue variant hands the payload over as an rvalue, which is what the `&&`
  // overloads need to bind. An alternative without a matching edit function does not compile.
  return std::visit([&](auto&& payload) { return edit(settings, std::forward<decltype(payload)>(payload)); },
                    std::move(op.value));
}

}  // namespace tessmar::core::engine
