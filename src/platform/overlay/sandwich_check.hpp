#pragma once
// The sandwich: an overlay dims correctly only while it lies behind its
// anchor window with no other application's window between the two. The
// check reads the on-screen window list once.

#include <cstdint>
#include <string>

#include "platform/window_server.hpp"

namespace tessmar::platform::overlay {

struct SandwichStatus {
  enum class Kind {
    Ok,            // anchor on screen, overlay behind it, no foreign window between
    Broken,        // overlay in front of the anchor, or foreign windows between
    NotOnscreen,   // anchor on screen, overlay not in the list
    Inconclusive,  // anchor not in the list: nothing can be judged
  };
  Kind kind = Kind::Ok;
  // "overlay@{j} ABOVE anchor@{i}", "overlay@{j} anchor@{i} between=[...]",
  // "overlay wid={overlay} NOT onscreen after ordering (anchor@{i})",
  // "anchor wid={anchor} not onscreen (onscreen={count})"; empty for Ok.
  std::string detail;

  bool operator==(const SandwichStatus&) const = default;
};

// Positions are indexes in the front-to-back list (0 is frontmost). A foreign
// window is one of layer 0 whose owner is not the program's own process: the
// program's other windows and windows of other layers never break a sandwich.
SandwichStatus sandwich_check(WindowServer& server, std::int64_t overlay_number, std::uint32_t anchor);

}  // namespace tessmar::platform::overlay
