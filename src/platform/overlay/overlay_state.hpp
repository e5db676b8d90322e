#pragma once
// What the overlay driver keeps: one pair of windows per display and the
// signature of the last applied target. Guarded by the driver's mutex and
// touched only by its main-thread tasks.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/config/profile.hpp"
#include "core/displays/displays.hpp"
#include "core/engine/highlight_target.hpp"
#include "platform/overlay/overlay_member.hpp"

namespace tessmar::platform::overlay {

// The two windows of one display. One is shown; the spare one is what the
// next cross-fade brings in.
struct OverlayPair {
  std::array<OverlayMember, 2> members;  // a (0) and b (1)
  // The window id the shown member was last ordered below; none when it was
  // put in front, while hidden, and after a reconcile.
  std::optional<std::uint32_t> anchor;
  core::displays::Rect frame;
  std::optional<std::uint8_t> intensity_override;  // kept as stored (may exceed 100)
  std::uint8_t spare = 1;                           // the first cross-fade brings in b
  bool visible = false;
  bool refresh = true;  // the next retarget cross-fades even a visible pair
  std::array<std::uint8_t, 3> tint{0, 0, 0};

  OverlayMember& shown() { return members[1 - spare]; }
  OverlayMember& incoming() { return members[spare]; }
  const OverlayMember& shown() const { return members[1 - spare]; }
};

// The alpha of a pair: its own intensity or the global one, in percent,
// clamped to 100 (a stored override is not limited) and divided by 100.
double pair_opacity(const OverlayPair& pair, std::uint8_t global_intensity);

struct OverlayInner {
  std::map<std::string, OverlayPair> pairs;  // by display id
  // The signature of the last applied target.
  std::vector<core::displays::Rect> last_fullscreen;
  std::vector<core::engine::DisplayAnchor> last_anchors;
  std::optional<std::uint32_t> last_anchor;  // none: dim everything, hidden, or reconciled
  bool last_dim_all = false;
  double fade_secs = 0.18;
  std::uint8_t intensity = core::config::kDefaultIntensity;  // 0..100
};

// "a" for member 0, "b" for member 1.
inline const char* member_letter(std::size_t index) { return index == 0 ? "a" : "b"; }

}  // namespace tessmar::platform::overlay
