// What stays bright for one focused window, and below which window the
// overlays go (overall and per display). Pure computations over the engine
// state; linear scans over a few dozen windows, no lookup structures.
#include <algorithm>

#include "core/engine/dim_engine.hpp"
#include "core/rules/has_rule.hpp"

namespace tessmar::core::engine {

namespace {

using displays::Rect;

bool contains_id(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void push_unique(std::vector<std::uint32_t>& ids, std::uint32_t id) {
  if (!contains_id(ids, id)) ids.push_back(id);
}

void push_unique(std::vector<Rect>& rects, const Rect& r) {
  if (std::find(rects.begin(), rects.end(), r) == rects.end()) rects.push_back(r);
}

// The frame of a window of the snapshot, or nullptr when the window is unknown.
const Rect* lookup_frame(const WindowInfo& w, std::uint32_t id) {
  if (id == w.wid) return &w.frame;
  for (const auto& s : w.same_app_windows)
    if (s.wid == id) return &s.frame;
  for (const auto& s : w.other_app_windows)
    if (s.wid == id) return &s.frame;
  return nullptr;
}

bool centre_on(const Rect& frame, const displays::DisplayInfo& d) {
  return d.frame.contains_point(frame.centre_x(), frame.centre_y());
}

}  // namespace

void DimEngine::exempt_windows_into(const WindowInfo& w, std::vector<std::uint32_t>& out) const {
  out.clear();
  if (rule_index_.empty()) return;
  // Windows of one application usually come together: ask once per run of an owner.
  const std::string* previous = nullptr;
  bool exempt = false;
  for (const auto& s : w.other_app_windows) {
    if (!previous || *previous != s.owner_name) {
      exempt = rule_index_.has(s.owner_name, config::RuleType::DimExempt);
      previous = &s.owner_name;
    }
    if (exempt) out.push_back(s.wid);
  }
}

void DimEngine::bright_set_into(const WindowInfo& w, std::vector<std::uint32_t>& out) const {
  const RecentListKey key = mode_and_limit();
  const bool whole_app = key.mode == config::FocusMode::WholeApp;
  out.clear();
  out.push_back(w.wid);
  if (whole_app)
    for (const auto& s : w.same_app_windows) out.push_back(s.wid);
  if (key.limit <= 1) return;
  const std::size_t take = std::min<std::size_t>(recent_.size() > 0 ? recent_.size() - 1 : 0, key.limit - 1);
  for (std::size_t i = 1; i <= take; ++i) {
    const RecentEntry& e = recent_[i];
    if (!whole_app) {
      // A window that is gone still uses up its place.
      if (lookup_frame(w, e.wid)) push_unique(out, e.wid);
      continue;
    }
    if (e.pid == w.pid) continue;
    for (const auto& s : w.same_app_windows)
      if (s.pid == e.pid) push_unique(out, s.wid);
    for (const auto& s : w.other_app_windows)
      if (s.pid == e.pid) push_unique(out, s.wid);
  }
}

std::vector<std::uint32_t> DimEngine::bright_set(const WindowInfo& w) const {
  std::vector<std::uint32_t> out;
  bright_set_into(w, out);
  return out;
}

HighlightTarget DimEngine::compute_target(const WindowInfo& w) const {
  // Room for every list up front, so each grows at most once.
  const std::size_t windows = 1 + w.same_app_windows.size() + w.other_app_windows.size();
  HighlightTarget t;
  t.rects.reserve(windows + w.fullscreen_rects.size() + 1);
  t.fullscreen_rects.reserve(w.fullscreen_rects.size() + 1);
  t.display_anchors.reserve(displays_.size());
  Scratch scratch;
  scratch.bright.reserve(windows);
  scratch.exempt.reserve(w.other_app_windows.size());
  t.exempt_wids.reserve(w.other_app_windows.size());
  scratch.windows.reserve(windows);
  compute_target_into(w, t, scratch, false);
  return t;
}

void DimEngine::compute_target_into(const WindowInfo& w, HighlightTarget& t, Scratch& scratch,
                                    bool exempt_ready) const {
  const config::Profile* profile = settings_.active_profile();
  const bool whole_app = profile && profile->focus_mode == config::FocusMode::WholeApp;
  const bool uses_recent = profile && profile->focus_limit != 0 && profile->focus_limit != 1;

  std::uint32_t anchor = add_focused_frames(w, whole_app, t);
  collect_bright_set(w, whole_app, uses_recent, exempt_ready, scratch);
  locate_bright_windows(w, scratch);
  if (uses_recent || !scratch.exempt.empty()) anchor = add_other_bright_frames(w, whole_app, anchor, scratch, t);
  add_exempt_and_fullscreen(w, scratch, t);
  anchor_each_display(w, uses_recent, scratch, t);
  t.anchor_wid = anchor;
  t.app_changed = !last_pid_ || *last_pid_ != w.pid;
}

// The focused frame, and in WholeApp the application's other windows.
std::uint32_t DimEngine::add_focused_frames(const WindowInfo& w, bool whole_app, HighlightTarget& t) {
  t.rects.clear();
  t.rects.push_back(w.frame);
  if (!whole_app) return w.wid;
  for (const auto& s : w.same_app_windows) t.rects.push_back(s.frame);
  return w.same_app_windows.empty() ? w.wid : w.same_app_windows.back().wid;
}

// The bright set: the recent windows up to the focus limit (or the focused
// window and, in WholeApp, its application's), and the exempt windows.
void DimEngine::collect_bright_set(const WindowInfo& w, bool whole_app, bool uses_recent, bool exempt_ready,
                                   Scratch& scratch) const {
  std::vector<std::uint32_t>& bright = scratch.bright;
  if (!exempt_ready) exempt_windows_into(w, scratch.exempt);
  if (uses_recent) {
    bright_set_into(w, bright);
  } else {
    bright.clear();
    bright.push_back(w.wid);
    if (whole_app)
      for (const auto& s : w.same_app_windows) bright.push_back(s.wid);
  }
  for (std::uint32_t id : scratch.exempt) push_unique(bright, id);
}

// The frame and z index of every bright window, found in one pass over each
// list (the first window with an id wins, as in a lookup).
void DimEngine::locate_bright_windows(const WindowInfo& w, Scratch& scratch) {
  std::vector<BrightWindow>& bw = scratch.windows;
  bw.clear();
  std::size_t frames_missing = 0;
  for (std::uint32_t id : scratch.bright) {
    const bool focused = id == w.wid;
    bw.push_back(BrightWindow{id, focused ? &w.frame : nullptr, -1});
    if (!focused) ++frames_missing;
  }
  auto take_frames = [&](const std::vector<WindowSummary>& list) {
    for (const auto& s : list) {
      if (frames_missing == 0) return;
      for (auto& b : bw) {
        if (!b.frame && b.wid == s.wid) {
          b.frame = &s.frame;
          --frames_missing;
        }
      }
    }
  };
  take_frames(w.same_app_windows);
  take_frames(w.other_app_windows);
  std::size_t z_missing = bw.size();
  for (std::size_t i = 0; i < w.z_order.size() && z_missing > 0; ++i) {
    for (auto& b : bw) {
      if (b.z < 0 && b.wid == w.z_order[i]) {
        b.z = static_cast<std::ptrdiff_t>(i);
        --z_missing;
      }
    }
  }
}

// Further bright frames, and the anchor: the window the overlays were below
// while it stays bright, else the lowest bright window.
std::uint32_t DimEngine::add_other_bright_frames(const WindowInfo& w, bool whole_app, std::uint32_t anchor,
                                                 const Scratch& scratch, HighlightTarget& t) const {
  const std::vector<BrightWindow>& bw = scratch.windows;
  const std::size_t k = whole_app ? 1 + w.same_app_windows.size() : 1;
  for (std::size_t i = k; i < bw.size(); ++i)
    if (bw[i].frame) push_unique(t.rects, *bw[i].frame);

  const bool have_previous = current_target_.has_value() && contains_id(scratch.bright, current_target_->anchor_wid);
  const std::uint32_t previous = have_previous ? current_target_->anchor_wid : 0;
  if (have_previous && previous != w.wid) return previous;  // the overlays stay below the window they were below
  const bool leave_out_focused = have_previous;             // the previous anchor is the focused window
  const BrightWindow* lowest = nullptr;
  for (const auto& b : bw) {
    if ((leave_out_focused && b.wid == w.wid) || b.z < 0) continue;
    if (!lowest || b.z > lowest->z) lowest = &b;
  }
  return lowest ? lowest->wid : anchor;
}

// Exempt windows and fullscreen windows, which stay bright too.
void DimEngine::add_exempt_and_fullscreen(const WindowInfo& w, const Scratch& scratch, HighlightTarget& t) {
  t.exempt_wids.assign(scratch.exempt.begin(), scratch.exempt.end());
  t.fullscreen_rects.clear();
  if (w.fullscreen) t.fullscreen_rects.push_back(w.frame);
  for (const auto& r : w.fullscreen_rects) {
    t.fullscreen_rects.push_back(r);
    push_unique(t.rects, r);
  }
}

// Per display, the lowest bright window on it. Existing entries are
// overwritten in place so a reused target keeps its buffers.
void DimEngine::anchor_each_display(const WindowInfo& w, bool uses_recent, const Scratch& scratch,
                                    HighlightTarget& t) const {
  const std::vector<BrightWindow>& bw = scratch.windows;
  auto lowest_on = [&](const displays::DisplayInfo& d, bool leave_out_focused) -> const BrightWindow* {
    const BrightWindow* best = nullptr;
    for (const auto& b : bw) {
      if ((leave_out_focused && b.wid == w.wid) || !b.frame || !centre_on(*b.frame, d)) continue;
      if (!best || b.z > best->z) best = &b;
    }
    return best;
  };
  std::size_t n = 0;
  auto put_anchor = [&](const std::string& id, std::uint32_t wid) {
    if (n < t.display_anchors.size()) {
      t.display_anchors[n].display_id.assign(id);
      t.display_anchors[n].wid = wid;
    } else {
      t.display_anchors.push_back(DisplayAnchor{id, wid});
    }
    ++n;
  };
  for (const auto& d : displays_) {
    bool leave_out_focused = false;
    if (uses_recent && current_target_) {
      const DisplayAnchor* prev = nullptr;
      for (const auto& a : current_target_->display_anchors) {
        if (a.display_id == d.id) {
          prev = &a;
          break;
        }
      }
      if (prev) {
        const std::uint32_t x = prev->wid;
        if (x != w.wid) {
          auto it = std::find_if(bw.begin(), bw.end(), [&](const BrightWindow& b) { return b.wid == x; });
          if (it != bw.end() && it->frame && centre_on(*it->frame, d)) {
            put_anchor(d.id, x);
            continue;
          }
        }
        leave_out_focused = x == w.wid;
      }
    }
    const BrightWindow* best = lowest_on(d, leave_out_focused);
    // The display that holds the focused window must keep it bright: when
    // nothing else is bright there, the focused window is its anchor.
    if (!best && leave_out_focused) best = lowest_on(d, false);
    if (best) put_anchor(d.id, best->wid);
  }
  t.display_anchors.resize(n);
}

}  // namespace tessmar::core::engine
