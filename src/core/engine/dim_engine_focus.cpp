// Focus handling: every snapshot of the platform either pauses dimming,
// re-asserts an unchanged target, or dims around a new one.
#include <algorithm>

#include "core/engine/builtin_exempts.hpp"
#include "core/engine/dim_engine.hpp"
#include "core/json/json.hpp"
#include "core/rules/has_rule.hpp"
#include "log/log.hpp"

namespace tessmar::core::engine {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const WindowSummary* find_window(const WindowInfo& w, std::uint32_t id) {
  for (const auto& s : w.same_app_windows)
    if (s.wid == id) return &s;
  for (const auto& s : w.other_app_windows)
    if (s.wid == id) return &s;
  return nullptr;
}

const WindowSummary* find_other(const WindowInfo& w, std::uint32_t id) {
  for (const auto& s : w.other_app_windows)
    if (s.wid == id) return &s;
  return nullptr;
}

// The focused process's other windows from back to front, then the focused one.
std::vector<std::uint32_t> app_windows_back_to_front(const WindowInfo& w) {
  std::vector<std::uint32_t> ids;
  ids.reserve(w.same_app_windows.size() + 1);
  for (auto it = w.same_app_windows.rbegin(); it != w.same_app_windows.rend(); ++it) ids.push_back(it->wid);
  ids.push_back(w.wid);
  return ids;
}

struct RaiseGroup {
  std::int32_t pid;
  std::vector<std::uint32_t> wids;
};

// A rectangle of the previous target that holds the frame within 2 points on
// every side and is strictly larger.
const displays::Rect* enclosing_rect(const HighlightTarget& previous, const displays::Rect& f) {
  for (const auto& r : previous.rects) {
    if (r.x <= f.x + 2 && r.y <= f.y + 2 && r.x + r.width >= f.x + f.width - 2 &&
        r.y + r.height >= f.y + f.height - 2 && r.width * r.height > f.width * f.height)
      return &r;
  }
  return nullptr;
}

}  // namespace

void DimEngine::handle_focus_event(const FocusEvent& event) {
  // While the reveal key is held, nothing changes.
  if (temp_reveal_) return;
  // While a forced break runs, nothing changes either, but the order is
  // re-asserted: a window the user brought to the front must not stay in
  // front of the overlays that dim every display.
  if (force_break_end_) {
    driver_->reassert();
    return;
  }
  std::visit(Overloaded{[&](const FocusEvent::Focused& f) { on_focused(f.window); },
                        [&](const FocusEvent::NoFocus& n) { on_no_focus(n); },
                        [&](const FocusEvent::SystemOverview&) { on_system_overview(); }},
             event.value);
}

void DimEngine::on_system_overview() {
  if (overview_) return;
  if (!settings_.general.pause_on_system_view) return;
  overview_ = true;
  own_focus_.reset();
  // The overview takes the place of a lost focus: nothing is left to show.
  no_focus_handled_ = false;
  pause_reason_ = PauseReason::SystemView;
  current_target_.reset();
  last_wid_.reset();
  last_pid_.reset();
  hide_overlays(false);
  log::info(kLogTarget, "focus: system overview active, dimming hidden (US-017)");
}

void DimEngine::on_no_focus(const FocusEvent::NoFocus& event) {
  if (overview_) return;  // the overview has hidden the overlays already
  std::optional<OwnFocus> own;
  if (event.own_window) {
    const WindowSummary& w = *event.own_window;
    own = OwnFocus{w.wid, w.frame, {}};
    for (const auto& d : displays_) {
      if (d.frame.contains_point(w.frame.centre_x(), w.frame.centre_y())) {
        own->display_id = d.id;
        break;
      }
    }
  }
  // Only a change of window or display moves the overlays.
  const bool own_changed = (own.has_value() != own_focus_.has_value()) ||
                           (own && (own->wid != own_focus_->wid || own->display_id != own_focus_->display_id));
  own_focus_ = std::move(own);
  const config::NoFocusStrategy strategy = settings_.general.no_focus_strategy;
  if (!enabled_) {
    hide_overlays(false);
    // Switched on again before a window gets focus, DimAll shows every
    // display dimmed.
    if (strategy == config::NoFocusStrategy::DimAll) no_focus_handled_ = true;
    return;
  }
  if (last_wid_)
    log::info(kLogTarget, "focus: lost (strategy {}, last wid Some({}))", config::text_form(strategy), *last_wid_);
  last_wid_.reset();
  last_pid_.reset();
  switch (strategy) {
    case config::NoFocusStrategy::Pause:
      pause_reason_ = PauseReason::NoFocusPaused;
      hide_overlays(animation_flag());
      return;
    case config::NoFocusStrategy::KeepLastWindow:
    case config::NoFocusStrategy::DimAll: {
      pause_reason_.reset();
      // Acts once per loss of focus, unless something hid the overlays
      // since or the program's own window in front changed.
      if (no_focus_handled_ && !overlays_hidden_ && !own_changed) return;
      std::optional<HighlightTarget> shown;
      if (strategy == config::NoFocusStrategy::KeepLastWindow && current_target_) {
        shown = with_own_window(*current_target_);
      } else if (own_focus_) {
        // Nothing else is to stay bright: the program's own window is readable.
        shown = own_target(*own_focus_);
        if (own_changed)
          log::info(kLogTarget, "focus: own window wid={} in front -> overlays below it", own_focus_->wid);
      }
      show(std::move(shown), animation_flag());
      no_focus_handled_ = true;
      return;
    }
  }
}

