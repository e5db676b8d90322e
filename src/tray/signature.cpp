/*
 * Reduces an engine state to the fields the menu shows and prints them as one line. of() copies
 * those fields, so states that differ only elsewhere compare equal. text() joins the same fields
 * with separators and plays no part in the comparison.
 */
#include "tray/signature.hpp"

namespace tessmar::tray {
namespace {

const char* reason_name(core::engine::PauseReason r) {
  switch (r) {
    case core::engine::PauseReason::ExemptApp: return "ExemptApp";
    case core::engine::PauseReason::NoFocusPaused: return "NoFocusPaused";
    case core::engine::PauseReason::SystemView: return "SystemView";
  }
  // Reached only by a value outside the listed reasons; a new reason needs its own case above.
  return "";
}

}  // namespace

TraySignature TraySignature::of(const core::engine::EngineState& state) {
  TraySignature s;
  s.enabled = state.enabled;
  s.intensity = state.intensity;
  s.pause_reason = state.pause_reason;
  s.active_profile_id = state.active_profile_id;
  // Order counts: the vectors compare element by element, so reordered profiles or displays give a
  // different signature.
  for (const auto& p : state.profiles) s.profiles.emplace_back(p.id, p.name);
  for (const auto& d : state.displays) s.displays.push_back(d.id);
  return s;
}

std::string TraySignature::text() const {
  std::string t = enabled ? "true" : "false";
  // to_string() widens the 8-bit intensity to an int, so 40 prints as "40" and not as a character.
  t += '|' + std::to_string(intensity) + '|';
  t += pause_reason ? std::string("Some(") + reason_name(*pause_reason) + ")" : std::string("None");
  t += '|' + active_profile_id + '|';
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (i > 0) t += ',';
    t += profiles[i].first + ':' + profiles[i].second;
  }
  t += '|';
  for (std::size_t i = 0; i < displays.size(); ++i) {
    if (i > 0) t += ',';
    t += displays[i];
  }
  return t;
}

}  // namespace tessmar::tray
