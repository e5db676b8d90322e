#include "platform/x11/dim_plan.hpp"

#include "platform/x11/front_place.hpp"

namespace tessmar::platform::x11 {
namespace {

std::optional<std::size_t> index_of(const std::vector<StackEntry>& view, Window window) {
  for (std::size_t i = 0; i < view.size(); ++i)
    if (view[i].window == window) return i;
  return std::nullopt;
}

// A window that a patch has to dim: its place in the view and the part of
// it the overlay covers.
struct Needed {
  std::size_t index;
  Window window;
  Box part;
};

// Whether `patch` stands directly above the entry at `index`, with nothing
// but the program's own windows between.
bool stands_directly_above(const std::vector<StackEntry>& view, Window patch, std::size_t index) {
  const auto at = index_of(view, patch);
  if (!at || *at <= index) return false;
  for (std::size_t i = index + 1; i < *at; ++i)
    if (view[i].role != StackRole::Overlay) return false;
  return true;
}

// Whether the window a patch dims stands above it and covers it whole, so
// that nothing of the patch shows.
bool hidden_by_its_window(const std::vector<StackEntry>& view, const Box& frame, const PatchState& patch) {
  const auto self = index_of(view, patch.window);
  const auto window = index_of(view, patch.dims);
  if (!self || !window || *window < *self) return false;
  const StackEntry& entry = view[*window];
  return entry.role != StackRole::Unmapped && !entry.see_through && intersection(entry.box, frame) == patch.box;
}

// The overlay goes to its place itself and takes every patch off screen.
DimPlan restacked(Window sibling, bool below, bool in_place, const std::vector<PatchState>& patches) {
  DimPlan plan;
  plan.restack = !in_place;
  plan.sibling = sibling;
  plan.below = below;
  for (std::size_t k = 0; k < patches.size(); ++k)
    if (patches[k].dims != None) plan.park.push_back(k);
  return plan;
}

// The managed windows of the front layers on the overlay's frame that stand
// below the topmost application window, which an overlay in front of all
// windows dims or leaves covered; not those kept below the others on
// purpose. Into the plan, with that window.
void lift_front_windows_below_the_top(const std::vector<StackEntry>& view, const Box& frame, DimPlan& plan) {
  std::optional<std::size_t> top_normal;
  for (std::size_t i = 0; i < view.size(); ++i)
    if (view[i].role == StackRole::Normal) top_normal = i;
  if (!top_normal) return;
  for (std::size_t i = 0; i < *top_normal; ++i) {
    const StackEntry& entry = view[i];
    if (entry.role != StackRole::Front || entry.client == None || entry.kept_below) continue;
    if (!intersection(entry.box, frame).empty()) plan.lift.push_back(entry.client);
  }
  if (!plan.lift.empty()) plan.lift_above = view[*top_normal].window;
}

// Where the overlay and its patches go.
DimPlan plan_place(const std::vector<StackEntry>& view, Window overlay, const Box& frame, bool mapped,
                   bool patches_usable, const DimPlace& place, const std::vector<PatchState>& patches, DimScope scope,
                   const DimLimits& limits) {
  const auto self = index_of(view, overlay);
  const bool front = place.kind == DimPlace::Kind::Front;

  // Where the overlay itself would go, and the range of windows above it
  // that have to be dimmed while it stays where it is.
  Window sibling = place.sibling;
  bool below = true;
  bool in_place = false;
  std::size_t top = view.size();
  if (front) {
    std::vector<Window> children;
    children.reserve(view.size());
    for (const StackEntry& entry : view) children.push_back(entry.window);
    const FrontPlace fp = front_place(children, roles_of(view), overlay);
    sibling = fp.sibling;
    below = fp.below;
    in_place = fp.in_place && mapped;
  } else {
    const auto at = index_of(view, place.sibling);
    if (!at) {
      DimPlan plan;
      plan.sibling_missing = true;
      return plan;
    }
    top = *at;
  }
  if (!mapped || !self) return restacked(sibling, below, false, patches);
  if (!front && *self > top) return restacked(sibling, below, false, patches);
  if (front) {
    // A window of the front layers below the overlay would be dimmed.
    for (std::size_t i = 0; i < *self; ++i) {
      if (view[i].role == StackRole::Front && !intersection(view[i].box, frame).empty())
        return restacked(sibling, below, in_place, patches);
    }
  }

  std::vector<Needed> needed;
  bool see_through = false;
  for (std::size_t i = *self + 1; i < top; ++i) {
    const StackEntry& entry = view[i];
    if (entry.role == StackRole::Overlay || entry.role == StackRole::Unmapped) continue;
    if (front && entry.role == StackRole::Front) continue;
    const Box part = intersection(entry.box, frame);
    if (part.empty()) continue;
    needed.push_back({i, entry.window, part});
    see_through = see_through || entry.see_through;
  }
  if (!needed.empty() && (!patches_usable || see_through || needed.size() > limits.max_patches))
    return restacked(sibling, below, in_place, patches);

  // The patches that stand where they are needed stay.
  std::vector<bool> used(patches.size(), false);
  std::vector<const Needed*> missing;
  for (const Needed& n : needed) {
    bool kept = false;
    for (std::size_t k = 0; k < patches.size() && !kept; ++k) {
      const PatchState& p = patches[k];
      if (used[k] || p.dims != n.window || !(p.box == n.part)) continue;
      if (!stands_directly_above(view, p.window, n.index)) continue;
      used[k] = true;
      kept = true;
    }
    if (!kept) missing.push_back(&n);
  }

  // What would be repainted: the patches coming on screen and those leaving
  // it (every one not kept is moved or parked).
  std::int64_t moved = 0;
  for (const Needed* n : missing) moved += n->part.area();
  for (std::size_t k = 0; k < patches.size(); ++k)
    if (!used[k] && patches[k].dims != None) moved += patches[k].box.area();
  if (static_cast<double>(moved) > limits.max_moved_share * static_cast<double>(frame.area()))
    return restacked(sibling, below, in_place, patches);

  DimPlan plan;
  // Each missing patch takes a free one, one of its size first (a resize
  // costs the compositing manager a new picture of the window), one that
  // stands elsewhere before one off screen (one request instead of two:
  // that one would go off screen anyway); else a new one.
  auto take = [&](const Box& part) -> std::optional<std::size_t> {
    std::optional<std::size_t> best;
    int best_rank = 4;
    for (std::size_t k = 0; k < patches.size(); ++k) {
      if (used[k]) continue;
      const bool parked = patches[k].dims == None;
      const bool sized = patches[k].box.same_size(part);
      const int rank = sized ? (parked ? 1 : 0) : (parked ? 2 : 3);
      if (rank < best_rank) {
        best = k;
        best_rank = rank;
      }
    }
    if (best) used[*best] = true;
    return best;
  };
  for (const Needed* n : missing) plan.place.push_back({take(n->part), n->window, n->part});
  for (std::size_t k = 0; k < patches.size(); ++k) {
    if (used[k] || patches[k].dims == None) continue;
    if (scope == DimScope::Repair && hidden_by_its_window(view, frame, patches[k])) continue;
    plan.park.push_back(k);
  }
  return plan;
}

}  // namespace

DimPlan plan_dimming(const std::vector<StackEntry>& view, Window overlay, const Box& frame, bool mapped,
                     bool patches_usable, const DimPlace& place, const std::vector<PatchState>& patches, DimScope scope,
                     const DimLimits& limits) {
  DimPlan plan = plan_place(view, overlay, frame, mapped, patches_usable, place, patches, scope, limits);
  if (place.kind == DimPlace::Kind::Front) lift_front_windows_below_the_top(view, frame, plan);
  return plan;
}

}  // namespace tessmar::platform::x11