void DimEngine::on_focused(const WindowInfo& w) {
  // Every display dimmed for a lost focus (or the overlays below the
  // program's own window): the focused window must be shown again even when
  // the target is the one from before the loss.
  const bool was_all_dimmed = focus_lost_dims_all() || own_focus_.has_value();
  own_focus_.reset();
  overview_ = false;
  no_focus_handled_ = false;
  if (!enabled_) {
    hide_overlays(false);
    return;
  }

  // Exempt application: pause while it is frontmost.
  if (is_builtin_exempt(w.owner_name) || rule_index_.has(w.owner_name, config::RuleType::PauseWhenFrontmost)) {
    const std::pair<std::int32_t, std::uint32_t> who{w.pid, w.wid};
    if (pause_reason_ != PauseReason::ExemptApp || exempt_logged_ != who) {
      log::info(kLogTarget, "focus: {} pid={} wid={} -> pause (exempt app)", json::quoted(w.owner_name), w.pid, w.wid);
      exempt_logged_ = who;
    }
    pause_reason_ = PauseReason::ExemptApp;
    last_wid_.reset();
    last_pid_.reset();
    hide_overlays(animation_flag());
    return;
  }

  HighlightTarget& t = work_target_;
  compute_target_into(w, t, work_, false);

  // Sticky: a smaller window of the same application inside the window
  // focused before keeps the overlays below that window.
  bool sticky = false;
  if (last_wid_ && last_pid_ && *last_pid_ == w.pid && *last_wid_ != t.anchor_wid &&
      w.fullscreen == anchor_fullscreen_ && current_target_) {
    if (const displays::Rect* r = enclosing_rect(*current_target_, w.frame)) {
      sticky = true;
      t.anchor_wid = *last_wid_;
      if (std::find(t.rects.begin(), t.rects.end(), *r) == t.rects.end()) t.rects.push_back(*r);
      t.fullscreen_rects = current_target_->fullscreen_rects;
      t.display_anchors = current_target_->display_anchors;
    }
  }

  const RecentListKey key = mode_and_limit();
  if (!recent_key_ || *recent_key_ != key) recent_.clear();
  recent_key_ = key;

  if (!sticky) {
    const bool whole_app = key.mode == config::FocusMode::WholeApp;
    for (std::size_t i = 0; i < recent_.size(); ++i) {
      if (whole_app ? recent_[i].pid == w.pid : recent_[i].wid == w.wid) {
        recent_.erase(i);
        break;
      }
    }
    recent_.push_front(RecentEntry{w.wid, w.pid});
    recent_.truncate(key.limit);
    if (key.limit > 1) compute_target_into(w, t, work_, true);
  }

  // Unchanged target: only put the overlays back in order. A window that
  // gets the focus back after a loss of focus (our own window in front, say)
  // is committed again, so the focus is followed from it on: the last ids
  // are set again for the sticky rule and the next loss is told.
  const bool focus_returns = !last_wid_ || !last_pid_;
  if (!pause_reason_ && !was_all_dimmed && !focus_returns && current_target_ && *current_target_ == t) {
    driver_->reassert();
    return;
  }

  std::vector<std::uint32_t>& bright = work_bright_;
  bright_set_into(w, bright);
  for (std::uint32_t id : work_.exempt)
    if (!contains(bright, id)) bright.push_back(id);

  const bool raise = decide_raise(w, t, bright, work_.exempt, key);
  const bool animate = animation_flag() && (!last_pid_ || *last_pid_ != w.pid) && !raise;

  pause_reason_.reset();
  last_wid_ = t.anchor_wid;
  last_pid_ = w.pid;
  if (!sticky) anchor_fullscreen_ = w.fullscreen;
  if (current_target_)
    *current_target_ = t;
  else
    current_target_ = t;
  show(t, animate);
  // The line is written once the overlays were asked to move, so that its
  // write does not delay them.
  std::string app_windows;
  for (const auto& s : w.same_app_windows) {
    if (!app_windows.empty()) app_windows += ',';
    app_windows += std::to_string(s.wid);
  }
  log::info(kLogTarget,
            "focus: {} pid={} wid={} frame=({}, {}, {}x{}) -> target wid={} rects={} app_changed={} animate={} "
            "sticky={} raise={} fs={} app_windows={} visible={}",
            json::quoted(w.owner_name), w.pid, w.wid, json::short_number(w.frame.x), json::short_number(w.frame.y),
            json::short_number(w.frame.width), json::short_number(w.frame.height), t.anchor_wid, t.rects.size(),
            t.app_changed, animate, sticky, raise, t.fullscreen_rects.size(), app_windows, w.other_app_windows.size());
}

