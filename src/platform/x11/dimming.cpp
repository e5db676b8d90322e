// Keeping an overlay's dimming where it is asked to stand (see dim_plan.hpp).
#include <unordered_map>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/overlay_window_state.hpp"
#include "platform/x11/stack_view.hpp"

namespace tessmar::platform::x11 {
namespace {

std::vector<PatchState> patch_states(const OverlayState& s) {
  std::vector<PatchState> out;
  out.reserve(s.patches.size());
  for (const Patch& p : s.patches) out.push_back({p.window, p.box, p.dims});
  return out;
}

void restack_overlay(OverlayState& s, Window sibling, bool below) {
  Display* display = s.display();
  if (sibling == None) {
    XRaiseWindow(display, s.window);
  } else {
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = below ? kStackBelow : kStackAbove;
    XConfigureWindow(display, s.window, CWSibling | CWStackMode, &changes);
  }
  s.connection->note_restack(s.window, sibling, below);
}

// Asks the manager to raise the front windows the plan names, each once
// for as long as it stays to be raised above the same window: a manager
// that refuses (one that keeps the window in a lower layer) is not asked
// again at every change around it.
void lift_front_windows(OverlayState& s, const DimPlan& plan) {
  if (plan.lift.empty() && s.lifted.empty()) return;
  std::unordered_map<Window, Window> asked;
  for (Window client : plan.lift) {
    auto before = s.lifted.find(client);
    if (before == s.lifted.end() || before->second != plan.lift_above) {
      log::debug(log::targets::kX11Overlay, "window 0x{:x} of the front layers is below the overlay: raised", client);
      ask_to_raise(*s.connection, client);
    }
    asked.emplace(client, plan.lift_above);
  }
  s.lifted = std::move(asked);
}

// Carries the plan out; a restack that takes patches off screen happens in
// one server grab.
void apply(OverlayState& s, const DimPlan& plan) {
  Display* display = s.display();
  const bool grab = plan.restack && !plan.park.empty();
  if (grab) XGrabServer(display);
  if (plan.restack) restack_overlay(s, plan.sibling, plan.below);
  for (const auto& p : plan.place) place_patch(s, p.slot, p.over, p.box);
  for (std::size_t k : plan.park) park_patch(s, k);
  if (grab) XUngrabServer(display);
  lift_front_windows(s, plan);
}

// A patch waits off screen at the size of the window the overlay stands
// below, unless the overlay moved on meanwhile.
void schedule_ready(OverlayState& s, const Box& size) {
  if (size.empty()) return;
  for (const Patch& p : s.patches)
    if (p.dims == None && p.box.same_size(size)) return;  // one waits already
  const std::uint64_t generation = ++s.ready_generation;
  std::weak_ptr<OverlayState> weak = s.weak_from_this();
  (void)s.loop->post_after(kReadyAfter, [weak, generation, size] {
    auto state = weak.lock();
    if (!state || !state->usable() || state->ready_generation != generation || !patches_usable(*state)) return;
    ErrorTrap trap(state->display());
    ready_patch(*state, size);
    state->connection->flush();
  });
}

void realise_with(OverlayState& s, bool usable, DimScope scope) {
  if (!s.place || !s.usable()) return;
  const Connection& c = *s.connection;
  c.refresh();  // what the manager changed meanwhile
  ErrorTrap trap(s.display());
  const std::vector<StackEntry> view = stack_view(c, s.session->overlays());
  const DimPlace place = *s.place;
  const DimPlan plan = plan_dimming(view, s.window, s.frame, s.mapped, usable, place, patch_states(s), scope);
  if (plan.sibling_missing) {
    log::debug(log::targets::kX11Overlay, "order_window: window 0x{:x} not found; order unchanged", place.sibling);
  } else {
    apply(s, plan);
  }
  const bool below = place.kind == DimPlace::Kind::Below;
  s.session->set_overlay_sibling(s.window, below ? place.sibling : None);
  c.flush();
  if (below && usable) {
    for (const StackEntry& entry : view) {
      if (entry.window == place.sibling) schedule_ready(s, intersection(entry.box, s.frame));
    }
  }
}

}  // namespace

bool patches_usable(const OverlayState& s) {
  return s.mapped && !s.off_screen && s.shown_alpha > 0.0 && s.shown_alpha == s.alpha;
}

void realise(OverlayState& s) { realise_with(s, patches_usable(s), DimScope::Full); }

void repair(OverlayState& s) { realise_with(s, patches_usable(s), DimScope::Repair); }

void settle(OverlayState& s) {
  if (s.usable()) {
    ErrorTrap trap(s.display());
    if (park_patches_shown_for_picture(s)) s.connection->flush();
  }
  bool on_screen = false;
  for (const Patch& p : s.patches) on_screen = on_screen || p.dims != None;
  if (!on_screen || !s.usable()) return;
  if (s.place) {
    realise_with(s, false, DimScope::Full);
    return;
  }
  ErrorTrap trap(s.display());
  for (std::size_t k = 0; k < s.patches.size(); ++k)
    if (s.patches[k].dims != None) park_patch(s, k);
  s.connection->flush();
}

}  // namespace tessmar::platform::x11
