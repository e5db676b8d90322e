#include <fmt/format.h>

#include <set>

#include "log/log.hpp"
#include "platform/overlay/log_target.hpp"
#include "platform/overlay/overlay_tasks.hpp"

namespace tessmar::platform::overlay {

namespace {

void destroy_members(OverlayPair& pair) {
  for (auto& m : pair.members)
    if (m.window) m.window->destroy();
}

// Takes the display's settings. A new colour or opacity makes the next
// retarget cross-fade the pair to it (`refresh`); a new frame moves and
// resizes both windows. What did not change is left alone: moving a window
// or fading it repaints the whole display, so settings saved unchanged show
// no change at all.
void update_pair(OverlayPair& pair, const core::displays::DisplaySettings& settings) {
  if (pair.intensity_override != settings.intensity_override || pair.tint != settings.color) pair.refresh = true;
  pair.intensity_override = settings.intensity_override;
  pair.tint = settings.color;
  if (pair.frame == settings.frame) return;
  pair.frame = settings.frame;
  for (auto& m : pair.members) {
    m.window->set_position(settings.frame.x, settings.frame.y);
    m.window->set_size(settings.frame.width, settings.frame.height);
  }
}

// Both windows of a new display, or none: a first window whose partner
// cannot be built is destroyed again.
std::optional<OverlayPair> build_pair(OverlayWindows& windows, const core::displays::DisplaySettings& settings) {
  auto a = create_overlay(windows, fmt::format("overlay-{}-a", settings.id), settings.frame);
  if (!a) return std::nullopt;
  auto b = create_overlay(windows, fmt::format("overlay-{}-b", settings.id), settings.frame);
  if (!b) {
    a->window->destroy();
    return std::nullopt;
  }
  OverlayPair pair;
  pair.members = {std::move(*a), std::move(*b)};
  pair.frame = settings.frame;
  pair.intensity_override = settings.intensity_override;
  pair.tint = settings.color;
  return pair;
}

}  // namespace

void reconcile_pairs(Desktop& desktop, OverlayInner& inner,
                     const std::vector<core::displays::DisplaySettings>& displays) {
  log::info(kLogTarget, "overlay reconcile: {} display(s), sandwich state invalidated", displays.size());
  inner.last_anchor.reset();
  inner.last_dim_all = false;
  inner.last_fullscreen.clear();
  inner.last_anchors.clear();
  for (auto& [id, pair] : inner.pairs) pair.anchor.reset();

  std::set<std::string> wanted;
  for (const auto& d : displays) wanted.insert(d.id);
  for (auto it = inner.pairs.begin(); it != inner.pairs.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    destroy_members(it->second);
    it = inner.pairs.erase(it);
  }

  for (const auto& d : displays) {
    if (auto it = inner.pairs.find(d.id); it != inner.pairs.end()) {
      update_pair(it->second, d);
      continue;
    }
    if (auto pair = build_pair(desktop.overlay_windows(), d)) inner.pairs.emplace(d.id, std::move(*pair));
  }
}

}  // namespace tessmar::platform::overlay
