/*
 * Finds an overlay's stacking place by noting its own index and that of the topmost normal window,
 * then returning at the first case that applies; it only computes, and restacks nothing.
 */
#include "platform/x11/front_place.hpp"

#include <optional>

namespace tessmar::platform::x11 {

FrontPlace front_place(const std::vector<Window>& children, const std::vector<StackRole>& roles, Window overlay) {
  std::optional<std::size_t> self;
  std::optional<std::size_t> top_normal;
  for (std::size_t i = 0; i < children.size() && i < roles.size(); ++i) {
    if (children[i] == overlay) self = i;
    if (roles[i] == StackRole::Normal) top_normal = i;
  }
  // Whether a front-layer window lies in [from, to).
  auto front_between = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < roles.size(); ++i) {
      if (roles[i] == StackRole::Front) return true;
    }
    return false;
  };
  FrontPlace place;
  if (top_normal) {
    place.sibling = children[*top_normal];
    // From the bottom, Normal, overlay, Front is in place; Normal, Front, overlay is not, as a
    // front window lies between the two.
    place.in_place = self && *self > *top_normal && !front_between(*top_normal + 1, *self);
    return place;
  }
  for (std::size_t i = 0; i < roles.size(); ++i) {
    if (roles[i] != StackRole::Front) continue;
    place.sibling = children[i];
    place.below = true;
    place.in_place = self && *self < i;
    return place;
  }
  // Nothing else on screen: on top.
  place.in_place = self.has_value();
  return place;
}

}  // namespace tessmar::platform::x11
