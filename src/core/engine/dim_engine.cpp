// Construction, the snapshot and the small steps the other engine files share.
#include "core/engine/dim_engine.hpp"

#include <algorithm>

namespace tessmar::core::engine {

namespace {
// The floor of 1 ms keeps the driver from ever getting a zero duration: 0 gives 0.001 s, 250 gives
// 0.25 s.
double fade_seconds(std::uint32_t duration_ms) {
  return static_cast<double>(std::max<std::uint32_t>(duration_ms, 1)) / 1000.0;
}
}  // namespace

// The rule index is built from the member settings_, since the parameter has been moved from by
// then. This relies on settings_ being declared before rule_index_ in the class.
DimEngine::DimEngine(config::AppConfig settings, std::unique_ptr<OverlayDriver> driver, const clock::Clock& clock)
    : settings_(std::move(settings)),
      rule_index_(settings_.rules),
      driver_(std::move(driver)),
      clock_(&clock),
      start_time_(clock.now()) {
  if (const config::Profile* p = settings_.active_profile()) {
    intensity_ = p->intensity;
    animation_duration_ms_ = p->animation.duration_ms;
  } else {
    intensity_ = config::kDefaultIntensity;
    animation_duration_ms_ = config::kDefaultFadeMs;
  }
  driver_->set_animation_duration(fade_seconds(animation_duration_ms_));
  // The overlays start at the stored intensity, so what the state publishes
  // is what the screen shows from the first frame on.
  driver_->set_intensity(std::min(intensity_, config::kMaxIntensity));
}

// Copies the profiles and displays, so the snapshot stays valid when the engine changes
// afterwards.
EngineState DimEngine::state() const {
  EngineState s;
  s.enabled = enabled_;
  s.intensity = intensity_;
  s.active_profile_id = settings_.active_profile_id;
  s.profiles = settings_.profiles;
  s.pause_reason = pause_reason_;
  s.displays = displays_;
  s.ax_trusted = ax_trusted_;
  s.presentation = false;
  s.force_break = force_break_end_.has_value();
  return s;
}

bool DimEngine::target_anchor_fullscreen(const HighlightTarget& target) {
  return !target.fullscreen_rects.empty() && !target.rects.empty() &&
         target.fullscreen_rects.front() == target.rects.front();
}

// A stored limit of 0 counts as 1 and one of 20 as 8.
RecentListKey DimEngine::mode_and_limit() const {
  const config::Profile* p = settings_.active_profile();
  if (!p) return RecentListKey{config::FocusMode::SingleWindow, 1};
  return RecentListKey{p->focus_mode, std::clamp<std::uint32_t>(p->focus_limit, 1, 8)};
}

bool DimEngine::animation_flag() const {
  const config::Profile* p = settings_.active_profile();
  return p ? p->animation.enabled : true;
}

// The flag makes repeated calls cheap: once hidden, a further call sends nothing, even with
// another animate value.
void DimEngine::hide_overlays(bool animate) {
  if (overlays_hidden_) return;
  driver_->hide_all(animate);
  overlays_hidden_ = true;
}

void DimEngine::show(std::optional<HighlightTarget> target, bool animate) {
  // A forced break keeps every display dimmed, whatever would be shown otherwise.
  if (force_break_end_) target.reset();
  // Cleared even when the target is empty, because dimming everything still means that overlays
  // are on screen; the next hide_overlays then reaches the driver.
  overlays_hidden_ = false;
  driver_->retarget(std::move(target), animate);
}

bool DimEngine::focus_lost_dims_all() const {
  return no_focus_handled_ && settings_.general.no_focus_strategy == config::NoFocusStrategy::DimAll;
}

// A loss of focus under DimAll outranks the stored target, which is kept but not shown. The own
// window comes last and fills in only when neither step left a target, so under DimAll it still
// stays bright.
DimEngine::Shown DimEngine::shown_now() const {
  Shown shown;
  if (focus_lost_dims_all()) {
    shown = Shown{true, std::nullopt};
  } else if (current_target_) {
    shown = Shown{true, with_own_window(*current_target_)};
  }
  if (!shown.target && own_focus_) shown = Shown{true, own_target(*own_focus_), true};
  return shown;
}

// Without a display id only the general anchor is set and display_anchors stays empty.
HighlightTarget DimEngine::own_target(const OwnFocus& own) const {
  HighlightTarget t;
  t.rects.push_back(own.frame);
  t.anchor_wid = own.wid;
  if (!own.display_id.empty()) t.display_anchors.push_back(DisplayAnchor{own.display_id, own.wid});
  return t;
}

// Works on a copy, so current_target_ never gains the own window. If the target anchors display A
// to window 10 and own window 77 is on display B, the anchor B to 77 is added; were 77 on A,
// nothing would change.
HighlightTarget DimEngine::with_own_window(HighlightTarget t) const {
  // Without display anchors every display's overlays go below the target's
  // anchor, which the own window in front stands above.
  if (!own_focus_ || own_focus_->display_id.empty() || t.display_anchors.empty()) return t;
  for (const auto& a : t.display_anchors)
    if (a.display_id == own_focus_->display_id) return t;
  t.display_anchors.push_back(DisplayAnchor{own_focus_->display_id, own_focus_->wid});
  return t;
}

bool DimEngine::restore_shown() {
  Shown shown = shown_now();
  if (!shown.anything) return false;
  // Must run before the target is moved into show(). For the own window, last_wid_ and
  // anchor_fullscreen_ keep their earlier values.
  if (shown.target && !shown.own) {
    last_wid_ = shown.target->anchor_wid;
    anchor_fullscreen_ = target_anchor_fullscreen(*shown.target);
  }
  show(std::move(shown.target), animation_flag());
  return true;
}

// Comparing with the last duration sent spares the driver a call when an edit or profile switch
// leaves it alone.
void DimEngine::apply_fade_duration() {
  const config::Profile* p = settings_.active_profile();
  const std::uint32_t duration = p ? p->animation.duration_ms : config::kDefaultFadeMs;
  if (duration == animation_duration_ms_) return;
  animation_duration_ms_ = duration;
  driver_->set_animation_duration(fade_seconds(duration));
}

void DimEngine::reconcile() { driver_->reconcile_displays(display_settings()); }

void DimEngine::reconcile_and_refresh() {
  reconcile();
  // Hidden overlays still had their displays reconciled above, but calling show() would bring them
  // back on screen.
  if (overlays_hidden_) return;
  // Overlays that were just added or rebuilt must be put below the anchor
  // window again (and shown at all): re-send what is shown, without a fade.
  show(shown_now().target, false);
}

// Sends the stored target again as it stands, without computing a new one from the edited
// settings.
void DimEngine::run_common_tail() {
  rule_index_.rebuild(settings_.rules);
  apply_fade_duration();
  reconcile();
  if (overlays_hidden_) return;
  // Checked before shown_now(), because a break must dim everything even when no window has been
  // focused yet and there is nothing else to show.
  if (force_break_end_) {
    show(std::nullopt, animation_flag());
    return;
  }
  Shown shown = shown_now();
  if (!shown.anything) return;
  show(std::move(shown.target), animation_flag());
}

std::vector<displays::DisplaySettings> DimEngine::display_settings() const {
  const config::Profile* active = settings_.active_profile();
  // The empty list also reaches the driver through reconcile(), so without an active profile it is
  // told of no display to dim.
  if (!active) return {};
  return displays::collect_settings(settings_, *active, displays_);
}

}  // namespace tessmar::core::engine
