#pragma once
// What stays bright: rectangles, exempt windows and the windows the overlays
// are ordered below.

#include <cstdint>
#include <string>
#include <vector>

#include "core/displays/displays.hpp"

namespace tessmar::core::engine {

// The bright window one display's overlays are ordered below.
struct DisplayAnchor {
  std::string display_id;
  std::uint32_t wid = 0;
  bool operator==(const DisplayAnchor&) const = default;
};

struct HighlightTarget {
  std::vector<displays::Rect> rects;             // the focused window's frame first
  std::vector<displays::Rect> fullscreen_rects;  // the focused frame first when it is fullscreen
  std::vector<std::uint32_t> exempt_wids;        // windows of DimExempt applications
  std::vector<DisplayAnchor> display_anchors;    // displays without a bright window have none
  std::uint32_t anchor_wid = 0;
  bool app_changed = false;

  // Equal anchors and element-wise equal lists (rectangles compared
  // numerically, so a NaN makes a target unequal even to itself);
  // app_changed takes no part.
  friend bool operator==(const HighlightTarget& a, const HighlightTarget& b) {
    return a.anchor_wid == b.anchor_wid && a.rects == b.rects && a.fullscreen_rects == b.fullscreen_rects &&
           a.exempt_wids == b.exempt_wids && a.display_anchors == b.display_anchors;
  }
};

}  // namespace tessmar::core::engine