bool DimEngine::decide_raise(const WindowInfo& w, const HighlightTarget& t, const std::vector<std::uint32_t>& bright,
                             const std::vector<std::uint32_t>& exempt, RecentListKey key) {
  const bool whole_app = key.mode == config::FocusMode::WholeApp;

  if (key.limit < 2 && exempt.empty()) {
    // A whole application split by other windows is brought together once,
    // when it becomes frontmost.
    if (t.app_changed && settings_.active_profile() && whole_app && !w.same_app_windows.empty() &&
        !w.app_windows_contiguous && !w.fullscreen) {
      driver_->raise_app_windows(w.pid, app_windows_back_to_front(w));
      return true;
    }
    return false;
  }

  if (w.fullscreen) return false;
  std::ptrdiff_t lo = -1, hi = -1;
  std::size_t seen = 0;
  for (std::uint32_t id : bright) {
    auto it = std::find(w.z_order.begin(), w.z_order.end(), id);
    if (it == w.z_order.end()) continue;
    const std::ptrdiff_t z = it - w.z_order.begin();
    if (seen == 0 || z < lo) lo = z;
    if (seen == 0 || z > hi) hi = z;
    ++seen;
  }
  if (seen < 2) return false;
  bool interleaved = false;
  for (std::ptrdiff_t i = lo; i <= hi && !interleaved; ++i) {
    const std::uint32_t id = w.z_order[static_cast<std::size_t>(i)];
    if (contains(bright, id)) continue;
    const WindowSummary* s = find_window(w, id);
    if (s && rule_index_.has(s->owner_name, config::RuleType::DimExempt)) continue;
    interleaved = true;
  }
  if (!interleaved) return false;

  // The plan: exempt windows first, then the recent windows or applications
  // from the oldest to the newest, the focused window last.
  std::vector<RaiseGroup> plan;
  for (auto it = w.z_order.rbegin(); it != w.z_order.rend(); ++it) {
    if (!contains(exempt, *it)) continue;
    const WindowSummary* s = find_other(w, *it);
    const std::int32_t pid = s ? s->pid : 0;
    if (!plan.empty() && plan.back().pid == pid)
      plan.back().wids.push_back(*it);
    else
      plan.push_back(RaiseGroup{pid, {*it}});
  }
  if (key.limit >= 2) {
    for (std::size_t i = recent_.size(); i-- > 0;) {
      const RecentEntry& e = recent_[i];
      if (!whole_app) {
        plan.push_back(RaiseGroup{e.pid, {e.wid}});
      } else if (e.pid == w.pid) {
        plan.push_back(RaiseGroup{w.pid, app_windows_back_to_front(w)});
      } else {
        RaiseGroup g{e.pid, {}};
        for (auto it = w.z_order.rbegin(); it != w.z_order.rend(); ++it) {
          if (!contains(bright, *it)) continue;
          const WindowSummary* s = find_other(w, *it);
          if (s && s->pid == e.pid) g.wids.push_back(*it);
        }
        plan.push_back(std::move(g));
      }
    }
  } else if (whole_app && !w.same_app_windows.empty()) {
    plan.push_back(RaiseGroup{w.pid, app_windows_back_to_front(w)});
  } else {
    plan.push_back(RaiseGroup{w.pid, {w.wid}});
  }

  // The focused window must end frontmost: a sticky dialog, for one, would
  // otherwise be raised behind the window it belongs to.
  const RaiseGroup* last = nullptr;
  for (const auto& g : plan)
    if (!g.wids.empty()) last = &g;
  if (!last || last->wids.back() != w.wid) {
    if (!plan.empty() && plan.back().pid == w.pid && !plan.back().wids.empty())
      plan.back().wids.push_back(w.wid);
    else
      plan.push_back(RaiseGroup{w.pid, {w.wid}});
  }

  for (auto& g : plan)
    if (!g.wids.empty()) driver_->raise_app_windows(g.pid, std::move(g.wids));
  return true;
}

}  // namespace tessmar::core::engine
