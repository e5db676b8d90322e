/*
 * Applies a highlight target to the pairs, choosing for each display between fading out, a
 * cross-fade to the spare member and a silent re-order of the shown one. The target is first
 * compared with the signature kept in the shared state, and when nothing changed only the order is
 * re-asserted. Otherwise the new signature is stored and every pair is walked. A cross-fade swaps
 * the roles of a pair's two members; a silent re-order keeps them.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "log/log.hpp"
#include "platform/overlay/log_target.hpp"
#include "platform/overlay/order_member.hpp"
#include "platform/overlay/overlay_tasks.hpp"

namespace tessmar::platform::overlay {

namespace {

using core::displays::Rect;
using core::engine::DisplayAnchor;
using core::engine::HighlightTarget;

// Empty lists with static lifetime, so that the two accessors below can return a reference even
// when there is no target.
const std::vector<Rect> kNoRects;
const std::vector<DisplayAnchor> kNoAnchors;

const std::vector<Rect>& fullscreen_of(const std::optional<HighlightTarget>& t) {
  return t ? t->fullscreen_rects : kNoRects;
}
const std::vector<DisplayAnchor>& anchors_of(const std::optional<HighlightTarget>& t) {
  return t ? t->display_anchors : kNoAnchors;
}

// The target matches the signature of the last applied one. Only asked while
// every pair shows the dimming.
bool unchanged(const OverlayInner& inner, const std::optional<HighlightTarget>& target) {
  // `all_of` is true for an empty map, so without this line a state with no pairs could count as
  // unchanged.
  if (inner.pairs.empty()) return false;
  // reassert_z_order skips hidden pairs, so a single hidden pair forces the full pass that can
  // show it again.
  if (!std::all_of(inner.pairs.begin(), inner.pairs.end(), [](const auto& p) { return p.second.visible; }))
    return false;
  // With no recorded anchor only an absent target can match. After reconcile_pairs the anchor is
  // empty and last_dim_all is false, so a target fails here and an absent one fails on the
  // last_dim_all comparison; either way the full pass runs and picks up `refresh`, which is not
  // tested here.
  const bool same_anchor =
      inner.last_anchor ? (target && target->anchor_wid == *inner.last_anchor) : !target.has_value();
  return same_anchor && !target.has_value() == inner.last_dim_all && fullscreen_of(target) == inner.last_fullscreen &&
         anchors_of(target) == inner.last_anchors;
}

// The centre of the fullscreen rect decides, not an exact match of the two rects: a rect centred
// on (720, 450) covers a 1440x900 display at (0, 0), even if it is a little smaller than the
// display.
bool covered_by_fullscreen(const OverlayPair& pair, const std::vector<Rect>& fullscreen) {
  return std::any_of(fullscreen.begin(), fullscreen.end(),
                     [&](const Rect& r) { return pair.frame.contains_point(r.centre_x(), r.centre_y()); });
}

// The window this display's overlays go below: its own entry when the
// target names displays, else the target's anchor; none dims the display.
std::optional<std::uint32_t> anchor_for(const std::string& id, const std::optional<HighlightTarget>& target) {
  if (!target) return std::nullopt;
  if (target->display_anchors.empty()) return target->anchor_wid;
  for (const auto& a : target->display_anchors)
    if (a.display_id == id) return a.wid;
  // A display the target does not name is dimmed whole; it does not fall back to anchor_wid.
  return std::nullopt;
}

void cross_fade(Desktop& desktop, OverlayInner& inner, const std::string& id, OverlayPair& pair,
                std::optional<std::uint32_t> anchor, bool animate) {
  const double opacity = pair_opacity(pair, inner.intensity);
  const bool was_visible = pair.visible;
  // Colour and place in the order are set before the fades start, so the member does not come into
  // view with its old tint or position.
  tint(*pair.incoming().native, pair.tint);
  if (anchor)
    order_member_below(desktop, id, pair, MemberSlot::Spare, *anchor, 0.0);
  else
    pair.incoming().native->order_front_regardless();
  if (was_visible && animate) {
    pair.incoming().native->cross_fade(*pair.shown().native, opacity, inner.fade_secs);
  } else {
    fade(*pair.incoming().native, animate, opacity, inner.fade_secs);
    // Reached only without animation, since a visible pair that animates took the branch above.
    if (was_visible) fade(*pair.shown().native, animate, 0.0, inner.fade_secs);
  }
  // Flips the roles: spare 0 becomes 1, and the member just brought in is now the shown one. This
  // must follow the fades, which address both members by their old roles.
  pair.spare = 1 - pair.spare;
  pair.visible = true;
  pair.refresh = false;
  pair.anchor = anchor;
}

// Moves the shown member without a fade or a change of roles. The stored anchor is what
// reassert_z_order uses later.
void silent_reorder(Desktop& desktop, OverlayInner& inner, const std::string& id, OverlayPair& pair,
                    std::optional<std::uint32_t> anchor) {
  if (anchor)
    order_member_below(desktop, id, pair, MemberSlot::Shown, *anchor, pair_opacity(pair, inner.intensity));
  else
    pair.shown().native->order_front_regardless();
  pair.anchor = anchor;
}

}  // namespace

void retarget_pairs(Desktop& desktop, OverlayInner& inner, const std::optional<HighlightTarget>& target, bool animate) {
  if (unchanged(inner, target)) {
    reassert_z_order(desktop, inner);
    return;
  }
  inner.last_anchor = target ? std::optional<std::uint32_t>(target->anchor_wid) : std::nullopt;
  inner.last_dim_all = !target.has_value();
  inner.last_fullscreen = fullscreen_of(target);
  inner.last_anchors = anchors_of(target);
  // Only logged; it has no influence on the path a pair takes.
  const bool app_changed = target && target->app_changed;

  std::vector<std::string> parts;
  for (auto& [id, pair] : inner.pairs) {
    if (covered_by_fullscreen(pair, fullscreen_of(target))) {
      // Both members go to 0, so an opacity still left on the spare goes too.
      if (pair.visible)
        for (auto& m : pair.members) fade(*m.native, animate, 0.0, inner.fade_secs);
      // Marked hidden, the pair takes the "first" cross-fade once it is no longer covered. Until
      // then it keeps unchanged() false, so each retarget runs in full.
      pair.visible = false;
      pair.anchor.reset();
      parts.push_back(fmt::format("{}=fullscreen", id));
      continue;
    }
    const auto anchor = anchor_for(id, target);
    if (!pair.visible || pair.refresh) {
      const char* kind = pair.visible ? "reorder" : "first";
      cross_fade(desktop, inner, id, pair, anchor, animate);
      parts.push_back(fmt::format("{}=full({})", id, kind));
    } else {
      silent_reorder(desktop, inner, id, pair, anchor);
      parts.push_back(fmt::format("{}=silent", id));
    }
  }

  log::info(kLogTarget, "overlay retarget: wid={} dim_all={} app_changed={} animate={} [{}] anchors={}",
            target ? fmt::format("Some({})", target->anchor_wid) : std::string("None"), !target.has_value(),
            app_changed, animate, fmt::join(parts, " "), anchors_of(target).size());
}

}  // namespace tessmar::platform::overlay
